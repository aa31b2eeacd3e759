// Fingers on the browser's pages through the window, as a person's arrive:
// a pinch keeps the picture under the fingers, and neither a pinch, a pan
// nor a swipe is taken for a tap that toggles the controls.
#include <functional>
#include <string>

#include "photobrowser/PVZoomingScrollView.h"
#include "platform/ui/UITouch.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/ui/DisplayEvents.h"
#include "tests/support/ui/MainScreen.h"

namespace {

class BrowserGesturesTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    setMainScreenScale(1);
    showWithDataSource(3);
    page = browser->pageDisplayedAtIndex(0);
    ASSERT_TRUE(page);
  }

  // Fingers 1 and 2 side by side about the centre, spreading from `from`
  // to `to` points apart in `steps` moves; after each move `check` runs.
  void pinch(CGPoint centre, CGFloat from, CGFloat to, int steps, const std::function<void()>& check) {
    auto place = [&](CGFloat spread, bool down) {
      for (int finger : {1, 2}) {
        const CGPoint point{centre.x + (finger == 1 ? -spread : spread) / 2, centre.y};
        if (down) window->touchDown(point, finger);
        else window->touchMove(point, finger);
      }
    };
    place(from, true);
    for (int step = 1; step <= steps; ++step) {
      place(from + (to - from) * step / steps, false);
      check();
    }
  }
  void lift(int finger) { window->touchUp(window->activeTouch(finger)->locationInView(nullptr), finger); }

  // Runs the main loop past the delay of a single tap's toggle, with the
  // controls' own fading timer held.
  void waitPastATapsToggle() {
    browser->cancelControlHiding();
    runMainLoopFor(0.6);
  }

  std::shared_ptr<PVZoomingScrollView> page;
};

// The gallery's pictures are shorter than the page, which centres them:
// the picture's point between the fingers stays under them at every step
// of the pinch, and after the lift.
TEST_F(BrowserGesturesTest, APinchOnACentredPictureKeepsThePointBetweenTheFingersUnderThem) {
  auto picture = page->photoImageView();
  const CGPoint middle = page->convertPointToView(CGPointMake(160, 240), nullptr);
  ASSERT_GT(picture->frame().origin.y, 0) << "the picture sits centred, below the page's top";
  const CGPoint anchor = picture->convertPointFromView(middle, nullptr);
  const CGFloat startScale = page->zoomScale();
  int step = 0;
  pinch(middle, 60, 90, 8, [&] {
    ++step;
    window->layoutIfNeeded();
    const CGPoint underFingers = picture->convertPointToView(anchor, nullptr);
    EXPECT_NEAR(underFingers.x, middle.x, 1) << "step " << step;
    EXPECT_NEAR(underFingers.y, middle.y, 1) << "step " << step;
    if (step == 4) saveScreenshot("browser-mid-pinch");
  });
  EXPECT_NEAR(page->zoomScale(), startScale * 1.5, 1e-9);
  lift(1);
  lift(2);
  page->finishScrolling();
  window->layoutIfNeeded();
  const CGPoint afterLift = picture->convertPointToView(anchor, nullptr);
  EXPECT_NEAR(afterLift.x, middle.x, 1);
  EXPECT_NEAR(afterLift.y, middle.y, 1) << "the picture does not slide back after the lift";
  saveScreenshot("browser-after-pinch");
}

TEST_F(BrowserGesturesTest, APinchLeavesTheControlsAsTheyWere) {
  ASSERT_FALSE(browser->areControlsHidden());
  pinch(CGPointMake(160, 240), 60, 90, 8, [] {});
  for (int finger : {1, 2}) {
    lift(finger);
    page->finishScrolling();
    waitPastATapsToggle();
    EXPECT_FALSE(browser->areControlsHidden()) << "finger " << finger << " of the pinch toggled the controls";
  }
}

TEST_F(BrowserGesturesTest, PanningAZoomedPictureLeavesTheControlsAsTheyWere) {
  page->setZoomScale(page->maximumZoomScale());
  settle();
  ASSERT_FALSE(browser->areControlsHidden());
  const CGPoint before = page->contentOffset();
  window->drag(CGPointMake(200, 240), CGPointMake(140, 250));
  EXPECT_NE(page->contentOffset(), before) << "the finger panned the picture";
  EXPECT_EQ(browser->pagingScrollView()->contentOffset().x, 0);
  waitPastATapsToggle();
  EXPECT_FALSE(browser->areControlsHidden());
}

// A swipe hides the controls as the paging view starts to move; they stay
// hidden once the finger is lifted.
TEST_F(BrowserGesturesTest, ASwipeLeavesTheControlsAsTheDragLeftThem) {
  window->drag(CGPointMake(250, 240), CGPointMake(60, 240));
  EXPECT_TRUE(browser->areControlsHidden());
  browser->pagingScrollView()->finishScrolling();
  settle();
  EXPECT_EQ(browser->currentPageIndex(), 1u);
  waitPastATapsToggle();
  EXPECT_TRUE(browser->areControlsHidden()) << "the swipe's lift was no tap";
}

// Through the display's own events: quick Ctrl+wheel steps at one place
// only zoom out; none of them is taken for a double tap that zooms back in
// and brings the hidden controls back.
TEST_F(BrowserGesturesTest, QuickCtrlWheelStepsOnlyZoom) {
  if (!window->showOnDisplay()) GTEST_SKIP() << "no display";
  DisplayEvents display;
  ASSERT_TRUE(display.findShownArea(5));
  page->setZoomScale(page->maximumZoomScale());
  browser->setControlsHidden(true, false, false);
  settle();
  const CGFloat start = page->zoomScale();
  for (int step = 0; step < 3; ++step) {
    display.wheel(CGPointMake(160, 240), GDK_SCROLL_DOWN, GDK_CONTROL_MASK);
    page->finishScrolling();
  }
  EXPECT_NEAR(page->zoomScale(), start / (1.25 * 1.25 * 1.25), 1e-6);
  waitPastATapsToggle();
  page->finishScrolling();
  EXPECT_NEAR(page->zoomScale(), start / (1.25 * 1.25 * 1.25), 1e-6) << "no double tap zoomed back in";
  EXPECT_TRUE(browser->areControlsHidden());
}

// The gallery's 640 x 480 pictures at scale 0.75 are wider than the page
// and lower: black bands above and below the picture catch taps too,
// wherever the picture has been panned.
TEST_F(BrowserGesturesTest, AfterAPanATapOnTheBandTogglesTheControlsAndADoubleTapZooms) {
  page->setZoomScale(0.75);
  browser->setControlsHidden(true, false, false);
  settle();
  window->drag(CGPointMake(200, 240), CGPointMake(120, 240));
  page->finishScrolling();
  settle();
  ASSERT_EQ(page->contentOffset(), CGPointMake(80, 0));
  const CGPoint band = CGPointMake(300, 30);
  const CGRect picture = page->photoImageView()->convertRectToView(page->photoImageView()->bounds(), nullptr);
  ASSERT_GT(picture.origin.y, band.y) << "above the picture";
  saveScreenshot("browser-panned-band");

  window->tap(band);
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->areControlsHidden(); }, 2)) << "the tap toggled the controls";
  runMainLoopFor(0.4);  // not a second tap of the first
  browser->setControlsHidden(true, false, false);  // the bar now over the band goes
  window->tap(band);
  window->tap(band);
  ASSERT_TRUE(runMainLoopUntil([&] { return page->zoomScale() == page->maximumZoomScale(); }, 3))
      << "the double tap zoomed in";
}

// At the right edge of a zoomed picture there is nothing more to pan to:
// a swipe on turns the page.
TEST_F(BrowserGesturesTest, ASwipeAtAZoomedPicturesEdgeTurnsThePage) {
  page->setZoomScale(page->maximumZoomScale());
  page->setContentOffset(page->maximumContentOffset());
  settle();
  window->drag(CGPointMake(250, 240), CGPointMake(60, 240));
  browser->pagingScrollView()->finishScrolling();
  settle();
  EXPECT_EQ(browser->currentPageIndex(), 1u);
  EXPECT_EQ(page->zoomScale(), page->maximumZoomScale()) << "the picture left as it was";
}

// Taps still toggle, and a double tap still zooms: only drags and pinches
// stopped being taps.
TEST_F(BrowserGesturesTest, ATapStillTogglesTheControls) {
  window->tap(CGPointMake(160, 240));
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->areControlsHidden(); }, 2));
}

}  // namespace
