#include "ads/slot/ORVSlot.h"

// Viewability reporting, MRAID orientation events and the swipe to the store
// sheet come later; until then the load road's calls into them only end what
// they would have started.

void ORVSlot::finishActiveViewReporting() {
  if (activeViewMonitor_) activeViewMonitor_->stopMonitoring();
}

void ORVSlot::willLoadMRAIDAd() {}

void ORVSlot::didUnloadMRAIDAd() { isListeningToDeviceOrientationChangeEvent_ = false; }

void ORVSlot::disableSwipeToViewController() { swipeToViewControllerEnabled_ = false; }
