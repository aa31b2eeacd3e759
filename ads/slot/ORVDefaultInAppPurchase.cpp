/*
 * Passes the switching of the default purchase flow on to the shared transaction observer, and
 * settles a paid purchase.
 */
#include "ads/slot/ORVDefaultInAppPurchase.h"

#include "ads/slot/ORVPaymentTransactionObserver.h"
#include "platform/net/SKPaymentQueue.h"

void ORVDefaultInAppPurchase::enableDefaultPurchaseFlowWithDelegate(
    const std::shared_ptr<ORVDefaultInAppPurchaseDelegate>& delegate) {
  ORVPaymentTransactionObserver::sharedInstance()->enableDefaultPurchaseFlowWithDelegate(delegate);
}

void ORVDefaultInAppPurchase::disableDefaultPurchaseFlow() {
  ORVPaymentTransactionObserver::sharedInstance()->disableDefaultPurchaseFlow();
}

void ORVDefaultInAppPurchase::finishTransaction() {
  // The transaction and the ad's purchase are checked apart, so either may be missing. Dropping
  // each after use keeps a second call from settling it again.
  if (paymentTransaction_) {
    SKPaymentQueue::defaultQueue()->finishTransaction(paymentTransaction_);
    paymentTransaction_.reset();
  }
  if (inAppPurchase_) {
    inAppPurchase_->reportPurchaseStatus(kORVInAppPurchaseStatusSuccess);
    inAppPurchase_.reset();
  }
}
