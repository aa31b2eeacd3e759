// The swipe to the store sheet on the real application's road: the loopback
// ad server serves a banner with a swipe configuration, whose page enables
// the swipe once loaded; a finger pulling up from the banner draws the
// product's store sheet (its page from a loopback store) over the
// application, lifting the finger while still moving up finishes the pull,
// and the sheet's Done closes it. The page hears each step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/web/SKStoreProductViewController.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/AccessibleElements.h"

namespace {

constexpr const char* kStoreAddressKey = "QuorlinStoreProductPageURL";
// The whole banner may start a pull to product 42.
constexpr const char* kSwipeConfiguration =
    R"({"app_store_product_id":42,"swipeable_rectangles":[{"x":0,"y":0,"width":320,"height":50}],)"
    R"("swipe_event_creative_metadata":{"creative":"swipe-banner"},"swipe_animation_transition_duration":0.3})";
constexpr const char* kMetadata = R"({"creative":"swipe-banner"})";

class SwipeToStoreRoad : public BannerAdRoad {
 protected:
  void SetUp() override {
    BannerAdRoad::SetUp();
    auto ad = AdServer::htmlAd("swipe-banner.html");
    ad.headers.emplace_back("X-Orma-Swipe-To-View-Controller", kSwipeConfiguration);
    adServer.setAdResponse(ad);
    store.serve("/product", "text/html", "<html><head><title>Product</title></head><body>Product</body></html>");
    NSUserDefaults::standardUserDefaults()->setObjectForKey(NSStr(store.url("/product")), kStoreAddressKey);
  }
  void TearDown() override {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(kStoreAddressKey);
    BannerAdRoad::TearDown();
  }

  // Opens the first article and waits until its banner's page has enabled
  // the swipe.
  void showSwipeableBanner() {
    openArticleWithAd();
    slot = detail->adBanner()->slot();
    ASSERT_TRUE(runMainLoopUntil([&] { return slot->swipeToViewControllerEnabled(); }, kRoadTimeout))
        << "the page's message enables the swipe";
    settle();
  }

  // A finger pulling up from the banner's middle; it lifts while moving up.
  void pullUpFromTheBanner() {
    auto banner = detail->adBanner();
    const CGPoint from = banner->convertPointToView(CGPointMake(160, 40), nullptr);
    window->touchDown(from);
    for (CGFloat up : {12.0, 60.0, 120.0, 200.0}) {
      window->touchMove(CGPointMake(from.x, from.y - up));
      runMainLoopFor(0.02);
    }
    window->touchUp(CGPointMake(from.x, from.y - 200));
    settle();
  }

  std::vector<std::string> swipeEvents() {
    std::vector<std::string> events;
    std::stringstream stream(
        detail->adBanner()->webView()->stringByEvaluatingJavaScriptFromString("window.swipeEvents.join('\\n')"));
    for (std::string line; std::getline(stream, line);) events.push_back(line);
    return events;
  }
  std::vector<std::string> swipeEventsOnceThereAre(std::size_t count) {
    std::vector<std::string> events;
    runMainLoopUntil([&] { return (events = swipeEvents()).size() >= count; }, kRoadTimeout);
    return events;
  }

  WebTestServer store;
  TemporaryResources resources{shippedResourcesPath()};
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SwipeToStoreRoad, APullFromTheBannerBringsTheStoreSheetInAndDoneClosesIt) {
  ASSERT_NO_FATAL_FAILURE(showSwipeableBanner());
  EXPECT_FALSE(shownOverTheApp());

  pullUpFromTheBanner();
  auto sheet = std::dynamic_pointer_cast<SKStoreProductViewController>(shownOverTheApp());
  ASSERT_TRUE(sheet) << "the pull presents the store sheet over the application";
  EXPECT_EQ(sheet->view()->frame(), window->bounds()) << "the finished pull leaves the sheet over the whole screen";
  ASSERT_TRUE(runMainLoopUntil([&] { return !store.requests().empty(); }, kRoadTimeout));
  EXPECT_EQ(store.requests().front().path, "/product?id=42");
  EXPECT_EQ(swipeEventsOnceThereAre(1),
            std::vector<std::string>{std::string("onSwipeableViewControllerPresentationFinished ") + kMetadata});

  auto done = accessibleElement(sheet->view(), "Done");
  ASSERT_TRUE(done);
  tapElement(*window, *done);
  settle();
  EXPECT_FALSE(shownOverTheApp());
  EXPECT_EQ(swipeEventsOnceThereAre(2),
            (std::vector<std::string>{std::string("onSwipeableViewControllerPresentationFinished ") + kMetadata,
                                      std::string("onSwipeToViewControllerDismissed ") + kMetadata}));
  EXPECT_TRUE(slot->swipeToViewControllerEnabled()) << "the banner may be pulled again";
  EXPECT_EQ(slot->strongSlotForSwipeToViewController(), nullptr);

  tapBackButton();
  EXPECT_EQ(navigation->topViewController(), menu);
}

}  // namespace
