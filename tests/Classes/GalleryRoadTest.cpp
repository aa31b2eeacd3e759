// An item's picture gallery against the loopback content and ad servers:
// the detail request, the progress overlay while it runs, the photo
// browser fed by the list screen with the server's pictures, and the
// browser's banner keeping clear of its toolbar. No control of the
// application opens a gallery, so the tests send the list screen's action
// with a control of their own.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "Classes/RuvPVPhotoBrowser.h"
#include "photobrowser/PVPhoto.h"
#include "photobrowser/PVZoomingScrollView.h"
#include "json/JSONCategories.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIActionSheet.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/MainScreen.h"
#include "tests/Classes/ContentRoadFixture.h"
#include "widgets/ZPProgressHUD.h"

namespace {

class GalleryRoad : public ContentRoad {
 protected:
  static constexpr int kTagBase = 1000000;

  // A browser left open would keep its banner, and the ads client's page
  // with it, alive into the next test.
  void TearDown() override {
    if (navigation) navigation->popToRootViewControllerAnimated(false);
    settle();
    ContentRoad::TearDown();
  }

  void launchWithFirstPage(CGFloat screenHeight = 568) {
    launch(screenHeight);
    loadFirstPage();
    ASSERT_EQ(menu->dataSourceArr()->count(), 20u);
  }
  // Sends the list screen's gallery action from a control with that tag.
  void sendViewAction(int tag) {
    auto control = UIButton::buttonWithType(UIButtonTypeCustom);
    control->setTag(tag);
    menu->viewAction(control);
  }
  std::shared_ptr<RuvPVPhotoBrowser> shownBrowser() {
    return std::dynamic_pointer_cast<RuvPVPhotoBrowser>(navigation->topViewController());
  }
  // Waits until the overlay went away after the detail request.
  void waitForDetailRequest(std::size_t requestsBefore) {
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return contentServer.requestsTo(ContentServer::kDetailPath).size() > requestsBefore; },
        kRequestTimeout));
    ASSERT_TRUE(runMainLoopUntil([&] { return menu->HUD()->alpha() == 0; }, kRequestTimeout));
    settle();
  }
  std::shared_ptr<RuvPVPhotoBrowser> openGallery(int item) {
    const std::size_t before = detailRequests();
    sendViewAction(kTagBase + item);
    waitForDetailRequest(before);
    auto browser = shownBrowser();
    if (!browser) return nullptr;
    if (!waitUntilTheFirstPageShowsItsPicture(*browser)) return nullptr;
    settle();
    return browser;
  }
  // The photo holds the downloaded picture before its decoded copy and its
  // loading-ended notification come, on a later turn of the loop (much
  // later on a busy machine); the page shows the picture only then.
  bool waitUntilTheFirstPageShowsItsPicture(const PVPhotoBrowser& browser) {
    return runMainLoopUntil([&] {
      auto page = browser.pageDisplayedAtIndex(0);
      return page && page->photoImageView()->image() != nullptr;
    }, kRequestTimeout);
  }
  // The pixels of the window inside the view that differ from its top-left
  // corner's, which shows what lies behind the view's drawing.
  std::size_t inkedPixelsIn(const UIView& view) {
    const RGBABitmap bitmap = window->renderBitmap(1);
    const CGRect rect = view.convertRectToView(view.bounds(), nullptr);
    const int left = std::max(0, int(rect.origin.x)), top = std::max(0, int(rect.origin.y));
    const int right = std::min(bitmap.width(), int(CGRectGetMaxX(rect)));
    const int bottom = std::min(bitmap.height(), int(CGRectGetMaxY(rect)));
    if (left >= right || top >= bottom) return 0;
    const RGBAPixel ground = bitmap.pixelAt(left, top);
    auto apart = [](int a, int b) { return std::abs(a - b) > 60; };
    std::size_t inked = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const RGBAPixel& p = bitmap.pixelAt(x, y);
        if (apart(p.red, ground.red) || apart(p.green, ground.green) || apart(p.blue, ground.blue)) ++inked;
      }
    }
    return inked;
  }
  std::string lastDetailTarget() const { return contentServer.requestsTo(ContentServer::kDetailPath).back().target; }
  std::size_t detailRequests() const { return contentServer.requestsTo(ContentServer::kDetailPath).size(); }
};

TEST_F(GalleryRoad, AControlsTagOpensThatItemsPicturesFromTheServer) {
  launchWithFirstPage();
  contentServer.setScenario("slow:400");
  const std::size_t before = detailRequests();
  log.clear();
  sendViewAction(kTagBase + 3);
  EXPECT_EQ(menu->HUD()->alpha(), 1) << "the overlay shows while the request runs";
  saveScreenshot("gallery-loading");
  waitForDetailRequest(before);

  EXPECT_EQ(lastDetailTarget(), std::string(ContentServer::kDetailPath) + "?listid=" + ContentServer::listID(3));
  EXPECT_TRUE(log.contains("dic="));
  auto browser = shownBrowser();
  ASSERT_TRUE(browser);
  EXPECT_TRUE(browser->wantsFullScreenLayout());
  EXPECT_TRUE(browser->displayActionButton());
  EXPECT_TRUE(browser->actionButton());
  ASSERT_EQ(browser->numberOfPhotos(), static_cast<std::size_t>(ContentServer::kPicturesPerArticle));

  // The photos' addresses are the entries' "url", in order.
  ASSERT_EQ(menu->photoArray()->count(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    auto entry = as<NSDictionary>(menu->photoArray()->objectAtIndex(i));
    auto photo = std::dynamic_pointer_cast<PVPhoto>(browser->photoAtIndex(i));
    ASSERT_TRUE(entry && photo);
    ASSERT_TRUE(photo->photoURL());
    EXPECT_EQ(photo->photoURL()->absoluteString(), as<NSString>(entry->objectForKey("url"))->str());
  }
  // The first picture of that article is the server's 320 x 240 one.
  ASSERT_TRUE(waitUntilTheFirstPageShowsItsPicture(*browser));
  EXPECT_EQ(browser->photoAtIndex(0)->underlyingImage()->size(), CGSizeMake(320, 240));
  settle();
  saveScreenshot("gallery");

  // The arrows come from the application's own resources, and show.
  EXPECT_EQ(browser->title(), "1 of 3");
  for (const auto& arrow : {browser->previousButton(), browser->nextButton()}) {
    ASSERT_TRUE(arrow->image());
    auto shown = browser->toolbar()->viewForItem(arrow.get());
    ASSERT_TRUE(shown);
    EXPECT_GT(inkedPixelsIn(*shown), 20u) << "an arrow is drawn at " << shown->description();
  }
}

TEST_F(GalleryRoad, TheBannerKeepsClearOfTheToolbar) {
  launchWithFirstPage(480);
  const std::size_t before = detailRequests();
  sendViewAction(kTagBase);
  waitForDetailRequest(before);
  auto browser = shownBrowser();
  ASSERT_TRUE(browser);
  // The controls fade on their own five seconds after they show, which on a
  // busy machine can fall between the ad's arrival and a look at the banner.
  // That timer is held here and fired below where the fading is looked at.
  browser->cancelControlHiding();
  auto banner = browser->adBanner();
  ASSERT_TRUE(banner);
  const CGFloat height = browser->view()->frame().size.height;
  EXPECT_EQ(height, 480) << "the browser's view reaches under the status bar";
  EXPECT_EQ(banner->superview(), browser->view().get());
  if (!log.contains("Received ad successfully")) {
    EXPECT_EQ(banner->frame(), CGRectMake(0, height - 50, 320, 50)) << "made at the bottom edge";
  }

  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("Received ad successfully"); }, 60))
      << testing::PrintToString(log.lines());
  settle();
  EXPECT_EQ(banner->frame(), CGRectMake(0, height - 94, 320, 50)) << "above the toolbar";
  saveScreenshot("gallery-with-banner");

  // The controls fade on their own after a while (the timer the browser arms
  // as it shows, fired at once); the page's toggle (what a tap on the picture
  // does) brings them back, and the timer it arms is held again.
  struct Step {
    bool hidden;
    CGFloat lift;
  } steps[] = {{true, 50}, {false, 94}};
  for (const Step& step : steps) {
    if (step.hidden) {
      browser->hideControlsAfterDelay();
      ASSERT_TRUE(browser->controlVisibilityTimer());
      browser->controlVisibilityTimer()->fire();
    } else {
      browser->toggleControls();
      ASSERT_TRUE(browser->controlVisibilityTimer());
      browser->cancelControlHiding();
    }
    settle();
    EXPECT_EQ(browser->areControlsHidden(), step.hidden);
    EXPECT_EQ(browser->isHiddenToolbar(), step.hidden);
    EXPECT_EQ(banner->frame(), CGRectMake(0, height - step.lift, 320, 50));
    EXPECT_EQ(navigation->navigationBar()->frame().origin.y, 20) << "the bar stays below where the status bar was";
    if (!step.hidden) continue;
    saveScreenshot("gallery-controls-hidden");
    // Nothing light crosses the top of the full-screen picture.
    auto strip = std::make_shared<UIView>(CGRectMake(0, 0, 320, 20));
    EXPECT_EQ(inkedPixelsIn(*strip), 0u);
    EXPECT_EQ(window->renderBitmap(1).pixelAt(160, 5), (RGBAPixel{0, 0, 0, 255})) << "the picture's black";
  }
}

// The overlay goes away whatever the answer; only an answer opens a browser,
// with as many photos as it lists.
TEST_F(GalleryRoad, FailuresHideTheOverlay) {
  struct Case {
    const char* scenario;
    bool opens;
  } cases[] = {{"broken", false}, {"cut", false}, {"malformed", true}, {"status:404", true}, {"empty", true}};
  launchWithFirstPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    contentServer.setScenario(c.scenario);
    const std::size_t before = detailRequests();
    sendViewAction(kTagBase + 1);
    waitForDetailRequest(before);
    auto browser = shownBrowser();
    EXPECT_EQ(browser != nullptr, c.opens);
    if (!browser) continue;
    EXPECT_EQ(browser->numberOfPhotos(), 0u);
    navigation->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(GalleryRoad, ATagNamingNoItemOpensNothing) {
  launchWithFirstPage();
  const std::size_t before = detailRequests();
  for (int tag : {kTagBase - 1, kTagBase + 20, 0}) {
    SCOPED_TRACE(tag);
    sendViewAction(tag);
    settle();
    EXPECT_EQ(menu->HUD()->alpha(), 0);
  }
  EXPECT_EQ(navigation->topViewController(), menu);
  // A tag naming an item afterwards: its request, started after any the
  // tags before it could have started, reaching the server shows that the
  // moment for theirs has passed.
  sendViewAction(kTagBase + 1);
  waitForDetailRequest(before);
  EXPECT_EQ(detailRequests(), before + 1);
  EXPECT_EQ(lastDetailTarget(), std::string(ContentServer::kDetailPath) + "?listid=" + ContentServer::listID(1));
}

TEST_F(GalleryRoad, EntriesWithoutAUsableAddressGivePhotosWithoutOne) {
  launch();
  auto pictures = as<NSArray>(JSONValue(NSString(R"([{"url": "http://127.0.0.1:1/a.png"}, {}, {"url": 5}, "not an entry"])")));
  ASSERT_TRUE(pictures);
  menu->setPhotoArray(pictures);
  EXPECT_EQ(menu->numberOfPhotosInPhotoBrowser(nullptr), 4u);
  auto photo = [&](std::size_t index) {
    return std::dynamic_pointer_cast<PVPhoto>(menu->photoBrowserPhotoAtIndex(nullptr, index));
  };
  ASSERT_TRUE(photo(0) && photo(0)->photoURL());
  EXPECT_EQ(photo(0)->photoURL()->absoluteString(), "http://127.0.0.1:1/a.png");
  for (std::size_t index : {1u, 2u, 3u}) {
    ASSERT_TRUE(photo(index));
    EXPECT_FALSE(photo(index)->photoURL()) << index;
  }
}

// A person's fingers on a picture: a double tap zooms in smoothly and back
// out, and two fingers pinch it. On a screen of scale 1 the gallery's
// 320 x 240 pictures zoom up to twice their size.
TEST_F(GalleryRoad, FingersZoomThePicture) {
  struct ScreenScale {
    ScreenScale() { setMainScreenScale(1); }
    ~ScreenScale() { setMainScreenScale(2); }
  } scale;
  launchWithFirstPage();
  auto browser = openGallery(0);
  ASSERT_TRUE(browser);
  auto page = browser->pageDisplayedAtIndex(0);
  ASSERT_TRUE(page && page->photoImageView()->image());
  ASSERT_EQ(page->minimumZoomScale(), 1);
  ASSERT_EQ(page->maximumZoomScale(), 2);
  const CGPoint picture = page->photoImageView()->convertPointToView(CGPointMake(160, 120), nullptr);

  window->tap(picture);
  window->tap(picture);
  bool seenUnderWay = false;
  ASSERT_TRUE(runMainLoopUntil([&] {
    const CGFloat scale = page->zoomScale();
    seenUnderWay = seenUnderWay || (scale > 1 && scale < 2);
    return scale == 2;
  }, 3));
  EXPECT_TRUE(seenUnderWay) << "the zoom is under way, not done at once";
  settle();
  saveScreenshot("gallery-double-tap");

  runMainLoopFor(0.4);  // not a third tap
  window->tap(picture);
  window->tap(picture);
  ASSERT_TRUE(runMainLoopUntil([&] { return page->zoomScale() == 1; }, 3));
  runMainLoopFor(0.4);

  // Two fingers spread apart over the picture, the main loop running between
  // their moves as between a person's.
  auto place = [&](CGFloat spread, bool down) {
    for (int finger : {1, 2}) {
      const CGPoint point{picture.x + (finger == 1 ? -spread : spread) / 2, picture.y};
      if (down) window->touchDown(point, finger);
      else window->touchMove(point, finger);
    }
  };
  place(60, true);
  for (int step = 1; step <= 6; ++step) {
    runMainLoopFor(0.02);
    place(60 + 5 * step, false);
  }
  EXPECT_TRUE(page->isZooming());
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1.5);
  EXPECT_FALSE(browser->controlVisibilityTimer()) << "the controls stay while the fingers zoom";
  saveScreenshot("gallery-mid-pinch");
  for (int finger : {1, 2}) window->touchUp(window->activeTouch(finger)->locationInView(nullptr), finger);
  page->finishScrolling();
  settle();
  EXPECT_FALSE(page->isZooming());
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1.5);
  EXPECT_EQ(browser->currentPageIndex(), 0u) << "a pinch turns no page";
}

// Copy from the action sheet, tapped as a person taps: the HUD shows its
// checkmark, and another program finds the picture on the desktop's
// clipboard.
TEST_F(GalleryRoad, CopyPutsThePictureOnTheDesktopsClipboard) {
  launchWithFirstPage();
  auto browser = openGallery(0);
  ASSERT_TRUE(browser);
  // The controls fade on their own five seconds after they show, which on a
  // busy machine can come before the tap on the toolbar, or even before the
  // gallery has its first picture; this test does not look at the fading.
  browser->cancelControlHiding();
  browser->setControlsHidden(false, false, true);
  auto actionView = browser->toolbar()->viewForItem(browser->actionButton().get());
  ASSERT_TRUE(actionView);
  // Until its ad arrives the banner lies over the toolbar; a person waits
  // for the screen to settle.
  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("Received ad successfully"); }, 60));
  settle();
  ASSERT_FALSE(browser->areControlsHidden());
  tapElement(*window, *actionView);
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->actionsSheet() != nullptr; }))
      << "the tap at " << actionView->description() << " opened no sheet";
  settle();
  auto sheet = browser->actionsSheet();
  std::shared_ptr<UIButton> copy;
  for (long i = 0; i < sheet->numberOfButtons(); ++i) {
    if (sheet->buttonTitleAtIndex(i) == "Copy") copy = sheet->buttonAtIndex(i);
  }
  ASSERT_TRUE(copy);
  tapElement(*window, *copy);
  auto hud = browser->progressHUD();
  ASSERT_TRUE(runMainLoopUntil([&] { return hud->labelText() && hud->labelText()->str() == "Copied"; }));
  settle();
  saveScreenshot("gallery-copied");
  auto checkmark = std::dynamic_pointer_cast<UIImageView>(hud->customView());
  ASSERT_TRUE(checkmark && checkmark->image()) << "the checkmark comes from the application's resources";
  EXPECT_GT(inkedPixelsIn(*checkmark), 20u) << "the checkmark is drawn";

  if (!gdk_display_get_default()) GTEST_SKIP() << "no desktop clipboard without a display";
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  GtkSelectionData* pasted = gtk_clipboard_wait_for_contents(clipboard, gdk_atom_intern_static_string("image/png"));
  ASSERT_TRUE(pasted);
  auto bytes = std::make_shared<NSData>(gtk_selection_data_get_data(pasted),
                                        std::size_t(std::max(0, gtk_selection_data_get_length(pasted))));
  gtk_selection_data_free(pasted);
  auto picture = UIImage::imageWithData(bytes);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size(), browser->photoAtIndex(0)->underlyingImage()->size());
}

// The browser agrees to turn but supports portrait only: a turn of the
// device leaves the interface, the toolbar and the banner upright.
TEST_F(GalleryRoad, TheBrowserLogsTheDeviceOrientationAndStaysInPortrait) {
  launchWithFirstPage();
  const std::size_t before = detailRequests();
  sendViewAction(kTagBase);
  waitForDetailRequest(before);
  auto browser = shownBrowser();
  ASSERT_TRUE(browser);
  EXPECT_EQ(browser->supportedInterfaceOrientations(), 2u);
  const CGRect toolbarBefore = browser->toolbar()->frame();
  log.clear();
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationLandscapeLeft);
  settle();
  EXPECT_TRUE(log.contains("螢幕向左橫置")) << testing::PrintToString(log.lines());
  EXPECT_EQ(UIApplication::sharedApplication()->statusBarOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_EQ(browser->interfaceOrientation(), UIInterfaceOrientationPortrait);
  EXPECT_EQ(browser->toolbar()->frame().size.height, toolbarBefore.size.height);
  EXPECT_EQ(browser->toolbar()->frame().size.height, 44);
  saveScreenshot("gallery-device-turned");
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
  settle();
}

}  // namespace
