/*
 * Checks the HUD's layout arithmetic on plain sizes, without creating views. Each test fills an
 * input with the bounds and indicator size, adds what it is about, and compares the resulting box
 * size and frames with numbers worked out by hand. The margin is left at its default, which the
 * expected values put at 20, and texts are set 4 below what is above them.
 */
#include <gtest/gtest.h>

#include "widgets/ZPProgressHUDLayout.h"

namespace {
// Fields not set here keep their defaults, so a test states only what it changes.
ZPProgressHUDLayoutInput hudOver(CGFloat width, CGFloat height, CGSize indicator) {
  ZPProgressHUDLayoutInput in;
  in.bounds = {width, height};
  in.indicator = indicator;
  return in;
}
}  // namespace

TEST(ProgressHUDLayout, BoxIsIndicatorPlusMarginsUnlessMinSizeIsLarger) {
  struct Case {
    CGSize minSize;
    float width, height;
  } cases[] = {
      {{0, 0}, 77, 77},
      {{120, 120}, 120, 120},
      {{100, 50}, 100, 77},
  };
  // 37 + 2 * 20 = 77 is the least side, and each side is compared with the minimum on its own:
  // {100, 50} gives 100 x 77. The indicator's 141.5 and 221.5 are cut down to 141 and 221.
  for (const auto& c : cases) {
    auto in = hudOver(320, 480, {37, 37});
    in.minSize = c.minSize;
    auto layout = layoutProgressHUD(in);
    EXPECT_EQ(layout.width, c.width);
    EXPECT_EQ(layout.height, c.height);
    // The pie stays in the middle whatever the box's size.
    EXPECT_EQ(layout.indicatorFrame, CGRectMake(141, 221, 37, 37));
    EXPECT_FALSE(layout.labelFrame);
  }
}

TEST(ProgressHUDLayout, MainTextWidensTheBoxAndLiftsTheIndicator) {
  auto in = hudOver(320, 480, {37, 37});
  in.label = CGSize{100, 20};
  auto layout = layoutProgressHUD(in);
  EXPECT_EQ(layout.width, 140);
  // The text adds its height 20 and a gap of 4; the indicator rises by half of that, 12, so the
  // group stays centred.
  EXPECT_EQ(layout.height, 77 + 24);
  EXPECT_EQ(layout.indicatorFrame.origin.y, 221 - 12);
  ASSERT_TRUE(layout.labelFrame);
  EXPECT_EQ(*layout.labelFrame, CGRectMake(110, 209 + 37 + 4, 100, 20));
}

TEST(ProgressHUDLayout, MainTextWiderThanTheHUDIsCutToItsWidthLessFourMargins) {
  auto in = hudOver(320, 480, {37, 37});
  in.label = CGSize{500, 20};
  auto layout = layoutProgressHUD(in);
  ASSERT_TRUE(layout.labelFrame);
  // 320 - 4 * 20 = 240 for the text, and two margins on top make the box 280.
  EXPECT_EQ(layout.labelFrame->size.width, 240);
  EXPECT_EQ(layout.labelFrame->origin.x, 40);
  EXPECT_EQ(layout.width, 280);
}

TEST(ProgressHUDLayout, DetailsAreMeasuredInTheRoomLeftAndLiftEverythingAbove) {
  auto in = hudOver(320, 480, {37, 37});
  in.label = CGSize{60, 20};
  CGSize asked{};
  in.measureDetails = [&](CGSize box) {
    asked = box;
    return CGSize{90, 30};
  };
  auto layout = layoutProgressHUD(in);
  // The height offered is what the bounds leave after the box so far, 77 + 24 = 101, and two
  // margins: 339.
  EXPECT_EQ(asked, CGSizeMake(240, 480 - 101 - 40));
  // 77 + 2m is not below 90: the text width alone is compared.
  EXPECT_EQ(layout.width, 100);
  // Details add 30 + 4 = 34 to the height, so indicator and label both rise by a further 17.
  EXPECT_EQ(layout.height, 101 + 34);
  EXPECT_EQ(layout.indicatorFrame.origin.y, 221 - 12 - 17);
  ASSERT_TRUE(layout.labelFrame && layout.detailsFrame);
  EXPECT_EQ(layout.labelFrame->origin.y, 250 - 17);
  EXPECT_EQ(*layout.detailsFrame, CGRectMake(115, 233 + 20 + 4, 90, 30));
}

TEST(ProgressHUDLayout, DetailsWiderThanTheBoxTextGetMarginsAdded) {
  auto in = hudOver(320, 480, {37, 37});
  in.label = CGSize{60, 20};
  in.measureDetails = [](CGSize) { return CGSize{150, 15}; };
  // 150 exceeds the 60 + 40 = 100 of the label's box, so the width becomes 150 + 40 = 190.
  EXPECT_EQ(layoutProgressHUD(in).width, 190);
}

TEST(ProgressHUDLayout, DetailsWithoutMainTextAreIgnored) {
  auto in = hudOver(320, 480, {37, 37});
  bool measured = false;
  in.measureDetails = [&](CGSize) {
    measured = true;
    return CGSize{150, 15};
  };
  auto layout = layoutProgressHUD(in);
  EXPECT_FALSE(measured);
  EXPECT_FALSE(layout.detailsFrame);
  EXPECT_EQ(layout.height, 77);
}

TEST(ProgressHUDLayout, SquareOnlyWhereTheSideFits) {
  struct Case {
    CGSize bounds;
    CGSize indicator;
    float width, height;
  } cases[] = {
      {{320, 480}, {37, 37}, 240, 240},  // fits both ways
      {{100, 480}, {20, 100}, 60, 140},  // 140 > 100 - 40: the width keeps its size
      {{320, 250}, {37, 37}, 240, 101},  // 240 > 250 - 40: the height keeps its size
  };
  for (const auto& c : cases) {
    auto in = hudOver(c.bounds.width, c.bounds.height, c.indicator);
    // The label makes the box 240 x 101 in the first and third rows; the second has none and
    // starts from 60 x 140.
    if (c.indicator.width == 37) in.label = CGSize{200, 20};
    in.square = true;
    auto layout = layoutProgressHUD(in);
    EXPECT_EQ(layout.width, c.width) << c.bounds.width << "x" << c.bounds.height;
    EXPECT_EQ(layout.height, c.height) << c.bounds.width << "x" << c.bounds.height;
  }
}

TEST(ProgressHUDLayout, OffsetsMoveIndicatorTextAndBox) {
  auto in = hudOver(320, 480, {37, 37});
  in.xOffset = 10;
  in.yOffset = -30;
  auto layout = layoutProgressHUD(in);
  EXPECT_EQ(layout.indicatorFrame.origin, CGPointMake(151, 191));
  // The box rounds where the indicator is cut down: 121.5 + 10 = 131.5 gives 132, and 201.5 - 30 =
  // 171.5 gives 172.
  EXPECT_EQ(progressHUDBoxRect({320, 480}, layout.width, layout.height, 10, -30), CGRectMake(132, 172, 77, 77));
  // Half-way values round away from zero.
  EXPECT_EQ(progressHUDBoxRect({321, 480}, 100, 100, 0, 0).origin.x, 111);
}
