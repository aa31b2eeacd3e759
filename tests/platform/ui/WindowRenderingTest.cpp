/*
 * Checks a window's drawing by rendering it to a bitmap or a PNG and reading back pixels or the
 * width. The drawing tests add views to the fixture's window and probe points where a wrong order,
 * clip or transform would change the colour. Rendering at scale 1 makes a point equal a pixel, so
 * those probes use window coordinates directly.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/TemporaryHome.h"
#include "tests/platform/ui/Pixels.h"

namespace {

// Draws a filled circle in its own content, over its background.
class DotView : public UIView {
 public:
  using UIView::UIView;
  // The ellipse touches the rect's edges only at their midpoints, so the corners keep the view's
  // background.
  void drawRect(CGRect rect) override {
    CGContextRef c = UIGraphicsGetCurrentContext();
    CGContextSetFillColorWithColor(c, UIColor::blueColor()->CGColor());
    CGContextFillEllipseInRect(c, rect);
  }
};

class WindowRenderingTest : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so subviews and a scale set in one test do not reach
  // the next.
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 100, 100));
  void SetUp() override { window->setBackgroundColor(UIColor::whiteColor()); }
};

}  // namespace

TEST_F(WindowRenderingTest, DrawsBackgroundsContentAndSubviewsInOrder) {
  auto red = std::make_shared<UIView>(CGRectMake(10, 10, 40, 40));
  red->setBackgroundColor(UIColor::redColor());
  auto dot = std::make_shared<DotView>(CGRectMake(30, 30, 40, 40));
  dot->setBackgroundColor(UIColor::greenColor());
  window->addSubview(red);
  window->addSubview(dot);
  RGBABitmap bitmap = window->renderBitmap(1);
  ASSERT_EQ(bitmap.width(), 100);
  EXPECT_EQ(bitmap.pixelAt(5, 5), rgb(255, 255, 255));
  EXPECT_EQ(bitmap.pixelAt(15, 15), rgb(255, 0, 0));
  EXPECT_EQ(bitmap.pixelAt(50, 50), rgb(0, 0, 255));   // circle centre over the green background
  // The red view covers this point too (10 to 50), so green also shows that the later subview is
  // drawn on top.
  EXPECT_EQ(bitmap.pixelAt(31, 31), rgb(0, 255, 0));   // corner: background only
  EXPECT_EQ(window->renderBitmap(2).width(), 200);
}

TEST_F(WindowRenderingTest, HiddenFadedClippedAndTransformedViews) {
  auto faded = std::make_shared<UIView>(CGRectMake(0, 0, 20, 20));
  faded->setBackgroundColor(UIColor::blackColor());
  faded->setAlpha(0.5);
  auto hidden = std::make_shared<UIView>(CGRectMake(20, 0, 20, 20));
  hidden->setBackgroundColor(UIColor::blackColor());
  hidden->setHidden(true);
  auto clipper = std::make_shared<UIView>(CGRectMake(40, 0, 20, 20));
  clipper->setClipsToBounds(true);
  auto overflowing = std::make_shared<UIView>(CGRectMake(0, 0, 40, 40));
  overflowing->setBackgroundColor(UIColor::redColor());
  clipper->addSubview(overflowing);
  auto scaled = std::make_shared<UIView>(CGRectMake(70, 70, 10, 10));
  scaled->setBackgroundColor(UIColor::blueColor());
  // The scale works about the view's centre (75, 75); about its origin it would cover 70 to 90 and
  // leave the probe at 66 white.
  scaled->setTransform(CGAffineTransformMakeScale(2, 2));  // covers 65...85
  for (auto& v : {faded, hidden, clipper, scaled}) window->addSubview(v);

  RGBABitmap bitmap = window->renderBitmap(1);
  // Black at half alpha over white gives 127.5, so rounding either way passes.
  EXPECT_NEAR(bitmap.pixelAt(10, 10).red, 128, 1);
  EXPECT_EQ(bitmap.pixelAt(30, 10), rgb(255, 255, 255));
  EXPECT_EQ(bitmap.pixelAt(50, 10), rgb(255, 0, 0));
  EXPECT_EQ(bitmap.pixelAt(50, 30), rgb(255, 255, 255));  // clipped away
  EXPECT_EQ(bitmap.pixelAt(66, 66), rgb(0, 0, 255));
  EXPECT_EQ(bitmap.pixelAt(63, 63), rgb(255, 255, 255));
}

TEST_F(WindowRenderingTest, ScrolledBoundsShiftTheContent) {
  auto scroller = std::make_shared<UIView>(CGRectMake(0, 0, 100, 50));
  scroller->setClipsToBounds(true);
  auto row = std::make_shared<UIView>(CGRectMake(0, 60, 100, 10));
  row->setBackgroundColor(UIColor::blackColor());
  scroller->addSubview(row);
  window->addSubview(scroller);
  EXPECT_EQ(window->renderBitmap(1).pixelAt(50, 5), rgb(255, 255, 255));
  // The row at y 60 lay below the 50-point-high scroller; with the bounds' origin at 60 it is
  // drawn at 60 - 60 = 0 and covers the probe at y 5.
  scroller->setBounds(CGRectMake(0, 60, 100, 50));
  EXPECT_EQ(window->renderBitmap(1).pixelAt(50, 5), rgb(0, 0, 0));
}

TEST_F(WindowRenderingTest, WritesAPNGScreenshot) {
  TemporaryHome home;
  std::string path = (std::filesystem::path(home.path()) / "shot.png").string();
  ASSERT_TRUE(window->writePNG(path));
  // For an unreadable file cairo returns an error surface, not null, whose width reads 0, so the
  // check below fails cleanly.
  cairo_surface_t* read = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(read), 200);  // screen scale 2
  cairo_surface_destroy(read);
  EXPECT_FALSE(window->writePNG("/nonexistent-folder/shot.png"));
}

TEST_F(WindowRenderingTest, ScaleFollowsTheScreenUnlessSet) {
  CGFloat screenScale = UIScreen::mainScreen()->scale();
  EXPECT_EQ(window->screenScale(), screenScale);
  EXPECT_EQ(window->renderBitmap().width(), int(100 * screenScale));
  window->setScreenScale(1);
  EXPECT_EQ(window->renderBitmap().width(), 100);
  // Zero clears the override, so the window follows the screen's scale again.
  window->setScreenScale(0);
  EXPECT_EQ(window->screenScale(), screenScale);
}
