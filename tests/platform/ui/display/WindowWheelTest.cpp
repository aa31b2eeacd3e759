// A shown window under a display, fed real GDK scroll events as a mouse
// wheel and a touchpad send them: the scroll view under the pointer moves
// as a finger's drag of the same distance would move it, within its edges,
// and a paging one turns a page per gesture. The window's pixels after the
// wheel are compared with its pixels after the drag.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/DisplayEvents.h"

namespace {

class NumberedRows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  long tableViewNumberOfRowsInSection(UITableView*, long) override { return 60; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                  const NSIndexPathPtr& path) override {
    auto cell = table->dequeueReusableCellWithIdentifier("Row");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    cell->textLabel()->setText("Row " + std::to_string(path->row()));
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr&) override { ++selections; }
  int selections = 0;
};

// A colour of its own for each page, so a screenshot tells the page.
class PageColours : public UIScrollViewDelegate {
 public:
  void scrollViewDidEndDecelerating(UIScrollView*) override { ++settled; }
  int settled = 0;
};

class WindowWheel : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    if (!window->showOnDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(display.findShownArea(5));
  }

  void settle(UIScrollView& scroll) {
    ASSERT_TRUE(runMainLoopUntil([&] { return !scroll.isDecelerating(); }, 10));
  }

  // Wheel notches over the scroll view, then a finger's drag of the same
  // distance from the top: the window shows the same pixels either way,
  // also when both go beyond the content's end (the drag springs back).
  void expectWheelScrollsAsADragWould(UIScrollView& scroll, int notches) {
    const CGRect frame = scroll.frame();
    const CGPoint over{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    constexpr CGFloat kPointsPerNotch = 40;
    const CGFloat distance = notches * kPointsPerNotch;
    scroll.setContentOffset(CGPointZero);
    const auto unscrolled = window->renderBitmap(1);
    for (int notch = 0; notch < notches; ++notch) display.wheel(over, GDK_SCROLL_DOWN, 0);
    const CGFloat wheeledOffset = scroll.contentOffset().y;
    EXPECT_EQ(wheeledOffset, std::min(distance, scroll.maximumContentOffset().y));
    const auto wheeled = window->renderBitmap(1);
    EXPECT_TRUE(wheeled.pixels() != unscrolled.pixels()) << "the wheel moved nothing";

    scroll.setContentOffset(CGPointZero);
    window->drag(CGPointMake(over.x, frame.origin.y + frame.size.height - 1),
                 CGPointMake(over.x, frame.origin.y + frame.size.height - 1 - distance), 16);
    settle(scroll);
    EXPECT_EQ(scroll.contentOffset().y, wheeledOffset);
    EXPECT_TRUE(window->renderBitmap(1).pixels() == wheeled.pixels()) << "the drag and the wheel show different pixels";

    for (int notch = 0; notch < notches + 5; ++notch) display.wheel(over, GDK_SCROLL_UP, 0);
    EXPECT_EQ(scroll.contentOffset().y, 0) << "the wheel goes no further than the top";
  }

  std::shared_ptr<UIWindow> window;
  DisplayEvents display;
};

TEST_F(WindowWheel, NotchesOverAListScrollItAsADragWould) {
  auto rows = std::make_shared<NumberedRows>();
  auto table = std::make_shared<UITableView>(CGRectMake(0, 64, 320, 416), UITableViewStylePlain);
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  table->layoutIfNeeded();
  for (int notches : {8, 80}) {
    SCOPED_TRACE(notches);
    expectWheelScrollsAsADragWould(*table, notches);
  }
  EXPECT_EQ(rows->selections, 0);
}

TEST_F(WindowWheel, NotchesOverATextScrollItAsADragWould) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 64, 320, 366));
  auto text = std::make_shared<UILabel>(CGRectMake(0, 0, 312, 1600));
  std::string lines;
  for (int line = 1; line <= 60; ++line) lines += "Line " + std::to_string(line) + " of the article\n";
  text->setText(lines);
  text->setNumberOfLines(0);
  scroll->addSubview(text);
  scroll->setContentSize(CGSizeMake(312, 1600));
  window->addSubview(scroll);
  for (int notches : {8, 60}) {
    SCOPED_TRACE(notches);
    expectWheelScrollsAsADragWould(*scroll, notches);
  }
}

// A touchpad scrolls in fractions of a notch, each by its share, both ways.
TEST_F(WindowWheel, SmoothScrollingMovesByItsDeltas) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  scroll->setContentSize(CGSizeMake(640, 2000));
  window->addSubview(scroll);
  for (int step = 0; step < 16; ++step) display.smoothScroll(CGPointMake(160, 240), 0.25, 0.5);
  display.smoothScroll(CGPointMake(160, 240), 0, 0, true);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(160, 320));
  for (int step = 0; step < 40; ++step) display.smoothScroll(CGPointMake(160, 240), -0.5, -0.5);
  EXPECT_EQ(scroll->contentOffset(), CGPointZero) << "no further than the content's edges";
}

class WindowWheelPaging : public WindowWheel {
 protected:
  void SetUp() override {
    WindowWheel::SetUp();
    if (IsSkipped()) return;
    paging = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    paging->setPagingEnabled(true);
    paging->setContentSize(CGSizeMake(320 * kPages, 480));
    paging->setDelegate(colours);
    for (int page = 0; page < kPages; ++page) {
      auto view = std::make_shared<UIView>(CGRectMake(320 * page, 0, 320, 480));
      view->setBackgroundColor(UIColor::colorWithRed(0.2 * page, 0.5, 1 - 0.2 * page, 1));
      paging->addSubview(view);
    }
    window->addSubview(paging);
  }

  // The page shown once the turn is over; the screenshot shows it whole.
  int shownPage() {
    settle(*paging);
    const auto shot = window->renderBitmap(1);
    EXPECT_EQ(shot.pixelAt(1, 240), shot.pixelAt(318, 240)) << "a page is shown whole";
    return static_cast<int>(paging->contentOffset().x / 320);
  }

  static constexpr int kPages = 4;
  std::shared_ptr<UIScrollView> paging;
  std::shared_ptr<PageColours> colours = std::make_shared<PageColours>();
};

TEST_F(WindowWheelPaging, EachNotchTurnsOnePage) {
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_DOWN, 0);
  EXPECT_EQ(shownPage(), 1);
  EXPECT_EQ(colours->settled, 1) << "the turn settles as a drag's does";
  // Quick notches turn a page each, though the last turn is still under way.
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_DOWN, 0);
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_RIGHT, 0);
  EXPECT_EQ(shownPage(), 3);
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_DOWN, 0);
  EXPECT_EQ(shownPage(), 3) << "no page beyond the last";
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_UP, 0);
  EXPECT_EQ(shownPage(), 2);
}

TEST_F(WindowWheelPaging, ATouchpadGestureTurnsOnePage) {
  for (int step = 0; step < 30; ++step) display.smoothScroll(CGPointMake(160, 240), 0.1, 0);
  display.smoothScroll(CGPointMake(160, 240), 0, 0, true);
  EXPECT_EQ(shownPage(), 1);
  // A tremor of the fingers turns nothing.
  for (int step = 0; step < 3; ++step) display.smoothScroll(CGPointMake(160, 240), 0.05, 0);
  display.smoothScroll(CGPointMake(160, 240), 0, 0, true);
  EXPECT_EQ(shownPage(), 1);
  for (int step = 0; step < 30; ++step) display.smoothScroll(CGPointMake(160, 240), -0.1, 0);
  display.smoothScroll(CGPointMake(160, 240), 0, 0, true);
  EXPECT_EQ(shownPage(), 0);
}

// A gallery's zoomed picture moves under the wheel; at its edge the wheel
// turns the page, as a drag hands over to the pages there.
TEST_F(WindowWheelPaging, AZoomedPictureScrollsAndAtItsEdgeThePageTurns) {
  class Zooming : public UIScrollViewDelegate {
   public:
    UIViewPtr viewForZoomingInScrollView(UIScrollView*) override { return picture; }
    UIViewPtr picture = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  };
  auto zooming = std::make_shared<Zooming>();
  auto page = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  page->setDelegate(zooming);
  page->addSubview(zooming->picture);
  page->setContentSize(CGSizeMake(320, 480));
  page->setMaximumZoomScale(2);
  paging->addSubview(page);
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_RIGHT, 0);
  EXPECT_EQ(shownPage(), 1) << "a picture not zoomed in leaves the wheel to the pages";

  paging->setContentOffset(CGPointZero);
  page->setZoomScale(2);
  for (int notch = 0; notch < 3; ++notch) display.wheel(CGPointMake(160, 240), GDK_SCROLL_RIGHT, 0);
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_DOWN, 0);
  EXPECT_EQ(page->contentOffset(), CGPointMake(120, 40));
  for (int notch = 0; notch < 5; ++notch) display.wheel(CGPointMake(160, 240), GDK_SCROLL_RIGHT, 0);
  EXPECT_EQ(page->contentOffset().x, 320) << "the picture's right edge";
  EXPECT_EQ(shownPage(), 0);
  display.wheel(CGPointMake(160, 240), GDK_SCROLL_RIGHT, 0);
  EXPECT_EQ(shownPage(), 1);
}

}  // namespace
