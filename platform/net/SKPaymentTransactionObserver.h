#pragma once
// Who hears of the payment queue's transactions as their states change.

#include <memory>
#include <vector>

class SKPaymentQueue;
class SKPaymentTransaction;

class SKPaymentTransactionObserver {
 public:
  virtual ~SKPaymentTransactionObserver() = default;
  virtual void paymentQueueUpdatedTransactions(
      SKPaymentQueue& queue, const std::vector<std::shared_ptr<SKPaymentTransaction>>& transactions) = 0;
};
