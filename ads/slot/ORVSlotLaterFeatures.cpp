#include "ads/slot/ORVSlot.h"

// The swipe to the store sheet comes later; until then the swipe messages
// only store what they carry and switch a flag.

void ORVSlot::setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) {
  if (const auto& configurations = ad_ ? ad_->swipeToViewControllerConfigurations() : nullptr) {
    configurations->setSwipeDirection(direction);
    configurations->setAdDraggable(draggable);
  }
}

void ORVSlot::enableSwipeToViewController() { swipeToViewControllerEnabled_ = true; }

void ORVSlot::disableSwipeToViewController() { swipeToViewControllerEnabled_ = false; }
