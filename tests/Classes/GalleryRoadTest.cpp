// An item's picture gallery against the loopback content and ad servers:
// the detail request, the progress overlay while it runs, the photo
// browser fed by the list screen with the server's pictures, and the
// browser's banner keeping clear of its toolbar. No control of the
// application opens a gallery, so the tests send the list screen's action
// with a control of their own.
#include <gtest/gtest.h>

#include "Classes/RuvPVPhotoBrowser.h"
#include "photobrowser/PVPhoto.h"
#include "json/JSONCategories.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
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
  auto first = browser->photoAtIndex(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return first->underlyingImage() != nullptr; }, kRequestTimeout));
  EXPECT_EQ(first->underlyingImage()->size(), CGSizeMake(320, 240));
  settle();
  saveScreenshot("gallery");
}

TEST_F(GalleryRoad, TheBannerKeepsClearOfTheToolbar) {
  launchWithFirstPage(480);
  const std::size_t before = detailRequests();
  sendViewAction(kTagBase);
  waitForDetailRequest(before);
  auto browser = shownBrowser();
  ASSERT_TRUE(browser);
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
  EXPECT_EQ(banner->frame(), CGRectMake(0, height - 94, 320, 50)) << "above the toolbar, whatever the controls do";
  browser->setControlsHidden(false, false, false);
  settle();
  saveScreenshot("gallery-with-banner");

  // The controls fade on their own after a while; the page's toggle (what a
  // tap on the picture does) brings them back.
  struct Step {
    bool hidden;
    CGFloat lift;
  } steps[] = {{true, 50}, {false, 94}};
  for (const Step& step : steps) {
    if (step.hidden) {
      ASSERT_TRUE(browser->controlVisibilityTimer());
      browser->controlVisibilityTimer()->fire();
    } else {
      browser->toggleControls();
    }
    settle();
    EXPECT_EQ(browser->areControlsHidden(), step.hidden);
    EXPECT_EQ(browser->isHiddenToolbar(), step.hidden);
    EXPECT_EQ(banner->frame(), CGRectMake(0, height - step.lift, 320, 50));
    if (step.hidden) saveScreenshot("gallery-controls-hidden");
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
  runMainLoopFor(0.3);
  EXPECT_EQ(detailRequests(), before);
  EXPECT_EQ(navigation->topViewController(), menu);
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
