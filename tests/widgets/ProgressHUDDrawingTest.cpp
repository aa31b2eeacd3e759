// What the HUD and its pie put on screen, read back from a rendered window
// at scale 1 (one pixel per point).
#include <gtest/gtest.h>

#include "platform/ui/UIWindow.h"
#include "widgets/ZPProgressHUD.h"
#include "widgets/ZPRoundProgressView.h"

namespace {
// Puts the content on a white window, so a white pixel in the bitmap means nothing was drawn over
// it.
RGBABitmap render(const UIViewPtr& content, CGRect frame) {
  auto window = std::make_shared<UIWindow>(frame);
  window->setBackgroundColor(UIColor::whiteColor());
  window->addSubview(content);
  return window->renderBitmap(1);
}

// The two tests leave a gap: a blended pixel is neither white nor dark. Black at 0.8 opacity over
// white comes to about 51, well under the dark limit of 100.
bool isWhite(const RGBAPixel& p) { return p.red > 240 && p.green > 240 && p.blue > 240; }
bool isDark(const RGBAPixel& p) { return p.red < 100 && p.green < 100 && p.blue < 100; }

TEST(ProgressHUDDrawing, DarkRoundedBoxInTheMiddle) {
  auto host = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
  auto hud = ZPProgressHUD::initWithView(host);
  host->addSubview(hud);
  hud->setMode(ZPProgressHUDModeDeterminate);
  // Shown without animation, so the HUD is already opaque when the bitmap is taken, with no loop
  // to run.
  hud->show(false);
  RGBABitmap bitmap = render(host, CGRectMake(0, 0, 200, 200));
  ASSERT_FALSE(bitmap.isEmpty());
  // The 77 x 77 box spans 62...138 (rounded half away from zero: 61.5 -> 62).
  EXPECT_TRUE(isDark(bitmap.pixelAt(66, 100)));
  // The two white samples lie 12 pixels outside the box on either side: 62 - 50 and 150 - 138.
  EXPECT_TRUE(isWhite(bitmap.pixelAt(50, 100)));
  EXPECT_TRUE(isWhite(bitmap.pixelAt(150, 100)));
  EXPECT_FALSE(isDark(bitmap.pixelAt(62, 62))) << "the corners are rounded";
}

TEST(ProgressHUDDrawing, DimmedBackgroundDarkensTowardsTheEdges) {
  auto host = std::make_shared<UIView>(CGRectMake(0, 0, 200, 200));
  auto hud = ZPProgressHUD::initWithView(host);
  host->addSubview(hud);
  hud->setDimBackground(true);
  hud->show(false);
  RGBABitmap bitmap = render(host, CGRectMake(0, 0, 200, 200));
  // Both samples lie outside the box, so they compare the dimming alone: (1, 1) is about 140
  // points from the centre, (40, 100) only 60.
  EXPECT_LT(bitmap.pixelAt(1, 1).red, bitmap.pixelAt(40, 100).red);
  EXPECT_GT(bitmap.pixelAt(40, 100).red, 150);
}

TEST(RoundProgressView, PieGrowsClockwiseFromTwelveOClock) {
  struct Case {
    float progress;
    bool upperRightFilled, lowerRightFilled, lowerLeftFilled;
  } cases[] = {
      {0, false, false, false},
      {0.25f, true, false, false},
      {0.5f, true, true, false},
      {1, true, true, true},
  };
  // Each case draws a new pie on black, where white can only come from the pie. The samples sit
  // about 6 pixels diagonally off the centre at 18.5, inside the ring. At 0.25 only the quarter
  // from twelve to three o'clock is filled, so (25, 12) alone is white.
  for (const auto& c : cases) {
    auto pie = std::make_shared<ZPRoundProgressView>();
    EXPECT_EQ(pie->frame(), CGRectMake(0, 0, 37, 37));
    auto backdrop = std::make_shared<UIView>(CGRectMake(0, 0, 37, 37));
    backdrop->setBackgroundColor(UIColor::blackColor());
    backdrop->addSubview(pie);
    pie->setProgress(c.progress);
    RGBABitmap bitmap = render(backdrop, CGRectMake(0, 0, 37, 37));
    EXPECT_EQ(isWhite(bitmap.pixelAt(25, 12)), c.upperRightFilled) << c.progress;
    EXPECT_EQ(isWhite(bitmap.pixelAt(25, 25)), c.lowerRightFilled) << c.progress;
    EXPECT_EQ(isWhite(bitmap.pixelAt(12, 25)), c.lowerLeftFilled) << c.progress;
    // The ring of diameter 33 about (18.5, 18.5) is drawn in every case.
    EXPECT_GT(bitmap.pixelAt(18, 2).red, 150) << c.progress;
  }
}
}  // namespace
