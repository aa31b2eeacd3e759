/*
 * Takes an in-app purchase from an ad through approval, product validation, payment and the final
 * report. A purchase enters at didReceiveInAppPurchase, and a product not yet known to be valid is
 * first looked up in the store. The purchase then waits in activeInAppPurchases_ while the payment
 * queue works, and the transaction update is matched back to it by product and quantity. The map
 * of valid products is shared by all purchases, so a later one of the same product skips the
 * lookup.
 */
#include "ads/slot/ORVPaymentTransactionObserver.h"

#include <algorithm>

#include "ads/foundation/ORVMacros.h"
#include "platform/foundation/NSFormat.h"
#include "platform/net/SKError.h"
#include "platform/ui/UIAlertView.h"

std::shared_ptr<ORVPaymentTransactionObserver> ORVPaymentTransactionObserver::sharedInstance() {
  static const auto observer = std::make_shared<ORVPaymentTransactionObserver>();
  return observer;
}

void ORVPaymentTransactionObserver::enableDefaultPurchaseFlowWithDelegate(
    const std::shared_ptr<ORVDefaultInAppPurchaseDelegate>& delegate) {
  // A second call while the flow is on is ignored, so the first delegate stays and the observer is
  // not added twice. Changing the delegate takes a disable first.
  if (!delegate || defaultPurchaseFlowEnabled_) return;
  defaultPurchaseFlowEnabled_ = true;
  defaultInAppPurchaseDelegate_ = delegate;
  SKPaymentQueue::defaultQueue()->addTransactionObserver(self<ORVPaymentTransactionObserver>());
}

void ORVPaymentTransactionObserver::disableDefaultPurchaseFlow() {
  if (!defaultPurchaseFlowEnabled_) return;
  defaultPurchaseFlowEnabled_ = false;
  defaultInAppPurchaseDelegate_.reset();
  SKPaymentQueue::defaultQueue()->removeTransactionObserver(this);
}

void ORVPaymentTransactionObserver::didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {
  if (!purchase) return;
  const std::string productID = purchase->productID().value_or("");
  // With no delegate the purchase goes on; only an answer of false stops it, before any store
  // request or payment.
  if (defaultInAppPurchaseDelegate_ && defaultInAppPurchaseDelegate_->shouldStartPurchaseForProductIDQuantity(
                                           productID, purchase->quantity()) == false) {
    purchase->reportPurchaseStatus(kORVInAppPurchaseStatusError);
    notifyUserOfUnavailableProduct();
    return;
  }
  // The first purchase of a product goes through validation below; once it is in this map, the
  // next goes straight to payment.
  if (auto known = validProductIDs_.find(productID); known != validProductIDs_.end()) {
    purchaseProduct(*known->second, purchase);
    return;
  }
  // The completion can ignore its arguments because validateProductIDs updates validProductIDs_
  // before calling it, and purchaseValidatedProduct reads the result from there.
  validateProductIDs({productID}, [this, productID, purchase](const ValidProducts&, const std::set<std::string>&) {
    purchaseValidatedProduct(productID, purchase);
  });
}

void ORVPaymentTransactionObserver::purchaseValidatedProduct(const std::string& productID,
                                                             const std::shared_ptr<ORVInAppPurchase>& purchase) {
  if (auto known = validProductIDs_.find(productID); known != validProductIDs_.end()) {
    purchaseProduct(*known->second, purchase);
    return;
  }
  // A failed products request also ends here, since its empty result adds nothing to the map.
  purchase->reportPurchaseStatus(kORVInAppPurchaseStatusInvalidProduct);
  ORVMacros::pubLog(stringWithFormat(
      "\"%@\" is not a valid product ID or could not be validated. Verify your ad configuration.", productID));
  notifyUserOfUnavailableProduct();
}

void ORVPaymentTransactionObserver::validateProductIDs(const std::set<std::string>& productIDs,
                                                       ValidationCompletion completion) {
  auto requestDelegate = ORVProductsRequestDelegate::initWithProductIDsCompletionBlock(
      productIDs, [self = self<ORVPaymentTransactionObserver>(), completion](
                      const std::shared_ptr<ORVProductsRequestDelegate>& requestDelegate,
                      const ValidProducts& validProducts, const std::set<std::string>& invalidProductIDs) {
        // The maps must be updated before the completion runs, because the purchase flow looks the
        // product up in them.
        self->updateValidProducts(validProducts, invalidProductIDs);
        if (completion) completion(validProducts, invalidProductIDs);
        self->activeProductsRequestDelegates_.erase(requestDelegate);
      });
  // With no identifiers there is no request, and the completion runs at once, before this function
  // returns.
  if (!requestDelegate) {
    if (completion) completion({}, {});
    return;
  }
  // The set keeps the request alive until its answer. Without this owner the request delegate
  // could be destroyed early, and its destructor cancels the request.
  activeProductsRequestDelegates_.insert(requestDelegate);
  requestDelegate->startRequest();
}

void ORVPaymentTransactionObserver::updateValidProducts(const ValidProducts& validProducts,
                                                        const std::set<std::string>& invalidProductIDs) {
  ValidProducts merged = validProductIDs_;
  for (const auto& [productID, product] : validProducts) merged[productID] = product;
  // Invalid identifiers are removed last, so one reported in both groups ends up invalid. With "a"
  // known, "b" valid and "a" invalid, the map ends with "b" alone.
  for (const auto& productID : invalidProductIDs) merged.erase(productID);
  validProductIDs_ = std::move(merged);
  for (const auto& [productID, product] : validProducts) invalidProducts_.erase(productID);
  invalidProducts_.insert(invalidProductIDs.begin(), invalidProductIDs.end());
}

void ORVPaymentTransactionObserver::purchaseProduct(const SKProduct& product,
                                                    const std::shared_ptr<ORVInAppPurchase>& purchase) {
  // Queued before the payment is added, so that the purchase is already there when a transaction
  // update looks for it.
  enqueueInAppPurchase(purchase);
  auto payment = SKMutablePayment::paymentWithProduct(product);
  payment->setQuantity(purchase->quantity());
  SKPaymentQueue::defaultQueue()->addPayment(payment);
}

void ORVPaymentTransactionObserver::enqueueInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {
  if (purchase) activeInAppPurchases_.push_back(purchase);
}

std::shared_ptr<ORVInAppPurchase> ORVPaymentTransactionObserver::dequeueInAppPurchaseForTransaction(
    const SKPaymentTransaction& transaction) {
  const auto& payment = *transaction.payment();
  // Purchases are appended at the back, so of two waiting with the same product and quantity, the
  // older one is taken by the first transaction.
  auto match = std::find_if(activeInAppPurchases_.begin(), activeInAppPurchases_.end(), [&](const auto& purchase) {
    return purchase->quantity() == payment.quantity() && purchase->productID() == payment.productIdentifier();
  });
  if (match != activeInAppPurchases_.end()) {
    // Copied before the erase, which invalidates the iterator and drops the vector's reference.
    auto purchase = *match;
    activeInAppPurchases_.erase(match);
    return purchase;
  }
  auto purchase = std::make_shared<ORVInAppPurchase>();
  purchase->setProductID(payment.productIdentifier());
  purchase->setQuantity(payment.quantity());
  return purchase;
}

void ORVPaymentTransactionObserver::paymentQueueUpdatedTransactions(
    SKPaymentQueue&, const std::vector<std::shared_ptr<SKPaymentTransaction>>& transactions) {
  for (const auto& transaction : transactions) {
    switch (transaction->transactionState()) {
      case SKPaymentTransactionStatePurchased:
        completeTransaction(transaction);
        break;
      case SKPaymentTransactionStateFailed:
        failedTransaction(transaction);
        break;
      // Other states leave the waiting purchase in place, so a later purchased or failed update
      // can still find it.
      default:
        break;
    }
  }
}

void ORVPaymentTransactionObserver::completeTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
  const auto& payment = *transaction->payment();
  // The transaction is not finished here but travels with the purchase given to the delegate,
  // together with the ad's own purchase.
  auto purchase = std::make_shared<ORVDefaultInAppPurchase>(
      payment.productIdentifier(), payment.quantity(), transaction, dequeueInAppPurchaseForTransaction(*transaction));
  // The local copy keeps the delegate alive during the call, even if it turns the flow off and so
  // clears the member.
  if (auto delegate = defaultInAppPurchaseDelegate_) delegate->userDidPayForPurchase(purchase);
}

void ORVPaymentTransactionObserver::failedTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) {
  const auto& error = transaction->error();
  // A user who cancels is reported apart from a real failure; a transaction without an error
  // object counts as a failure.
  const bool cancelled = error && error->code() == SKErrorPaymentCancelled;
  dequeueInAppPurchaseForTransaction(*transaction)
      ->reportPurchaseStatus(cancelled ? kORVInAppPurchaseStatusCancel : kORVInAppPurchaseStatusError);
  // Nothing is left to deliver after a failure, so the transaction is finished at once; the store
  // keeps unfinished ones in the queue.
  SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
}

void ORVPaymentTransactionObserver::notifyUserOfUnavailableProduct() const {
  auto alert = std::make_shared<UIAlertView>(kORVUnavailableProductAlertTitle, kORVUnavailableProductAlertMessage,
                                             nullptr, std::string("OK"));
  alert->show();
}
