#include "ads/slot/ORVSlot.h"

// The least hand-over of an ad view: the owner shows it. Applying a size the
// response announced comes with the rendering road.
void ORVSlot::setViewForAdUsingView(const std::shared_ptr<UIView>& view) {
  if (auto owner = slotDelegate()) owner->slotDidReceiveAdView(this, view);
}
