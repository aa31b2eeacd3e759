// The mouse wheel on the application's own screens, through the GTK
// window's events as the display sends them: notches over the article list
// and over an article's text move them as a finger's drag of the same
// distance does (the window's pixels over them agree), and open nothing.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <vector>

#include "Classes/DetailViewController.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/ui/DisplayEvents.h"

namespace {

class DesktopWheelRoad : public ShippedContent {
 protected:
  // Shows the application's window on the display; false (the test
  // skipped) without one.
  bool showOnTheDisplay() {
    if (!window->showOnDisplay()) return false;
    return display.findShownArea(5);
  }

  // The window's pixels over the scroll view alone: the bars and the
  // banner around it are not the wheel's.
  std::vector<RGBAPixel> pixelsOver(const CGRect& area) {
    const RGBABitmap shot = window->renderBitmap(1);
    std::vector<RGBAPixel> pixels;
    for (int y = int(area.origin.y); y < int(CGRectGetMaxY(area)); ++y) {
      for (int x = int(area.origin.x); x < int(CGRectGetMaxX(area)); ++x) pixels.push_back(shot.pixelAt(x, y));
    }
    return pixels;
  }

  // Eight notches down over the scroll view, then, from where it was, a
  // drag of the same distance up.
  void expectWheelMovesItAsADragDoes(UIScrollView& scroll) {
    constexpr int kNotches = 8;
    constexpr CGFloat kDistance = kNotches * 40;
    ASSERT_GE(scroll.maximumContentOffset().y - scroll.contentOffset().y, kDistance) << "too little to scroll";
    const CGRect area = scroll.superview()->convertRectToView(scroll.frame(), nullptr);
    const CGPoint over{CGRectGetMidX(area), CGRectGetMidY(area)};
    const CGPoint start = scroll.contentOffset();
    const auto unmoved = pixelsOver(area);
    for (int notch = 0; notch < kNotches; ++notch) display.wheel(over, GDK_SCROLL_DOWN, 0);
    settle();
    EXPECT_EQ(scroll.contentOffset().y, start.y + kDistance);
    const auto wheeled = pixelsOver(area);
    EXPECT_TRUE(wheeled != unmoved) << "the wheel moved nothing";

    scroll.setContentOffset(start);
    const CGFloat bottom = CGRectGetMaxY(area) - 10;
    window->drag(CGPointMake(over.x, bottom), CGPointMake(over.x, bottom - kDistance), 16);
    ASSERT_TRUE(runMainLoopUntil([&] { return !scroll.isDecelerating(); }));
    settle();
    EXPECT_EQ(scroll.contentOffset().y, start.y + kDistance);
    EXPECT_TRUE(pixelsOver(area) == wheeled) << "the drag and the wheel show different pixels";
  }

  DisplayEvents display;
};

TEST_F(DesktopWheelRoad, NotchesOverTheArticleListMoveItAsADragDoes) {
  launch();
  if (!showOnTheDisplay()) GTEST_SKIP() << "no display";
  log.clear();
  expectWheelMovesItAsADragDoes(*menu->tableView());
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "an article was opened";
  EXPECT_FALSE(log.contains("dic="));
}

TEST_F(DesktopWheelRoad, NotchesOverAnArticlesTextMoveItAsADragDoes) {
  launch();
  if (!showOnTheDisplay()) GTEST_SKIP() << "no display";
  // The first article of "历史的长河" runs long enough to scroll.
  menu->goType(NSStr("7"));
  tapRow(menu->tableView(), 0);
  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->textLabel() != nullptr; }));
  auto* text = dynamic_cast<UIScrollView*>(detail->textLabel()->superview());
  ASSERT_TRUE(text);
  expectWheelMovesItAsADragDoes(*text);
  EXPECT_EQ(navigation->topViewController(), detail);
}

}  // namespace
