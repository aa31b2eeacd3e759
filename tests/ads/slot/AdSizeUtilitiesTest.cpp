/*
 * Checks the helpers that take an ad size boxed in an NSValue and unbox it before they compare,
 * measure or name it. boxed() makes a proper box, and the impostor has the same bytes under
 * another type string, so a pass shows that the type is checked and not just the content. A box
 * that does not decode is treated as the invalid size.
 */
#include <gtest/gtest.h>

#include "ads/slot/ORVMAdSizeUtilities.h"

namespace {

std::shared_ptr<NSValue> boxed(ORVAdSize size) { return NSValue::valueWith(size, kORVAdSizeObjCType); }

// A box of another type, with the same bytes as a banner size.
std::shared_ptr<NSValue> impostor() { return NSValue::valueWith(kORVAdSizeBanner, "{CGSize=dd}Q"); }

TEST(AdSizeUtilities, OnlyABoxOfTheAdSizeTypeDecodes) {
  // Starts as a size that none of the boxes hold, so a write to it can be seen.
  ORVAdSize size = kORVAdSizeSkyscraper;
  EXPECT_TRUE(ORVMAdSizeUtilities::decodeNSValueToORVAdSize(boxed(kORVAdSizeMediumRectangle).get(), &size));
  EXPECT_TRUE(ORVAdSizesEqual(size, kORVAdSizeMediumRectangle));

  // Set again so that the last check covers all three refusals at once: a refused box, or null,
  // must leave the output untouched.
  size = kORVAdSizeSkyscraper;
  EXPECT_FALSE(ORVMAdSizeUtilities::decodeNSValueToORVAdSize(impostor().get(), &size));
  EXPECT_FALSE(ORVMAdSizeUtilities::decodeNSValueToORVAdSize(NSValue::valueWithCGSize({320, 50}).get(), &size));
  EXPECT_FALSE(ORVMAdSizeUtilities::decodeNSValueToORVAdSize(nullptr, &size));
  EXPECT_TRUE(ORVAdSizesEqual(size, kORVAdSizeSkyscraper));
}

TEST(AdSizeUtilities, BoxedSizesAreComparedCheckedSizedAndNamed) {
  // The custom entry has the banner's points but not its flags, so it is valid yet unequal. The
  // box of another type gives the same results as the invalid size.
  struct {
    const char* name;
    std::shared_ptr<NSValue> box;
    bool equalsBanner;
    bool valid;
    CGSize points;
    const char* description;
  } cases[] = {
      {"banner", boxed(kORVAdSizeBanner), true, true, {320, 50}, "kORVAdSizeBanner"},
      {"custom 320 x 50", boxed({{320, 50}, kORVAdSizeFlagCustom}), false, true, {320, 50},
       "Custom ORVAdSize: {320, 50}"},
      {"invalid", boxed(kORVAdSizeInvalid), false, false, {0, 0}, "kORVAdSizeInvalid"},
      {"another type", impostor(), false, false, {0, 0}, "kORVAdSizeInvalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NSValue* box = c.box.get();
    EXPECT_EQ(ORVMAdSizeUtilities::ORVAdSizeEqualToSize(box, boxed(kORVAdSizeBanner).get())->boolValue(),
              c.equalsBanner);
    EXPECT_EQ(ORVMAdSizeUtilities::isORVAdSizeValid(box)->boolValue(), c.valid);
    CGSize points = ORVMAdSizeUtilities::CGSizeFromORVAdSize(box)->CGSizeValue();
    EXPECT_EQ(points.width, c.points.width);
    EXPECT_EQ(points.height, c.points.height);
    EXPECT_EQ(ORVMAdSizeUtilities::stringFromORVAdSize(box), c.description);
  }
  // Even two boxes with the same bytes and type are unequal if they do not decode.
  EXPECT_FALSE(ORVMAdSizeUtilities::ORVAdSizeEqualToSize(impostor().get(), impostor().get())->boolValue());
}

}  // namespace
