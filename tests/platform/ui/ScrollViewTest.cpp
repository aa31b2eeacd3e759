#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/NSValue.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ScrollViewDrags.h"
#include "tests/support/ui/WindowDrags.h"

namespace {

class OffsetObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const std::shared_ptr<NSDictionary>& change,
                              void*) override {
    auto value = as<NSValue>(change->objectForKey(NSKeyValueChangeNewKey));
    if (keyPath == "contentOffset") offsets.push_back(value->CGPointValue());
    if (keyPath == "contentSize") sizes.push_back(value->CGSizeValue());
    dragging.push_back(scrollView->isDragging());
  }
  UIScrollView* scrollView = nullptr;
  std::vector<CGPoint> offsets;
  std::vector<CGSize> sizes;
  std::vector<bool> dragging;
};

class RecordingScrollDelegate : public UIScrollViewDelegate {
 public:
  void scrollViewDidScroll(UIScrollView*) override { ++scrolls; }
  void scrollViewWillBeginDragging(UIScrollView*) override { note("willBeginDragging"); }
  void scrollViewDidEndDragging(UIScrollView*, bool decelerate) override {
    note(decelerate ? "didEndDragging decelerating" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(UIScrollView*) override { note("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(UIScrollView*) override { note("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(UIScrollView*) override { note("didEndScrollingAnimation"); }

  void note(const std::string& event) {
    events.push_back(event);
    modes.push_back(NSRunLoop::mainRunLoop()->currentMode());
  }
  int scrolls = 0;
  std::vector<std::string> events;
  std::vector<NSRunLoopMode> modes;
};

class ScrollViewTest : public testing::Test {
 protected:
  void SetUp() override {
    scroll = std::make_shared<UIScrollView>(CGRectMake(0, 64, 320, 454));
    scroll->setContentSize(CGSizeMake(312, 1000));
    delegate = std::make_shared<RecordingScrollDelegate>();
    scroll->setDelegate(delegate);
  }
  void waitUntilResting() {
    ASSERT_TRUE(runMainLoopUntil([&] { return !scroll->isDecelerating(); }, 5));
  }

  std::shared_ptr<UIScrollView> scroll;
  std::shared_ptr<RecordingScrollDelegate> delegate;
};

TEST_F(ScrollViewTest, ContentOffsetAndSizeAreObservable) {
  auto observer = std::make_shared<OffsetObserver>();
  observer->scrollView = scroll.get();
  scroll->addObserver(observer, "contentOffset", NSKeyValueObservingOptionNew);
  scroll->addObserver(observer, "contentSize", NSKeyValueObservingOptionNew);
  scroll->setContentOffset(CGPointMake(0, 100));
  scroll->setContentOffset(CGPointMake(0, 100));  // unchanged: no notice
  scroll->setContentSize(CGSizeMake(312, 2000));
  EXPECT_EQ(observer->offsets, (std::vector<CGPoint>{{0, 100}}));
  EXPECT_EQ(observer->sizes, (std::vector<CGSize>{{312, 2000}}));
  EXPECT_EQ(scroll->bounds().origin, CGPointMake(0, 100)) << "the offset is the bounds' origin";
  EXPECT_EQ(delegate->scrolls, 1);
  scroll->removeObserver(observer.get());
}

TEST_F(ScrollViewTest, RangeFollowsContentAndInsets) {
  struct Case {
    CGSize content;
    UIEdgeInsets inset;
    CGPoint low, high;
  };
  const Case cases[] = {
      {{312, 1000}, {}, {0, 0}, {0, 546}},
      {{312, 1000}, {64, 0, 50, 0}, {0, -64}, {0, 596}},
      {{312, 100}, {64, 0, 0, 0}, {0, -64}, {0, -64}},
      {{640, 100}, {}, {0, 0}, {320, 0}},
  };
  for (const auto& c : cases) {
    scroll->setContentSize(c.content);
    scroll->setContentInset(c.inset);
    EXPECT_EQ(scroll->minimumContentOffset(), c.low);
    EXPECT_EQ(scroll->maximumContentOffset(), c.high);
  }
}

TEST_F(ScrollViewTest, DragFollowsTheFingerInTheTrackingModeAndSpringsBack) {
  auto observer = std::make_shared<OffsetObserver>();
  observer->scrollView = scroll.get();
  scroll->addObserver(observer, "contentOffset", NSKeyValueObservingOptionNew);
  bool defaultModeTimerFired = false;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer*) { defaultModeTimerFired = true; });

  simulateDrag(*scroll, CGVectorMake(0, 130), false);
  EXPECT_FALSE(defaultModeTimerFired) << "default-mode timers wait while the finger drags";
  EXPECT_TRUE(scroll->isDragging());
  EXPECT_TRUE(scroll->isTracking());
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -130)) << "pulled down past the top";
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"willBeginDragging"}));
  EXPECT_EQ(delegate->modes.front(), UITrackingRunLoopMode);

  simulateRelease(*scroll);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_TRUE(scroll->isDecelerating());
  waitUntilResting();
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerating",
                                                        "willBeginDecelerating", "didEndDecelerating"}));
  EXPECT_TRUE(runMainLoopUntil([&] { return defaultModeTimerFired; }));

  // Offsets while dragging say so; those of the spring back do not, and the
  // first of them is still beyond the edge (a pull-to-refresh view relies on it).
  ASSERT_GT(observer->offsets.size(), 10u);
  EXPECT_TRUE(observer->dragging.front());
  auto firstLetGo = std::find(observer->dragging.begin(), observer->dragging.end(), false);
  ASSERT_NE(firstLetGo, observer->dragging.end());
  EXPECT_LT(observer->offsets[firstLetGo - observer->dragging.begin()].y, -90);
  scroll->removeObserver(observer.get());
}

TEST_F(ScrollViewTest, SpringBackHonoursAnInsetChangedOnTheWay) {
  // A refresh header adds to the top inset when the finger is lifted.
  class InsetOnRelease : public UIScrollViewDelegate {
   public:
    void scrollViewDidEndDragging(UIScrollView* view, bool) override {
      view->setContentInset(UIEdgeInsetsMake(64, 0, 0, 0));
    }
  };
  auto insetter = std::make_shared<InsetOnRelease>();
  scroll->setDelegate(insetter);
  simulateDrag(*scroll, CGVectorMake(0, 150));
  waitUntilResting();
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -64));
}

TEST_F(ScrollViewTest, DragsWithinRangeStayWhereLeft) {
  simulateDrag(*scroll, CGVectorMake(0, -200));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 200));
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
}

TEST_F(ScrollViewTest, WithoutBouncingTheContentStopsAtItsEdges) {
  scroll->setBounces(false);
  simulateDrag(*scroll, CGVectorMake(0, 100));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
  simulateDrag(*scroll, CGVectorMake(0, -5000));
  EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
}

TEST_F(ScrollViewTest, DisabledScrollingIgnoresDrags) {
  scroll->setScrollEnabled(false);
  simulateDrag(*scroll, CGVectorMake(0, -100));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0));
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(ScrollViewTest, PagingSettlesOnWholePages) {
  scroll->setFrame(CGRectMake(0, 0, 320, 480));
  scroll->setContentSize(CGSizeMake(320 * 4, 480));
  scroll->setPagingEnabled(true);
  struct Step {
    CGFloat dragX;
    CGFloat restingX;
  };
  const Step steps[] = {{-100, 320}, {-50, 320}, {-250, 640}, {90, 320}, {400, 0}, {200, 0}};
  for (const auto& s : steps) {
    simulateDrag(*scroll, CGVectorMake(s.dragX, 0));
    scroll->finishScrolling();
    EXPECT_EQ(scroll->contentOffset().x, s.restingX) << "drag " << s.dragX;
    EXPECT_EQ(scroll->contentOffset().y, 0);
  }
}

TEST_F(ScrollViewTest, AnimatedOffsetChangesEndWithTheirOwnCallback) {
  scroll->setContentOffset(CGPointMake(0, 300), true);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 0)) << "moves over time";
  ASSERT_TRUE(runMainLoopUntil([&] { return scroll->contentOffset().y == 300; }, 5));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"didEndScrollingAnimation"}));
  EXPECT_FALSE(scroll->isDecelerating());

  // A finger on moving content stops it there.
  scroll->setContentOffset(CGPointMake(0, 0), true);
  scroll->touchDown(CGPointZero);
  scroll->touchUp(CGPointZero);
  runMainLoopFor(0.1);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 300));
}

// Less content leaves no offset beyond it (a list reloaded with fewer rows
// shows them), unless a finger holds the content: let go, it springs back.
TEST_F(ScrollViewTest, LessContentBringsTheOffsetBackIntoRange) {
  scroll->setContentInset(UIEdgeInsetsMake(64, 0, 0, 0));
  scroll->setContentOffset(CGPointMake(0, 500));
  scroll->setContentSize(CGSizeMake(312, 132));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -64)) << "the content's top under the inset";
  scroll->setContentSize(CGSizeMake(312, 1000));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -64)) << "more content moves nothing";
  scroll->setContentOffset(CGPointMake(0, 546));
  scroll->setContentSize(CGSizeMake(312, 800));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 346)) << "as little as needed";

  simulateDrag(*scroll, CGVectorMake(0, -100), false);
  ASSERT_TRUE(scroll->isDragging());
  scroll->setContentSize(CGSizeMake(312, 132));
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 446)) << "the finger holds it";
  simulateRelease(*scroll);
  waitUntilResting();
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, -64));
}

TEST_F(ScrollViewTest, ScrollRectToVisibleMovesAsLittleAsNeeded) {
  scroll->scrollRectToVisible(CGRectMake(0, 600, 10, 100), false);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 700 - 454));
  scroll->scrollRectToVisible(CGRectMake(0, 300, 10, 10), false);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, 246)) << "already in sight";
  scroll->scrollRectToVisible(CGRectMake(0, 5000, 10, 10), false);
  EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
}

}  // namespace

namespace {

class ZoomingDelegate : public UIScrollViewDelegate {
 public:
  UIViewPtr viewForZoomingInScrollView(UIScrollView*) override { return page; }
  void scrollViewDidZoom(UIScrollView*) override { ++zooms; }
  UIViewPtr page = std::make_shared<UIView>(CGRectMake(0, 0, 320, 240));
  int zooms = 0;
};

TEST(ScrollViewZoom, ScalesTheZoomingViewWithinTheLimits) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  auto delegate = std::make_shared<ZoomingDelegate>();
  scroll->setDelegate(delegate);
  scroll->addSubview(delegate->page);
  scroll->setMinimumZoomScale(1);
  scroll->setMaximumZoomScale(3);
  struct Case {
    CGFloat asked, got;
  };
  for (const Case& c : {Case{2, 2}, Case{5, 3}, Case{0.5, 1}}) {
    scroll->setZoomScale(c.asked);
    EXPECT_EQ(scroll->zoomScale(), c.got);
    EXPECT_EQ(scroll->contentSize(), CGSizeMake(320 * c.got, 240 * c.got));
    EXPECT_EQ(delegate->page->frame(), CGRectMake(0, 0, 320 * c.got, 240 * c.got));
  }
  EXPECT_EQ(delegate->zooms, 3);

  scroll->zoomToRect(CGRectMake(160, 120, 160, 120), false);
  EXPECT_EQ(scroll->zoomScale(), 2);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 0));
}

// A 640 x 960 page in a 320 x 480 scroll view, zooming from 0.5 to 2.
struct LargePageZoom {
  LargePageZoom() {
    delegate->page->setFrame(CGRectMake(0, 0, 640, 960));
    scroll->setDelegate(delegate);
    scroll->addSubview(delegate->page);
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(2);
  }
  std::shared_ptr<UIScrollView> scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<ZoomingDelegate> delegate = std::make_shared<ZoomingDelegate>();
};

// Zoomed out without animation, the content that was in view at the larger
// scale is no longer there: the offset comes into the smaller range.
TEST(ScrollViewZoom, AZoomWithoutAnimationBringsTheOffsetIntoRange) {
  LargePageZoom zoom;
  auto& scroll = zoom.scroll;
  scroll->setZoomScale(2);
  scroll->setContentOffset(scroll->maximumContentOffset());
  ASSERT_EQ(scroll->contentOffset(), CGPointMake(960, 1440));
  scroll->setZoomScale(1);
  EXPECT_EQ(scroll->contentOffset(), CGPointMake(320, 480));
  scroll->setZoomScale(0.5);
  EXPECT_EQ(scroll->contentOffset(), CGPointZero);
}

TEST(ScrollViewZoom, ARectangleTooSmallForTheMaximumIsCentredAsFarAsTheContentReaches) {
  LargePageZoom zoom;
  auto& scroll = zoom.scroll;
  struct Case {
    CGPoint point;
    CGPoint offset;
  };
  // At scale 2 the content is 1280 x 1920, so offsets run to 960 x 1440; the
  // 1 x 1 rectangle at (320, 480) has its centre at (641, 961) when zoomed.
  for (const Case& c : {Case{{320, 480}, {481, 721}}, Case{{10, 10}, {0, 0}}, Case{{630, 950}, {960, 1440}}}) {
    scroll->setZoomScale(0.5);
    scroll->zoomToRect(CGRectMake(c.point.x, c.point.y, 1, 1), false);
    EXPECT_EQ(scroll->zoomScale(), 2);
    EXPECT_EQ(scroll->contentOffset(), c.offset) << c.point.x;
  }
}

}  // namespace

// A finger dragging the content through the window: while it is down and
// moving, the main loop tracks, so what waits for the default mode alone
// (a low-priority download, say) pauses until the finger is lifted, and
// what runs in the common modes goes on.
TEST(ScrollViewInWindow, DragThroughTheWindowTracksUntilTheFingerIsLifted) {
  WindowDrag drag;
  auto loop = NSRunLoop::mainRunLoop();
  drag.beginDrag();
  ASSERT_TRUE(drag.scrollView->isDragging());
  bool defaultFired = false, commonFired = false;
  NSRunLoopMode modeSeen;
  auto defaultTimer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer*) { defaultFired = true; });
  auto commonTimer = NSTimer::timerWithTimeInterval(0, false, [&](NSTimer*) {
    commonFired = true;
    modeSeen = loop->currentMode();
  });
  loop->addTimer(commonTimer, NSRunLoopCommonModes);
  EXPECT_TRUE(runMainLoopUntil([&] { return commonFired; }));
  runMainLoopFor(0.1);
  EXPECT_EQ(modeSeen, UITrackingRunLoopMode);
  EXPECT_FALSE(defaultFired) << "default-mode work waits while the finger drags";

  drag.endDrag();
  EXPECT_TRUE(runMainLoopUntil([&] { return defaultFired; }));
  EXPECT_EQ(loop->currentMode(), "") << "the loop is not running here";
}

TEST(ScrollViewInWindow, ScrollViewGoneMidDragLeavesTheLoopNotTracking) {
  std::weak_ptr<UIScrollView> gone;
  {
    WindowDrag drag;
    drag.beginDrag();
    ASSERT_TRUE(drag.scrollView->isDragging());
    gone = drag.scrollView;
    // The window goes with the finger still down, and the scroll view with it.
  }
  ASSERT_TRUE(gone.expired());
  bool defaultFired = false;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer*) { defaultFired = true; });
  EXPECT_TRUE(runMainLoopUntil([&] { return defaultFired; }));
}

namespace {

// Content that passes its touches on to the scroll view under it, as a
// row's does, and takes a touch that ends on it for a tap.
class TapCountingView : public UIView {
 public:
  using UIView::UIView;
  int taps = 0;
  int cancels = 0;
  void touchesEnded(const UITouchSet& t, UIEvent* e) override {
    ++taps;
    UIView::touchesEnded(t, e);
  }
  void touchesCancelled(const UITouchSet& t, UIEvent* e) override {
    ++cancels;
    UIView::touchesCancelled(t, e);
  }
};

}  // namespace

// A finger wobbling a little during a tap taps the content under it; one
// that goes beyond the drag's start drags, takes the touch from the
// content, and moves the content by all of its way from where it went down.
TEST(ScrollViewInWindow, AFingerWobblingLessThanADragsStartStillTaps) {
  constexpr CGFloat d = UIScrollView::kDragStartDistance;
  struct Case {
    const char* name;
    std::vector<CGVector> moves;  // from where the finger went down
    bool drags;
  };
  const Case cases[] = {
      {"a point sideways", {{1, 0}}, false},
      {"two points about", {{2, 0}, {-1, 2}, {0, -2}}, false},
      {"as far as the start, not beyond", {{0.6 * d, -0.8 * d}}, false},
      {"just beyond", {{0, -(d + 1)}}, true},
      {"far up, in steps", {{0, -4}, {0, -(d + 2)}, {0, -40}}, true},
      {"beyond, then back near the start", {{0, -(d + 5)}, {0, -3}}, true},
  };
  for (const auto& c : cases) {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    scroll->setContentSize(CGSizeMake(320, 2000));
    scroll->setContentOffset(CGPointMake(0, 100));
    window->addSubview(scroll);
    auto content = std::make_shared<TapCountingView>(CGRectMake(0, 200, 320, 200));
    scroll->addSubview(content);

    const CGPoint down = CGPointMake(160, 200);
    window->touchDown(down);
    bool beyond = false;
    CGPoint finger = down;
    for (const auto& move : c.moves) {
      finger = CGPointMake(down.x + move.dx, down.y + move.dy);
      window->touchMove(finger);
      beyond = beyond || std::hypot(move.dx, move.dy) > d;
      // Once it drags, the content has followed the finger all the way.
      EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, beyond ? 100 - move.dy : 100)) << c.name;
      EXPECT_EQ(scroll->isDragging(), beyond) << c.name;
    }
    window->touchUp(finger);
    scroll->finishScrolling();
    EXPECT_EQ(content->taps, c.drags ? 0 : 1) << c.name;
    EXPECT_EQ(content->cancels, c.drags ? 1 : 0) << c.name;
    EXPECT_EQ(scroll->contentOffset(), CGPointMake(0, c.drags ? 100 - c.moves.back().dy : 100)) << c.name;
  }
}

namespace {

// A scroll view inside a paging one of three pages, as a zooming page sits
// in a gallery, in a window.
struct PageInGallery {
  explicit PageInGallery(CGSize innerContent) {
    window->makeKeyAndVisible();
    outer->setPagingEnabled(true);
    outer->setContentSize(CGSizeMake(960, 480));
    window->addSubview(outer);
    inner->setContentSize(innerContent);
    inner->setBounces(false);
    outer->addSubview(inner);
  }
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIScrollView> outer = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<UIScrollView> inner = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
};

// The finger's first move as far as a drag's start decides whose drag it is.
TEST(NestedScrollViews, TheInnerKeepsDragsItCanFollowAndPassesTheRestOut) {
  struct Case {
    const char* name;
    CGSize innerContent;
    CGPoint to;
    CGPoint innerOffset;
    CGFloat outerOffset;
  };
  const Case cases[] = {
      {"inner fits: a sideways swipe turns the page", {300, 400}, {60, 200}, {0, 0}, 320},
      {"inner wider: it pans itself", {900, 400}, {60, 200}, {0, 0}, 0},
      {"inner wider, vertical move it cannot follow: passed out", {900, 400}, {260, 100}, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    PageInGallery gallery(c.innerContent);
    auto& [window, outer, inner] = gallery;
    window->drag(CGPointMake(260, 200), c.to, 8);
    outer->finishScrolling();
    inner->finishScrolling();
    EXPECT_EQ(outer->contentOffset(), CGPointMake(c.outerOffset, 0)) << c.name;
    if (c.innerContent.width > 320 && c.to.x != 260) {
      EXPECT_EQ(inner->contentOffset(), CGPointMake(200, 0)) << c.name;
    } else {
      EXPECT_EQ(inner->contentOffset(), c.innerOffset) << c.name;
    }
  }
}

// A zoomed page at its edge in the swipe's direction has nothing more to
// show that way: the swipe turns the page. Away from that edge it pans.
TEST(NestedScrollViews, AtItsEdgeTheInnerPassesTheSwipeOut) {
  struct Case {
    const char* name;
    CGFloat innerStart;
    CGPoint to;
    CGFloat innerEnd, outerEnd;
  };
  const Case cases[] = {
      {"at the right edge, a swipe left turns the page", 580, {60, 200}, 580, 320},
      {"at the right edge, a swipe right pans back", 580, {460, 200}, 380, 0},
      {"in the middle, a swipe left pans", 300, {60, 200}, 500, 0},
  };
  for (const auto& c : cases) {
    PageInGallery gallery(CGSizeMake(900, 480));
    auto& [window, outer, inner] = gallery;
    inner->setContentOffset(CGPointMake(c.innerStart, 0));
    window->drag(CGPointMake(260, 200), c.to, 8);
    outer->finishScrolling();
    inner->finishScrolling();
    EXPECT_EQ(inner->contentOffset(), CGPointMake(c.innerEnd, 0)) << c.name;
    EXPECT_EQ(outer->contentOffset(), CGPointMake(c.outerEnd, 0)) << c.name;
  }
}

// A finger that wobbles across the inner one's fixed direction before it
// pans has not yet shown whose drag it is.
TEST(NestedScrollViews, AWobbleBeforeTheDragDecidesNothing) {
  PageInGallery gallery(CGSizeMake(900, 480));
  auto& [window, outer, inner] = gallery;
  window->touchDown(CGPointMake(260, 200));
  window->touchMove(CGPointMake(260, 203));  // down a little: the inner cannot follow that way
  window->touchMove(CGPointMake(258, 201));
  for (CGFloat x = 235; x >= 60; x -= 25) window->touchMove(CGPointMake(x, 201));
  window->touchUp(CGPointMake(60, 201));
  outer->finishScrolling();
  inner->finishScrolling();
  EXPECT_EQ(inner->contentOffset(), CGPointMake(200, 0));
  EXPECT_EQ(outer->contentOffset(), CGPointZero);
}

}  // namespace
