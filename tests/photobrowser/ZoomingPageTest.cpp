/*
 * Checks how a zooming page fits, centres, zooms and reuses its picture, and how taps on it drive
 * the browser's controls. Geometry tests build a page of a chosen size, lay it out and read its
 * scales and frames directly. Tap tests go through the window to the page the browser shows and
 * run the main loop, since both the toggle and the zoom take effect over time. The main screen's
 * scale is shared state that sets the largest zoom, so tests that depend on it set it first.
 */
#include <algorithm>
#include <chrono>

#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "tests/photobrowser/BrowserTestSupport.h"
#include "tests/support/ui/MainScreen.h"

namespace {

class ZoomingPageTest : public BrowserTest {
 protected:
  // A page of the size showing a loaded picture of the size.
  std::shared_ptr<PVZoomingScrollView> pageShowing(CGSize page, CGSize image) {
    // The browser is made once per test and then shared, so a loop over cases can call this again
    // and again.
    if (!browser) showWithDataSource(1);
    auto made = PVZoomingScrollView::initWithPhotoBrowser(browser);
    made->setFrame(CGRectMake(0, 0, page.width, page.height));
    auto photo = std::make_shared<FixturePhoto>(picture(image.width, image.height));
    // Loading before the page gets the photo means the picture is there from the start; the
    // spinner test below covers a photo that is not loaded.
    photo->preload();
    made->setPhoto(photo);
    made->layoutIfNeeded();
    return made;
  }

  // Taps the middle of the browser's current page through the window.
  void tapPage(int times) {
    for (int i = 0; i < times; ++i) window->tap(CGPointMake(160, 240));
  }
};

TEST_F(ZoomingPageTest, APictureFitsThePageWithoutBeingEnlargedAndSitsCentred) {
  struct Case {
    CGSize image;
    CGFloat minimum;
    CGRect frame;
  };
  // The fit is the smaller of the two side ratios, capped at 1. For 640 by 480 that is 300/640 =
  // 0.46875, giving 300 by 225 with y (460 - 225) / 2 = 117.5 cut to 117. The 100 by 100 picture
  // could grow three times but stays at 1. For 300 by 920 the height decides: 460/920 = 0.5.
  const Case cases[] = {
      {{640, 480}, 0.46875, {0, 117, 300, 225}},
      {{100, 100}, 1, {100, 180, 100, 100}},
      {{300, 920}, 0.5, {75, 0, 150, 460}},
  };
  for (const auto& c : cases) {
    auto page = pageShowing({300, 460}, c.image);
    EXPECT_EQ(page->minimumZoomScale(), c.minimum) << c.image.width;
    EXPECT_EQ(page->zoomScale(), c.minimum) << c.image.width;
    EXPECT_EQ(page->photoImageView()->frame(), c.frame) << c.image.width;
    EXPECT_FALSE(page->photoImageView()->isHidden());
    EXPECT_FALSE(page->spinner()->isAnimating());
  }
}

TEST_F(ZoomingPageTest, TheMaximumIsTwoDevicePixelsPerPicturePixel) {
  struct Case {
    CGFloat screenScale, maximum;
  };
  // The maximum is 2 divided by the screen scale: 1 on a screen of scale 2, and 2 on a screen of
  // scale 1.
  for (const Case& c : {Case{2, 1}, Case{1, 2}}) {
    setMainScreenScale(c.screenScale);
    auto page = pageShowing({300, 460}, {640, 480});
    EXPECT_EQ(page->maximumZoomScale(), c.maximum) << c.screenScale;
  }
  // The scale outlives this test's page, so it goes back to 1 for whatever runs next.
  setMainScreenScale(1);
}

// A page zoomed in and panned to the picture's far corner, given new bounds
// (a rotation): the picture fits again and shows whole, centred.
TEST_F(ZoomingPageTest, NewBoundsWhileZoomedShowTheWholePictureAgain) {
  setMainScreenScale(1);
  auto page = pageShowing({300, 460}, {640, 480});
  // At scale 2 the content is 1280 by 960, larger than the page both ways, so the far corner has
  // an offset that would show if it were left over.
  page->setZoomScale(2);
  page->setContentOffset(page->maximumContentOffset());
  page->setFrame(CGRectMake(0, 0, 460, 300));
  // The order matters: the scales are worked out from the new bounds, and the layout then centres
  // the picture at the new scale.
  page->setMaxMinZoomScalesForCurrentBounds();
  page->layoutIfNeeded();
  // The smaller ratio is now 300/480 = 0.625 (460/640 is about 0.72). The picture becomes 400 by
  // 300 and x is (460 - 400) / 2 = 30.
  EXPECT_EQ(page->zoomScale(), 0.625);
  EXPECT_EQ(page->contentOffset(), CGPointZero);
  EXPECT_EQ(page->photoImageView()->frame(), CGRectMake(30, 0, 400, 300));
}

TEST_F(ZoomingPageTest, DoubleTapsZoomInAroundThePointAndBackOutAtTheMaximum) {
  setMainScreenScale(1);
  auto page = pageShowing({300, 460}, {640, 480});
  // The point is in the picture's own coordinates, not the page's. At scale 2 it lies at 640,480
  // in the content, and finishScrolling ends the animation so that the final values can be read.
  page->handleDoubleTap(CGPointMake(320, 240));
  page->finishScrolling();
  EXPECT_EQ(page->zoomScale(), 2);
  EXPECT_EQ(page->contentSize(), CGSizeMake(1280, 960));
  // The point (the middle of the picture) comes to the middle of the page.
  const CGPoint offset = page->contentOffset();
  // Half the page is 150 by 230, so these sums are the content point in the middle of the page.
  // The tolerance of 1 around 641,481 admits 640,480.
  EXPECT_NEAR(offset.x + 150, 641, 1);
  EXPECT_NEAR(offset.y + 230, 481, 1);
  page->layoutIfNeeded();
  // The enlarged picture overfills the page both ways, so no centring margin is left.
  EXPECT_EQ(page->photoImageView()->frame().origin, CGPointMake(0, 0));

  page->handleDoubleTap(CGPointMake(10, 10));
  EXPECT_EQ(page->zoomScale(), 2) << "the zoom animates rather than jumps";
  // Catching a scale strictly between 2 and the minimum proves there are steps on the way out; a
  // jump would fail the check after this one.
  ASSERT_TRUE(runMainLoopUntil([&] { return page->zoomScale() < 2; }, 2));
  EXPECT_GT(page->zoomScale(), 0.46875);
  page->finishScrolling();
  EXPECT_EQ(page->zoomScale(), 0.46875);
  page->layoutIfNeeded();
  EXPECT_EQ(page->photoImageView()->frame(), CGRectMake(0, 117, 300, 225));
}

TEST_F(ZoomingPageTest, APageWithoutAPictureSpinsUntilTheLoadEnds) {
  showWithDataSource(1);
  auto page = PVZoomingScrollView::initWithPhotoBrowser(browser);
  page->setFrame(CGRectMake(0, 0, 300, 460));
  auto photo = std::make_shared<FixturePhoto>(picture(40, 40));
  // The load is asked for once but never delivers, which keeps the page waiting with its picture
  // hidden.
  photo->loads = false;
  page->setPhoto(photo);
  EXPECT_EQ(photo->loadCount, 1);
  EXPECT_TRUE(page->spinner()->isAnimating());
  EXPECT_TRUE(page->photoImageView()->isHidden());
  page->layoutIfNeeded();
  EXPECT_EQ(page->spinner()->center(), CGPointMake(150, 230));
  page->displayImageFailure();
  EXPECT_FALSE(page->spinner()->isAnimating());

  // Reused for nothing, it drops its photo and caption.
  page->setCaptionView(std::make_shared<PVCaptionView>(photo));
  page->prepareForReuse();
  EXPECT_EQ(page->photo(), nullptr);
  EXPECT_EQ(page->captionView(), nullptr);
}

TEST_F(ZoomingPageTest, ASingleTapTogglesTheControlsAFifthOfASecondLater) {
  showWithDataSource(2);
  ASSERT_FALSE(browser->areControlsHidden());
  // Taken before the tap, so the measured time can't come out shorter than the real delay.
  const auto firstTap = std::chrono::steady_clock::now();
  const auto secondsSinceTheFirstTap = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - firstTap).count();
  };
  tapPage(1);
  EXPECT_FALSE(browser->areControlsHidden()) << "not at once";
  // Ten seconds is only a limit for slow machines; the lower bound of 0.2 is what the test is
  // about.
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->areControlsHidden(); }, 10));
  EXPECT_GE(secondsSinceTheFirstTap(), 0.2);
  // Far enough from the first tap not to make a double tap with it.
  runMainLoopFor(std::max(0.0, 0.4 - secondsSinceTheFirstTap()));
  tapPage(1);
  EXPECT_TRUE(browser->areControlsHidden()) << "not at once";
  EXPECT_TRUE(runMainLoopUntil([&] { return !browser->areControlsHidden(); }, 10));
}

TEST_F(ZoomingPageTest, ADoubleTapCancelsTheFirstTapsToggleAndZooms) {
  setMainScreenScale(1);
  showWithDataSource(2);
  settle();
  auto page = browser->pageDisplayedAtIndex(0);
  // Without a picture there would be nothing to zoom, and the checks below would say nothing about
  // the taps.
  ASSERT_NE(page->photoImageView()->image(), nullptr);
  tapPage(2);
  EXPECT_LT(page->zoomScale(), page->maximumZoomScale()) << "zooming in, not there at once";
  // The third tap of a triple does nothing more, and leaves the zoom under
  // way alone: zoomed in, controls as they were.
  tapPage(1);
  ASSERT_TRUE(runMainLoopUntil([&] { return page->zoomScale() == page->maximumZoomScale(); }, 3));
  // Longer than the 0.2 second toggle delay, so a toggle still pending from one of the taps would
  // have shown by the next check.
  runMainLoopFor(0.3);
  EXPECT_FALSE(browser->areControlsHidden());
}

}  // namespace
