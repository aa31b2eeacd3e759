/*
 * Keeps creativeViewBounds_ equal to the web view's bounds in window coordinates as the device
 * turns, and posts a notification when they change. A flag pairs each start of listening with one
 * end, so repeated calls to either have no effect.
 */
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/UIDevice.h"

// Device orientation changes, as they move or resize the slot's web view in
// its window.

void ORVSlot::beginListeningToDeviceOrientationChangeEvent() {
  if (isListeningToDeviceOrientationChangeEvent_) return;
  // Measures before any rotation happens, so observers must be registered before this call to hear
  // of the first change.
  didChangeDeviceOrientation();
  isListeningToDeviceOrientationChangeEvent_ = true;
  auto device = UIDevice::currentDevice();
  // UIDevice counts these requests, so each begin needs exactly one end; the flag sees to that.
  device->beginGeneratingDeviceOrientationNotifications();
  NSNotificationCenter::defaultCenter()->addObserver(
      self<ORVSlot>(), [this](const NSNotificationPtr&) { didChangeDeviceOrientation(); },
      UIDeviceOrientationDidChangeNotification, device.get());
}

void ORVSlot::endListeningToDeviceOrientationChangeEvent() {
  if (!isListeningToDeviceOrientationChangeEvent_) return;
  isListeningToDeviceOrientationChangeEvent_ = false;
  auto device = UIDevice::currentDevice();
  device->endGeneratingDeviceOrientationNotifications();
  // By address: the slot also ends listening while it is being destroyed.
  auto center = NSNotificationCenter::defaultCenter();
  center->removeObserver(this, UIDeviceOrientationDidChangeNotification, device.get());
  // Also removes the observer that didLoadMRAIDAd registers under the slot itself. Other objects'
  // observers stay.
  center->removeObserver(this, kORVSlotCreativeOrientationChangedNotification, this);
}

void ORVSlot::addCreativeOrientationChangeObserver(const std::shared_ptr<NSObject>& observer,
                                                   NSNotificationHandler handler) {
  NSNotificationCenter::defaultCenter()->addObserver(observer, std::move(handler),
                                                     kORVSlotCreativeOrientationChangedNotification, this);
}

void ORVSlot::didChangeDeviceOrientation() {
  const CGRect previous = creativeViewBounds_;
  // Position counts as well as size: a 320 by 50 view that moves from y 0 to y 430 posts. Without
  // a web view the bounds become zero, which also posts if they were not zero before.
  creativeViewBounds_ = webView_ ? webView_->convertRectToView(webView_->bounds(), nullptr) : CGRectZero;
  if (!CGRectEqualToRect(previous, creativeViewBounds_)) {
    NSNotificationCenter::defaultCenter()->postNotificationName(kORVSlotCreativeOrientationChangedNotification,
                                                                self<ORVSlot>());
  }
}
