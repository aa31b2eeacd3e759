/*
 * Passes the ad's events to the slot's two delegates, runs the active view monitor as the ad
 * enters and leaves the screen, and finds who handles an in-app purchase. Load and screen events
 * go to the ad event delegate, while app events go to the slot delegate; either is dropped when
 * its receiver is gone.
 */
#include "ads/foundation/ORVMacros.h"
#include "ads/slot/ORVPaymentTransactionObserver.h"
#include "ads/slot/ORVSlot.h"

void ORVSlot::forwardToAdEventDelegate(void (ORVSlotAdEventDelegate::*event)(ORVSlot*)) {
  // The smart pointer has no member-pointer call of its own, hence the raw pointer. The local is
  // held until the event returns.
  if (auto sink = adEventDelegate()) (sink.get()->*event)(this);
}

void ORVSlot::adFinishedLoadingContent() { forwardToAdEventDelegate(&ORVSlotAdEventDelegate::slotFinishedLoadingAdContent); }

void ORVSlot::adFailedToReceiveContentWithError(const std::shared_ptr<NSError>& error) {
  // Calls the delegate directly because the error is a second argument, which the shared helper's
  // signature cannot carry.
  if (auto sink = adEventDelegate()) sink->slotDidFailToLoadAdContentWithError(this, error);
}

void ORVSlot::adWillPresentScreen() { forwardToAdEventDelegate(&ORVSlotAdEventDelegate::slotWillPresentScreen); }

void ORVSlot::adWillDismissScreen() { forwardToAdEventDelegate(&ORVSlotAdEventDelegate::slotWillDismissScreen); }

void ORVSlot::adDidDismissScreen() { forwardToAdEventDelegate(&ORVSlotAdEventDelegate::slotDidDismissScreen); }

void ORVSlot::adWillLeaveApplication() { forwardToAdEventDelegate(&ORVSlotAdEventDelegate::slotWillLeaveApplication); }

void ORVSlot::bannerWillMoveToWindow(const std::shared_ptr<UIWindow>& window) {
  if (!activeViewMonitor_) return;
  if (window) {
    activeViewMonitor_->startMonitoring();
  } else {
    // A null window means the banner is leaving its window. The last sample is taken before
    // monitoring stops, and the interstitial's disappearance below keeps the same order.
    activeViewMonitor_->sample();
    activeViewMonitor_->stopMonitoring();
  }
}

void ORVSlot::interstitialViewWillAppear() {
  if (activeViewMonitor_) activeViewMonitor_->startMonitoring();
}

void ORVSlot::interstitialViewWillDisappear() {
  if (!activeViewMonitor_) return;
  activeViewMonitor_->sample();
  activeViewMonitor_->stopMonitoring();
}

std::shared_ptr<ORVInAppPurchaseDelegate> ORVSlot::inAppPurchaseDelegate() const {
  // The application's default purchase flow takes every ad's purchase.
  auto observer = ORVPaymentTransactionObserver::sharedInstance();
  // With the default flow enabled the owner is not asked at all, even if it has a purchase
  // delegate.
  if (observer->isDefaultPurchaseFlowEnabled()) return observer;
  auto owner = slotDelegate();
  return owner ? owner->inAppPurchaseDelegate() : nullptr;
}

void ORVSlot::didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) {
  auto delegate = inAppPurchaseDelegate();
  if (!delegate) ORVMacros::pubLog("You must set the in-app purchase delegate. Transaction cannot be completed.");
  // The block captures the locals by reference, which works because the call returns only after
  // the block has run. An asynchronous call would leave those references dangling. Without a
  // delegate the message is logged and the block does nothing.
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    if (delegate) delegate->didReceiveInAppPurchase(purchase);
  });
}

void ORVSlot::didReceiveInAppPurchase(const std::string& productID, long quantity,
                                      const std::vector<std::string>& reportingURLStringFormats) {
  auto purchase = std::make_shared<ORVInAppPurchase>();
  purchase->setProductID(productID);
  purchase->setQuantity(quantity);
  purchase->setReportingURLStringFormats(reportingURLStringFormats);
  // Goes through the other overload, so the choice of delegate and the move to the main thread
  // stay in one place.
  didReceiveInAppPurchase(purchase);
}

void ORVSlot::didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) {
  if (auto owner = slotDelegate()) owner->slotDidReceiveAppEventWithInfo(this, name, info);
}
