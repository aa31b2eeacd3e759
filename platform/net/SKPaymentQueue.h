#pragma once
// The store's payment queue. A payment added to it becomes a transaction,
// which the store service (internal/StoreService.h) settles as purchased or
// failed; the queue tells its observers of each transaction as it starts
// and as it is settled. A settled transaction stays in the queue until the
// application finishes it: a purchase once it has delivered the product.
// Nothing is charged by the queue itself.
//
// Observers are held weakly. Main thread; observers are called there.

#include <memory>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/net/SKPayment.h"
#include "platform/net/SKPaymentTransaction.h"
#include "platform/net/SKPaymentTransactionObserver.h"

class SKPaymentQueue : public NSObject {
 public:
  NS_DECLARE_CLASS(SKPaymentQueue)
  static std::shared_ptr<SKPaymentQueue> defaultQueue();
  // Configuration; see internal/StoreService.h.
  static bool canMakePayments();

  void addTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer);
  void removeTransactionObserver(const SKPaymentTransactionObserver* observer);

  // The payment is copied. When payments may not be made, or the quantity
  // is below 1, the transaction fails without reaching the store service.
  void addPayment(const std::shared_ptr<SKPayment>& payment);
  // Takes a settled transaction out of the queue; a transaction still
  // being purchased, or one not in the queue, is left alone.
  void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
  // The transactions not yet finished, in the order they were added.
  const std::vector<std::shared_ptr<SKPaymentTransaction>>& transactions() const { return transactions_; }

 private:
  void submit(const std::shared_ptr<SKPaymentTransaction>& transaction);
  void settle(const std::shared_ptr<SKPaymentTransaction>& transaction, const std::shared_ptr<NSDictionary>& answer,
              const NSErrorPtr& error);
  void fail(const std::shared_ptr<SKPaymentTransaction>& transaction, const NSErrorPtr& error);
  void announce(const std::shared_ptr<SKPaymentTransaction>& transaction);

  std::vector<std::weak_ptr<SKPaymentTransactionObserver>> observers_;
  std::vector<std::shared_ptr<SKPaymentTransaction>> transactions_;
};
