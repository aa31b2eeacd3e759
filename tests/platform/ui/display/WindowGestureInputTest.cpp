// A shown window under a display, fed real GDK events as a touch screen,
// a touchpad and a mouse wheel send them: they pinch a zooming scroll view.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/DisplayEvents.h"

namespace {

// A page that hears how each finger on it ended: tapped (with its tap
// count) or cancelled.
class HearingPage : public UIView {
 public:
  using UIView::UIView;
  void touchesEnded(const UITouchSet& touches, UIEvent*) override {
    heard.push_back("tap " + std::to_string(touches.front()->tapCount()));
  }
  void touchesCancelled(const UITouchSet&, UIEvent*) override { heard.push_back("cancelled"); }
  std::vector<std::string> heard;
};

class ZoomingContent : public UIScrollViewDelegate {
 public:
  UIViewPtr viewForZoomingInScrollView(UIScrollView*) override { return page; }
  std::shared_ptr<HearingPage> page = std::make_shared<HearingPage>(CGRectMake(0, 0, 320, 240));
};

class WindowGestureInput : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    content = std::make_shared<ZoomingContent>();
    scroll->setDelegate(content);
    scroll->addSubview(content->page);
    scroll->setMinimumZoomScale(1);
    scroll->setMaximumZoomScale(3);
    window->addSubview(scroll);
    if (!window->showOnDisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(display.findShownArea(5));
  }

  GdkEvent* eventOf(GdkEventType type) { return display.eventOf(type); }
  void deliver(GdkEvent* event) { display.deliver(event); }
  void touchpadPinch(GdkTouchpadGesturePhase phase, double scale) {
    GdkEvent* event = eventOf(GDK_TOUCHPAD_PINCH);
    event->touchpad_pinch.phase = phase;
    event->touchpad_pinch.n_fingers = 2;
    event->touchpad_pinch.x = 160;
    event->touchpad_pinch.y = 120;
    event->touchpad_pinch.scale = scale;
    deliver(event);
  }
  void wheel(GdkScrollDirection direction, guint state, double deltaY = 0) {
    display.wheel(CGPointMake(160, 120), direction, state, deltaY);
  }
  void touch(GdkEventType type, int sequence, double x, double y) {
    GdkEvent* event = eventOf(type);
    event->touch.sequence = reinterpret_cast<GdkEventSequence*>(static_cast<std::intptr_t>(sequence));
    event->touch.x = x;
    event->touch.y = y;
    deliver(event);
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIScrollView> scroll;
  std::shared_ptr<ZoomingContent> content;
  DisplayEvents display;
};

TEST_F(WindowGestureInput, ATouchpadPinchZooms) {
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1);
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.5);
  EXPECT_TRUE(scroll->isZooming());
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 2);
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_END, 2);
  EXPECT_FALSE(scroll->isZooming());
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
  EXPECT_FALSE(window->activeTouch(0)) << "no finger is left down";
}

TEST_F(WindowGestureInput, TwoTouchScreenFingersZoom) {
  touch(GDK_TOUCH_BEGIN, 1, 110, 120);
  touch(GDK_TOUCH_BEGIN, 2, 210, 120);
  for (int step = 1; step <= 5; ++step) {
    touch(GDK_TOUCH_UPDATE, 1, 110 - 10 * step, 120);
    touch(GDK_TOUCH_UPDATE, 2, 210 + 10 * step, 120);
  }
  EXPECT_TRUE(scroll->isZooming());
  touch(GDK_TOUCH_END, 1, 60, 120);
  touch(GDK_TOUCH_END, 2, 260, 120);
  EXPECT_FALSE(scroll->isZooming());
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
}

TEST_F(WindowGestureInput, CtrlWithTheWheelZoomsInAndOut) {
  wheel(GDK_SCROLL_UP, GDK_CONTROL_MASK);
  EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.25);
  wheel(GDK_SCROLL_UP, GDK_CONTROL_MASK);
  EXPECT_NEAR(scroll->zoomScale(), 1.5625, 1e-9);
  wheel(GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
  EXPECT_NEAR(scroll->zoomScale(), 1.25, 1e-9);
  wheel(GDK_SCROLL_UP, 0);
  EXPECT_NEAR(scroll->zoomScale(), 1.25, 1e-9) << "the wheel alone does not zoom";
}

// Quick steps at one place are no taps of the page: its fingers are the
// scroll view's once it zooms, so a double tap never follows.
TEST_F(WindowGestureInput, QuickCtrlWheelStepsOnlyZoom) {
  scroll->setMinimumZoomScale(0.5);
  scroll->setZoomScale(1.5625);
  for (int step = 0; step < 3; ++step) wheel(GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
  EXPECT_NEAR(scroll->zoomScale(), 0.8, 1e-9);
  EXPECT_EQ(std::count(content->page->heard.begin(), content->page->heard.end(), "cancelled"), 6);
  EXPECT_EQ(content->page->heard.size(), 6u) << testing::PrintToString(content->page->heard);
}

// The wheel zooms the same wherever the pointer is, also beside the
// window's sides, where fingers spread about the pointer would miss the
// window; quick steps there are no taps either.
TEST_F(WindowGestureInput, CtrlWithTheWheelZoomsTheSameBesideTheWindowsSides) {
  scroll->setMinimumZoomScale(0.5);
  for (CGFloat x : {0.0, 20.0, 160.0, 300.0, 319.5}) {
    SCOPED_TRACE(x);
    scroll->setZoomScale(1);
    display.wheel(CGPointMake(x, 120), GDK_SCROLL_UP, GDK_CONTROL_MASK);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.25);
    scroll->setZoomScale(1.5625);
    content->page->heard.clear();
    for (int step = 0; step < 3; ++step) display.wheel(CGPointMake(x, 120), GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
    EXPECT_NEAR(scroll->zoomScale(), 0.8, 1e-9);
    const auto& heard = content->page->heard;
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](const std::string& h) { return h == "cancelled"; }))
        << testing::PrintToString(heard);
  }
}

// A Ctrl+wheel step or a touchpad pinch over a list's row selects no row:
// neither of its made-up fingers is a tap.
TEST_F(WindowGestureInput, NeitherAWheelStepNorAPinchOverARowSelectsIt) {
  class Rows : public UITableViewDataSource, public UITableViewDelegate {
   public:
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 20; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPathPtr&) override {
      return std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    }
    void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
      selected.push_back(path->row());
    }
    std::vector<long> selected;
  };
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStylePlain);
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  table->layoutIfNeeded();
  display.wheel(CGPointMake(160, 110), GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
  display.wheel(CGPointMake(160, 110), GDK_SCROLL_UP, GDK_CONTROL_MASK);
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1);
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, 1.05);
  touchpadPinch(GDK_TOUCHPAD_GESTURE_PHASE_END, 1.05);
  runMainLoopFor(0.5);
  EXPECT_EQ(rows->selected, std::vector<long>{});
  window->tap(CGPointMake(160, 110));
  EXPECT_EQ(rows->selected, std::vector<long>{2}) << "a tap still selects";
}

// A touchpad scrolls in small fractions of a wheel step: each zooms by its share.
TEST_F(WindowGestureInput, SmoothCtrlScrollingZoomsByItsDelta) {
  for (int step = 0; step < 3; ++step) wheel(GDK_SCROLL_SMOOTH, GDK_CONTROL_MASK, -0.1);
  EXPECT_NEAR(scroll->zoomScale(), std::pow(1.25, 0.3), 1e-6);
  wheel(GDK_SCROLL_SMOOTH, GDK_CONTROL_MASK, 0.3);
  EXPECT_NEAR(scroll->zoomScale(), 1, 1e-6);
  wheel(GDK_SCROLL_SMOOTH, GDK_CONTROL_MASK, 0);
  EXPECT_NEAR(scroll->zoomScale(), 1, 1e-6) << "a scroll along the other axis does not zoom";
}

}  // namespace
