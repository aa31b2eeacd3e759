/*
 * Turns the loosely typed swipe part of an ad response into a typed object. Each key is read on
 * its own, so a missing or ill-typed one leaves its field at the default without spoiling the
 * rest. Dragging and the swipe direction are not read here; they keep their defaults until set.
 */
#include "ads/screens/ORVSwipeToViewControllerConfigurations.h"

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVRectDictionary.h"

std::shared_ptr<ORVSwipeToViewControllerConfigurations>
ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(
    const std::shared_ptr<NSDictionary>& configurations) {
  if (!ORVDevice::isOSAtLeastMajor(7, 0, 0)) return nullptr;
  auto result = std::make_shared<ORVSwipeToViewControllerConfigurations>();
  if (!configurations) return result;
  const NSDictionary& d = *configurations;
  if (auto productID = orv_objectForKey<NSNumber>(d, "app_store_product_id")) {
    result->swipeableInAppStoreProductID_ = productID;
  }
  if (auto rectangles = orv_objectForKey<NSArray>(d, "swipeable_rectangles")) {
    for (const id& element : *rectangles) {
      auto dictionary = as<NSDictionary>(element);
      if (!dictionary) continue;
      // A fresh error for each element, so that one bad rectangle does not make the following ones
      // look bad too.
      NSErrorPtr error;
      CGRect rect = ORVCGRectFromDictionary(*dictionary, &error);
      if (error) continue;
      // The list is created with the first valid rectangle, so it is either absent or has at least
      // one entry.
      if (!result->swipeableRectangles_) result->swipeableRectangles_.emplace();
      result->swipeableRectangles_->push_back(rect);
    }
  }
  if (auto metadata = orv_objectForKey<NSDictionary>(d, "swipe_event_creative_metadata")) {
    result->swipeEventCreativeMetadata_ = metadata->copy();
  }
  if (auto duration = orv_objectForKey<NSNumber>(d, "swipe_animation_transition_duration");
      duration && duration->doubleValue() > 0) {
    result->swipeAnimationTransitionDuration_ = duration->doubleValue();
  }
  return result;
}
