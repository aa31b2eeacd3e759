#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/slot/ORVSlot.h"

// Viewability reporting, MRAID orientation events and the swipe to the store
// sheet come later; until then the load road's calls into them only end what
// they would have started, and an MRAID page is told the client is ready.

void ORVSlot::resetActiveViewReporting() { finishActiveViewReporting(); }

void ORVSlot::finishActiveViewReporting() {
  if (activeViewMonitor_) activeViewMonitor_->stopMonitoring();
}

bool ORVSlot::monitoredViewIsSubviewOfDeviceScreen() const {
  return activeViewMonitoredView_ && activeViewMonitoredView_->window() != nullptr;
}

void ORVSlot::willLoadMRAIDAd() {
  if (loadingAd_) loadingAd_->setMRAIDEnabled(true);
  if (ad_) ad_->setMRAIDEnabled(true);
}

void ORVSlot::didLoadMRAIDAd() {
  isListeningToDeviceOrientationChangeEvent_ = true;
  ORVNotificationCenter::postJSNotification("onReadyEventReceived", nullptr, webView_);
}

void ORVSlot::didUnloadMRAIDAd() { isListeningToDeviceOrientationChangeEvent_ = false; }

void ORVSlot::setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) {
  if (const auto& configurations = ad_ ? ad_->swipeToViewControllerConfigurations() : nullptr) {
    configurations->setSwipeDirection(direction);
    configurations->setAdDraggable(draggable);
  }
}

void ORVSlot::enableSwipeToViewController() { swipeToViewControllerEnabled_ = true; }

void ORVSlot::disableSwipeToViewController() { swipeToViewControllerEnabled_ = false; }


