/*
 * Turns payments into transactions and carries them to a settled state. addPayment stores a
 * transaction and defers the rest to the main queue, where announce reports it as purchasing and
 * submit checks it and posts it to the store service. The answer goes to settle, which ends in the
 * purchased state or in fail; both set the state before calling announce, so observers read the
 * final one. The observer and transaction lists have no lock, so calls must stay on the main
 * thread.
 */
#include "platform/net/SKPaymentQueue.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUUID.h"
#include "platform/net/SKError.h"
#include "platform/net/internal/StoreService.h"

std::shared_ptr<SKPaymentQueue> SKPaymentQueue::defaultQueue() {
  static const auto queue = std::make_shared<SKPaymentQueue>();
  return queue;
}

bool SKPaymentQueue::canMakePayments() { return StoreService::canMakePayments(); }

void SKPaymentQueue::addTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer) {
  if (!observer) return;
  for (const auto& known : observers_) {
    // Adding the same observer twice has no effect, so it is told once per change.
    if (known.lock() == observer) return;
  }
  observers_.push_back(observer);
}

void SKPaymentQueue::removeTransactionObserver(const SKPaymentTransactionObserver* observer) {
  std::erase_if(observers_, [observer](const auto& known) {
    auto live = known.lock();
    // Expired entries are swept out too. An observer that removes itself from its destructor can
    // no longer be locked, so it is matched here as expired, not by its address.
    return !live || live.get() == observer;
  });
}

void SKPaymentQueue::addPayment(const std::shared_ptr<SKPayment>& payment) {
  if (!payment) return;
  // The copy is a plain SKPayment even when a mutable one is passed, so setters called later
  // cannot alter what is submitted.
  auto copy = std::make_shared<SKPayment>(payment->productIdentifier(), payment->quantity());
  auto transaction = std::make_shared<SKPaymentTransaction>(copy, NSUUID::UUID()->UUIDString());
  // Queued at once: transactions() already lists it, as purchasing, before any observer has heard
  // of it.
  transactions_.push_back(transaction);
  // Observers hear of it after the caller's turn, never from inside this call.
  NSOperationQueue::mainQueue()->addOperationWithBlock([self = self<SKPaymentQueue>(), transaction] {
    // Announced before submit, because submit may fail the transaction on the spot and observers
    // would then miss the purchasing state.
    self->announce(transaction);
    self->submit(transaction);
  });
}

void SKPaymentQueue::submit(const std::shared_ptr<SKPaymentTransaction>& transaction) {
  const auto& payment = transaction->payment();
  if (!canMakePayments())
    return fail(transaction, StoreService::storeError(SKErrorPaymentNotAllowed, "Payments are not allowed."));
  if (payment->quantity() < 1)
    return fail(transaction, StoreService::storeError(SKErrorPaymentInvalid, "The quantity is not valid."));
  auto body = NSDictionary::withStringKeys({{"transaction", NSStr(transaction->transactionIdentifier())},
                                            {"product", NSStr(payment->productIdentifier())},
                                            {"quantity", NSNumber::numberWithLongLong(payment->quantity())}});
  StoreService::post("/payments", *body,
                     [self = self<SKPaymentQueue>(), transaction](const auto& answer, const auto& error) {
                       self->settle(transaction, answer, error);
                     });
}

void SKPaymentQueue::settle(const std::shared_ptr<SKPaymentTransaction>& transaction,
                            const std::shared_ptr<NSDictionary>& answer, const NSErrorPtr& error) {
  // A transport error's code means nothing to the store's observers.
  if (error) return fail(transaction, StoreService::storeError(SKErrorUnknown, error->localizedDescription()));
  // An answer without a text under "state" is handled like a refusal.
  auto state = as<NSString>(answer->objectForKey("state"));
  if (state && state->str() == "purchased") {
    transaction->transactionState_ = SKPaymentTransactionStatePurchased;
    return announce(transaction);
  }
  // Anything but a plain purchase is a failure; only the codes the queue
  // knows are passed on, so that a stray code never passes for a cancel.
  auto code = as<NSNumber>(answer->objectForKey("error"));
  auto message = as<NSString>(answer->objectForKey("message"));
  long long known = code ? code->longLongValue() : SKErrorUnknown;
  // The accepted range is 0 to 4: a 2 is passed on as a cancelled payment, while 5 or -1 becomes
  // SKErrorUnknown, as does a missing code.
  if (known < SKErrorUnknown || known > SKErrorPaymentNotAllowed) known = SKErrorUnknown;
  fail(transaction, StoreService::storeError(known, message ? message->str() : "The payment failed."));
}

void SKPaymentQueue::fail(const std::shared_ptr<SKPaymentTransaction>& transaction, const NSErrorPtr& error) {
  transaction->transactionState_ = SKPaymentTransactionStateFailed;
  transaction->error_ = error;
  announce(transaction);
}

void SKPaymentQueue::finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
  if (!transaction || transaction->transactionState() == SKPaymentTransactionStatePurchasing) return;
  // Matched by identity, not by transaction identifier. A second finish finds nothing and returns,
  // so the service is told of a delivery only once.
  auto found = std::find(transactions_.begin(), transactions_.end(), transaction);
  if (found == transactions_.end()) return;
  transactions_.erase(found);
  // A failed transaction just leaves the queue, since nothing was delivered.
  if (transaction->transactionState() != SKPaymentTransactionStatePurchased) return;
  // The store service learns that the product was delivered; its answer
  // changes nothing here.
  StoreService::post("/finish",
                     *NSDictionary::withStringKeys({{"transaction", NSStr(transaction->transactionIdentifier())}}),
                     [](const auto&, const auto&) {});
}

void SKPaymentQueue::announce(const std::shared_ptr<SKPaymentTransaction>& transaction) {
  // A copy: an observer may add or remove observers while it is told.
  const auto observers = observers_;
  for (const auto& weakObserver : observers) {
    // Locking keeps the observer alive for the length of its call; one that died since the copy
    // was made is skipped.
    if (auto observer = weakObserver.lock()) observer->paymentQueueUpdatedTransactions(*this, {transaction});
  }
}
