/*
 * Reads a swipe configuration from a response dictionary and checks which values are taken over
 * and which give way to defaults. A value of the wrong type or out of range is passed over on its
 * own, and a configuration is still returned, even for a null dictionary.
 */
#include <gtest/gtest.h>

#include "ads/screens/ORVSwipeToViewControllerConfigurations.h"

namespace {

// Builds a rectangle in the response's form, where all four keys are present as numbers.
std::shared_ptr<NSDictionary> rect(double x, double y, double w, double h) {
  return NSDictionary::withStringKeys({{"x", NSNumber::numberWithDouble(x)},
                                       {"y", NSNumber::numberWithDouble(y)},
                                       {"width", NSNumber::numberWithDouble(w)},
                                       {"height", NSNumber::numberWithDouble(h)}});
}

TEST(SwipeConfiguration, ReadsTheResponseKeys) {
  auto configuration = ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(
      NSDictionary::withStringKeys(
          {{"app_store_product_id", NSNumber::numberWithLongLong(123456)},
           {"swipeable_rectangles",
            NSArray::arrayWithObjects({rect(0, 0, 320, 50), NSStr("junk"),
                                       NSDictionary::withStringKeys({{"x", NSNumber::numberWithInt(1)}}),
                                       rect(1, 2, 3, 4)})},
           {"swipe_event_creative_metadata", NSDictionary::withStringKeys({{"m", NSStr("1")}})},
           {"swipe_animation_transition_duration", NSNumber::numberWithDouble(0.4)}}));
  ASSERT_TRUE(configuration);
  EXPECT_EQ(configuration->swipeableInAppStoreProductID()->longLongValue(), 123456);
  ASSERT_TRUE(configuration->swipeableRectangles());
  // The text and the dictionary with only an x are dropped, and the two complete rectangles keep
  // their order.
  EXPECT_EQ(*configuration->swipeableRectangles(), (std::vector<CGRect>{CGRectMake(0, 0, 320, 50), CGRectMake(1, 2, 3, 4)}));
  EXPECT_EQ(configuration->swipeEventCreativeMetadata()->objectForKey("m")->description(), "1");
  EXPECT_DOUBLE_EQ(configuration->swipeAnimationTransitionDuration(), 0.4);
  // This response says nothing about direction or dragging, so both keep their initial values.
  EXPECT_EQ(configuration->swipeDirection(), ORVSwipeDirectionNone);
  EXPECT_FALSE(configuration->adDraggable());
}

// Zero, -2 and the text "2" are all refused as durations and leave 1 second. A product ID given as
// text is not converted, and a list without one usable rectangle gives null, not an empty list.
TEST(SwipeConfiguration, DefaultsAndIgnoredValues) {
  const std::shared_ptr<NSDictionary> cases[] = {
      nullptr,
      NSDictionary::dictionary(),
      NSDictionary::withStringKeys({{"swipe_animation_transition_duration", NSNumber::numberWithInt(0)},
                                    {"app_store_product_id", NSStr("123")},
                                    {"swipeable_rectangles", NSArray::arrayWithObjects({NSStr("x")})}}),
      NSDictionary::withStringKeys({{"swipe_animation_transition_duration", NSNumber::numberWithDouble(-2)}}),
      NSDictionary::withStringKeys({{"swipe_animation_transition_duration", NSStr("2")}}),
  };
  for (const auto& dictionary : cases) {
    auto configuration = ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(dictionary);
    ASSERT_TRUE(configuration);
    EXPECT_DOUBLE_EQ(configuration->swipeAnimationTransitionDuration(), 1.0);
    EXPECT_FALSE(configuration->swipeableInAppStoreProductID());
    EXPECT_FALSE(configuration->swipeableRectangles());
    EXPECT_FALSE(configuration->swipeEventCreativeMetadata());
  }
}

}  // namespace
