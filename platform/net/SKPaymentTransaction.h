#pragma once
// One payment on its way through the payment queue. The queue changes its
// state; everyone else only reads it.

#include <memory>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/SKPayment.h"

enum SKPaymentTransactionState : long {
  SKPaymentTransactionStatePurchasing = 0,
  SKPaymentTransactionStatePurchased = 1,
  SKPaymentTransactionStateFailed = 2,
  SKPaymentTransactionStateRestored = 3,
  SKPaymentTransactionStateDeferred = 4,
};

class SKPaymentTransaction : public NSObject {
 public:
  SKPaymentTransaction(std::shared_ptr<SKPayment> payment, std::string transactionIdentifier)
      : payment_(std::move(payment)), transactionIdentifier_(std::move(transactionIdentifier)) {}
  NS_DECLARE_CLASS(SKPaymentTransaction)

  const std::shared_ptr<SKPayment>& payment() const { return payment_; }
  const std::string& transactionIdentifier() const { return transactionIdentifier_; }
  SKPaymentTransactionState transactionState() const { return transactionState_; }
  // Why the payment failed; none unless the state is failed.
  const NSErrorPtr& error() const { return error_; }

 private:
  friend class SKPaymentQueue;
  std::shared_ptr<SKPayment> payment_;
  std::string transactionIdentifier_;
  SKPaymentTransactionState transactionState_ = SKPaymentTransactionStatePurchasing;
  NSErrorPtr error_;
};
