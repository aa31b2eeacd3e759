#pragma once
// The swipe-to-store configuration an ad response carries.

#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

enum ORVSwipeDirection : long {
  ORVSwipeDirectionNone = 0,
  ORVSwipeDirectionTopToBottom = 1,
  ORVSwipeDirectionBottomToTop = 2,
};

class ORVSwipeToViewControllerConfigurations : public NSObject {
 public:
  static constexpr double kDefaultTransitionDuration = 1.0;

  // Nothing below system 7.0. Reads "app_store_product_id" (a number),
  // "swipeable_rectangles" (rectangle dictionaries; invalid ones skipped),
  // "swipe_event_creative_metadata" and "swipe_animation_transition_duration"
  // (not a positive number: 1 s). No dictionary gives the defaults.
  static std::shared_ptr<ORVSwipeToViewControllerConfigurations> configurationsWithSwipeConfigurations(
      const std::shared_ptr<NSDictionary>& configurations);

  NS_DECLARE_CLASS(ORVSwipeToViewControllerConfigurations)

  bool adDraggable() const { return adDraggable_; }
  void setAdDraggable(bool draggable) { adDraggable_ = draggable; }
  const std::shared_ptr<NSNumber>& swipeableInAppStoreProductID() const { return swipeableInAppStoreProductID_; }
  // Nothing when no rectangle was valid.
  const std::optional<std::vector<CGRect>>& swipeableRectangles() const { return swipeableRectangles_; }
  long swipeDirection() const { return swipeDirection_; }
  void setSwipeDirection(long direction) { swipeDirection_ = direction; }
  double swipeAnimationTransitionDuration() const { return swipeAnimationTransitionDuration_; }
  const std::shared_ptr<NSDictionary>& swipeEventCreativeMetadata() const { return swipeEventCreativeMetadata_; }

 private:
  bool adDraggable_ = false;
  std::shared_ptr<NSNumber> swipeableInAppStoreProductID_;
  std::optional<std::vector<CGRect>> swipeableRectangles_;
  long swipeDirection_ = ORVSwipeDirectionNone;
  double swipeAnimationTransitionDuration_ = kDefaultTransitionDuration;
  std::shared_ptr<NSDictionary> swipeEventCreativeMetadata_;
};
