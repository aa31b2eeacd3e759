/*
 * Checks ORVAdSize, a width and height with flags that decide how the numbers are read, and its
 * conversion to points, to text and from a string. Flag 1 marks a custom size and flag 2 a
 * full-width one, whose width comes from the screen. The point sizes depend on a device idiom
 * shared by the process, so a test that changes it must set it back.
 */
#include <gtest/gtest.h>

#include "ads/slot/ORVAdSize.h"
#include "platform/foundation/UIDevice.h"
#include "tests/support/foundation/UserInterfaceIdiom.h"

namespace {

TEST(AdSize, FromCGSizePrefersTheStandardSizes) {
  EXPECT_TRUE(ORVAdSizesEqual(ORVAdSizeFromCGSize({300, 250}), kORVAdSizeMediumRectangle));
  EXPECT_EQ(ORVAdSizeDescription(ORVAdSizeFromCGSize({300, 250})), "kORVAdSizeMediumRectangle");
  EXPECT_TRUE(ORVAdSizesEqual(ORVAdSizeFromCGSize({-1, -1}), kORVAdSizeInvalid));
  // Matches no standard size, so it is marked custom.
  ORVAdSize custom = ORVAdSizeFromCGSize({300, 200});
  EXPECT_EQ(custom.flags, 1u);
  EXPECT_EQ(ORVAdSizeDescription(custom), "Custom ORVAdSize: {300, 200}");
  // Zero by zero counts as a valid custom size, unlike the negative size above.
  ORVAdSize zero = ORVAdSizeFromCGSize({0, 0});
  EXPECT_EQ(zero.flags, 1u);
  EXPECT_TRUE(ORVAdSizeIsValid(zero));
}

TEST(AdSize, CustomBannerSizeIsNotTheConstant) {
  // Same width and height as the banner constant; the flag alone makes them unequal.
  ORVAdSize custom{{320, 50}, 1};
  EXPECT_FALSE(ORVAdSizesEqual(custom, kORVAdSizeBanner));
  EXPECT_EQ(ORVAdSizeDescription(custom), "Custom ORVAdSize: {320, 50}");
}

TEST(AdSize, ValidityAndPointSizes) {
  // The size {10, 50} with flags 3 loses its own width of 10 and gets the screen's 320. A custom
  // width of 600 is invalid but still converts to points, while 568 is accepted. Without flags,
  // 100 x 100 matches no constant and gives zero points. Unknown flags are printed in hexadecimal,
  // so 0x40 appears as 40.
  struct Case {
    ORVAdSize size;
    CGSize points;
    bool valid;
    const char* description;
  } cases[] = {
      {kORVAdSizeInvalid, {0, 0}, false, "kORVAdSizeInvalid"},
      {kORVAdSizeBanner, {320, 50}, true, "kORVAdSizeBanner"},
      {kORVAdSizeLeaderboard, {728, 90}, true, "kORVAdSizeLeaderboard"},
      {kORVAdSizeSmartBannerPortrait, {320, 50}, true, "kORVAdSizeSmartBannerPortrait"},
      {kORVAdSizeSmartBannerSkinnyPortrait, {320, 50}, true, "kORVAdSizeSmartBannerSkinnyPortrait"},
      {kORVAdSizeSmartBannerLandscape, {568, 32}, true, "kORVAdSizeSmartBannerLandscape"},
      {kORVAdSizeSmartBannerSkinnyLandscape, {568, 32}, true, "kORVAdSizeSmartBannerSkinnyLandscape"},
      {{{0, 0}, 2}, {0, 0}, false, "Full width ORVAdSize with height: 0.000000"},
      {{{10, 50}, 3}, {320, 50}, true, "Full width ORVAdSize with height: 50.000000"},
      {{{100, 100}, 0}, {0, 0}, false, "ORVAdSize: {100, 100}, 0"},
      {{{600, 50}, 1}, {600, 50}, false, "Custom ORVAdSize: {600, 50}"},
      {{{568, 20}, 1}, {568, 20}, true, "Custom ORVAdSize: {568, 20}"},
      {{{0, 0}, 0x40}, {0, 0}, false, "ORVAdSize: {0, 0}, 40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVAdSizeToCGSize(c.size), c.points) << c.description;
    EXPECT_EQ(ORVAdSizeIsValid(c.size), c.valid) << c.description;
    EXPECT_EQ(ORVAdSizeDescription(c.size), c.description);
  }
  EXPECT_TRUE(ORVAdSizeIsSmartBanner(kORVAdSizeSmartBannerLandscape));
  EXPECT_TRUE(ORVAdSizeIsFullWidth(kORVAdSizeSmartBannerLandscape));
  EXPECT_FALSE(ORVAdSizeIsFullWidth(kORVAdSizeBanner));
}

TEST(AdSize, TabletHeights) {
  setUserInterfaceIdiom(UIUserInterfaceIdiomPad);
  EXPECT_EQ(ORVAdSizeToCGSize(kORVAdSizeSmartBannerPortrait), CGSizeMake(320, 90));
  EXPECT_EQ(ORVAdSizeToCGSize(kORVAdSizeSmartBannerSkinnyPortrait), CGSizeMake(320, 66));
  EXPECT_EQ(ORVAdSizeToCGSize(kORVAdSizeSmartBannerLandscape), CGSizeMake(568, 90));
  EXPECT_EQ(ORVAdSizeToCGSize(kORVAdSizeSmartBannerSkinnyLandscape), CGSizeMake(568, 66));
  // With no known idiom a smart banner has no height to choose, and the result is zero in both
  // directions.
  setUserInterfaceIdiom(UIUserInterfaceIdiomUnspecified);
  EXPECT_EQ(ORVAdSizeToCGSize(kORVAdSizeSmartBannerPortrait), CGSizeMake(0, 0));
  // Back to the phone, on which the heights of 50 and 32 in the table above depend.
  setUserInterfaceIdiom(UIUserInterfaceIdiomPhone);
}

TEST(AdSize, FromString) {
  // Only a small "x" between exactly two numbers is accepted; anything else gives {0, 0}. A width
  // of 0 is still a number, so "0x50" keeps its height.
  const std::pair<const char*, CGSize> cases[] = {
      {"320x50", {320, 50}}, {"320X50", {0, 0}}, {"", {0, 0}},   {"x", {0, 0}},
      {"12.5x7", {12.5, 7}}, {"1x2x3", {0, 0}},  {"ax50", {0, 0}}, {"0x50", {0, 50}},
  };
  for (const auto& [text, size] : cases) EXPECT_EQ(ORVAdSizeFromString(text), size) << text;
}

}  // namespace
