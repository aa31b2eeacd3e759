// Two fingers on a zooming scroll view, through the window's touches as a
// person's fingers arrive, and zooming that animates.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// The scale as "%f" writes it in the "C" locale, cut to four characters: the
// desktop's locale (a decimal comma) must not change the recorded event.
std::string scaleText(CGFloat scale) {
  char text[64];
  const auto written = std::to_chars(text, text + sizeof text, scale, std::chars_format::fixed, 6);
  // Cuts rather than rounds: 2 is written "2.000000" and becomes "2.00", while 2.999 would become
  // "2.99".
  return std::string(text, written.ptr).substr(0, 4);
}

// Supplies the view to zoom and keeps what the scroll view reports: beginnings and ends as text in
// events, every scale on the way in scales.
class PinchRecorder : public UIScrollViewDelegate {
 public:
  UIViewPtr viewForZoomingInScrollView(UIScrollView*) override { return page; }
  void scrollViewWillBeginZooming(UIScrollView* scrollView, UIView* view) override {
    // A wrong view gets a text of its own, so a comparison of the events fails on it.
    events.push_back(view == page.get() ? "willBeginZooming" : "willBeginZooming with another view");
  }
  void scrollViewDidZoom(UIScrollView* scrollView) override { scales.push_back(scrollView->zoomScale()); }
  void scrollViewDidEndZooming(UIScrollView*, UIView*, CGFloat scale) override {
    events.push_back("didEndZooming " + scaleText(scale));
  }
  UIViewPtr page = std::make_shared<UIView>(CGRectMake(0, 0, 320, 240));
  std::vector<std::string> events;
  std::vector<CGFloat> scales;
};

// A gallery's layout: a zooming page inside a paging scroll view.
class ScrollViewPinch : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    paging = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    paging->setPagingEnabled(true);
    paging->setContentSize(CGSizeMake(960, 480));
    window->addSubview(paging);
    page = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    recorder = std::make_shared<PinchRecorder>();
    // The scroll view asks its delegate which view to zoom, so without this one a pinch has
    // nothing to scale.
    page->setDelegate(recorder);
    page->addSubview(recorder->page);
    page->setContentSize(recorder->page->bounds().size);
    page->setMinimumZoomScale(1);
    page->setMaximumZoomScale(3);
    paging->addSubview(page);
  }

  // Fingers 1 and 2 side by side about (160, 200), `from` apart, spreading
  // or closing to `to` apart; lifted unless asked not to.
  void pinch(CGFloat from, CGFloat to, bool lift = true) {
    // Puts both fingers level at y 200, half the spread to each side of x 160: a spread of 100
    // gives x 110 and 210.
    auto place = [&](CGFloat spread, bool down) {
      for (int finger : {1, 2}) {
        const CGPoint point{160 + (finger == 1 ? -spread : spread) / 2, 200};
        if (down) window->touchDown(point, finger);
        else window->touchMove(point, finger);
      }
    };
    place(from, true);
    // Eight even steps, the last exactly at the end distance: from 100 to 200 they go 112.5, 125
    // and so on up to 200.
    for (int step = 1; step <= 8; ++step) place(from + (to - from) * step / 8, false);
    if (!lift) return;
    // Each finger lifts where it last was, so lifting adds no movement of its own.
    for (int finger : {1, 2}) window->touchUp(window->activeTouch(finger)->locationInView(nullptr), finger);
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIScrollView> paging, page;
  std::shared_ptr<PinchRecorder> recorder;
};

TEST_F(ScrollViewPinch, TwoFingersSpreadingZoomAboutThePointBetweenThem) {
  pinch(100, 200, false);
  EXPECT_TRUE(page->isZooming());
  // The scale follows the ratio of the distances: 200 / 100 = 2.
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  EXPECT_EQ(recorder->page->frame().size, CGSizeMake(640, 480));
  // The content point between the fingers, (160, 200), stays under them.
  EXPECT_EQ(page->contentOffset(), CGPointMake(160, 200));
  EXPECT_GT(recorder->scales.size(), 4u) << "the scale follows every move";
  EXPECT_EQ(paging->contentOffset(), CGPointZero) << "a pinch turns no page";

  // The places where a spread of 200 left the fingers, 160 - 100 and 160 + 100.
  window->touchUp(CGPointMake(60, 200), 1);
  window->touchUp(CGPointMake(260, 200), 2);
  EXPECT_FALSE(page->isZooming());
  page->finishScrolling();
  paging->finishScrolling();
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  // At scale 2 the content is 640 x 480 in a 320 x 480 view, so offsets run from 0 to 320 across
  // and only 0 down: x stays at 160 and y comes back from 200.
  EXPECT_EQ(page->contentOffset(), CGPointMake(160, 0)) << "back within the content's range";
  EXPECT_EQ(paging->contentOffset(), CGPointZero);
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"willBeginZooming", "didEndZooming 2.00"}));
}

// Beyond its limits the scale gives a little under the fingers, then
// bounces back to the limit once they lift.
TEST_F(ScrollViewPinch, BeyondTheLimitsTheScaleBouncesBack) {
  struct Case {
    const char* name;
    CGFloat from, to;
    CGFloat limit;
  };
  // By distance alone the first pinch would reach 500 / 100 = 5 and the second 60 / 200 = 0.3,
  // both outside the range of 1 to 3.
  for (const Case& c : {Case{"spread past the maximum", 100, 500, 3}, Case{"closed past the minimum", 200, 60, 1}}) {
    SCOPED_TRACE(c.name);
    // Both cases share one scroll view, and the first leaves it at scale 3, so each starts again
    // from 1 with no events.
    page->setZoomScale(1);
    recorder->events.clear();
    pinch(c.from, c.to, false);
    const CGFloat underFingers = page->zoomScale();
    EXPECT_NE(underFingers, c.limit);
    // One check for both directions: above the limit when that is the maximum, 3, and not above it
    // when it is the minimum, 1.
    EXPECT_EQ(underFingers > c.limit, c.limit == 3);
    for (int finger : {1, 2}) window->touchUp(window->activeTouch(finger)->locationInView(nullptr), finger);
    EXPECT_TRUE(page->isZoomBouncing());
    // The scale returns over time, so the main loop has to run before the limit and the closing
    // event can be checked.
    ASSERT_TRUE(runMainLoopUntil([&] { return !page->isZoomBouncing(); }, 3));
    EXPECT_DOUBLE_EQ(page->zoomScale(), c.limit);
    EXPECT_EQ(recorder->events.back(), "didEndZooming " + scaleText(c.limit));
    page->finishScrolling();
    EXPECT_GE(page->contentOffset().x, 0);
    EXPECT_LE(page->contentOffset().x, page->maximumContentOffset().x);
  }
}

TEST_F(ScrollViewPinch, WithoutAZoomingViewASecondFingerIsIgnored) {
  page->setDelegate(nullptr);
  // Content wider than the view gives the first finger something to pan, up to 900 - 320 = 580.
  page->setContentSize(CGSizeMake(900, 480));
  window->touchDown(CGPointMake(200, 200), 1);
  window->touchDown(CGPointMake(100, 200), 2);
  window->touchMove(CGPointMake(150, 200), 1);
  EXPECT_FALSE(page->isZooming());
  EXPECT_EQ(page->zoomScale(), 1);
  // Finger 1 went from 200 to 150, which moves the content by 50; finger 2 coming down in between
  // changes nothing.
  EXPECT_EQ(page->contentOffset(), CGPointMake(50, 0)) << "the first finger still drags";
  window->touchUp(CGPointMake(100, 200), 2);
  window->touchUp(CGPointMake(150, 200), 1);
  page->finishScrolling();
  EXPECT_EQ(page->contentOffset(), CGPointMake(50, 0));
}

TEST_F(ScrollViewPinch, AnimatedZoomingPassesThroughTheScalesOnTheWay) {
  page->setZoomScale(3, true);
  EXPECT_EQ(page->zoomScale(), 1) << "nothing jumps at once";
  ASSERT_TRUE(runMainLoopUntil([&] { return page->zoomScale() == 3; }, 3));
  const auto between = std::count_if(recorder->scales.begin(), recorder->scales.end(),
                                     [](CGFloat scale) { return scale > 1 && scale < 3; });
  // Scales strictly between 1 and 3 show that the zoom was not a single jump to its end.
  EXPECT_GT(between, 3);
  EXPECT_TRUE(std::is_sorted(recorder->scales.begin(), recorder->scales.end()));
  // A zoom asked for in code reports its end but no beginning, unlike a pinch.
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"didEndZooming 3.00"}));

  // An animated zoom to a rectangle ends where the unanimated one would.
  page->zoomToRect(CGRectMake(300, 220, 10, 10), true);
  page->finishScrolling();
  EXPECT_DOUBLE_EQ(page->zoomScale(), 3);
  // The small rectangle would need more than the maximum, so the scale stays 3 and the content 960
  // x 720. Its centre (305, 225) lies at (915, 675) when zoomed; centring that asks for (755,
  // 435), which is held to the largest offset, (640, 240).
  EXPECT_EQ(page->contentOffset(), CGPointMake(640, 240));
}

}  // namespace
