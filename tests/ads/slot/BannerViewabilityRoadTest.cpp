// A banner's viewability from end to end: the banner asks the loopback ad
// server's SDK-core page for its ad URL, the ad arrives with an active-view
// configuration, and while the banner is shown the ad's own SDK-core page
// receives its samples; when the banner goes, the page gets the last update,
// sends its unload ping and is let go by the next ad that needs a page.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/slot/ORVBannerView.h"
#include "tests/ads/slot/ViewabilityScene.h"

namespace {

class BannerViewabilityRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    AdServer::Response ad = AdServer::htmlAd();
    ad.headers.emplace_back("X-Orma-ActiveView", R"({"id":"road-{{AD_ID}}"})");
    scene.ads.server.setAdResponse(ad);
  }

  std::shared_ptr<ORVBannerView> showBanner() {
    auto banner = ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 430));
    banner->setRootViewController(scene.rootController);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    scene.rootView()->addSubview(banner);
    banner->loadRequest(ORVRequest::request());
    return banner;
  }

  ViewabilityScene scene;
};

TEST_F(BannerViewabilityRoad, TheAdsPageHearsEverySampleThenTheUnloadAndIsLetGoAfterItsPing) {
  auto banner = showBanner();
  const AdServer& server = scene.ads.server;
  // Two samples at least: the one at load and one of the schedule.
  ASSERT_TRUE(runMainLoopUntil([&] { return receivedUnits(server).size() >= 2; }, kViewabilityDeadline));
  std::weak_ptr<ORVSDKCoreWebView> page = banner->slot()->SDKCoreWebView();
  ASSERT_FALSE(page.expired());
  // The page's visibility message came back through the bridge.
  ASSERT_TRUE(runMainLoopUntil([&] { return page.lock()->webView()->activeViewVisibility(); }, kViewabilityDeadline));

  std::weak_ptr<ORVBannerView> goneBanner = banner;
  banner->removeFromSuperview();
  banner.reset();
  ASSERT_TRUE(goneBanner.expired());
  ASSERT_TRUE(runMainLoopUntil([&] { return hasUnit(server, 1, true); }, kViewabilityDeadline));

  const auto units = receivedUnits(server);
  for (std::size_t i = 0; i < units.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(units[i].hashCode(), 1u);
    EXPECT_EQ(units[i].unloaded(), i + 1 == units.size());
    EXPECT_EQ(units[i].text("adFormat"), "banner_mb");
    auto configuration = std::dynamic_pointer_cast<NSDictionary>(units[i].value("activeViewJSON"));
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->objectForKey("id")->description(), "road-1");
  }
  EXPECT_EQ(units.front().text("isVisible"), "1");
  EXPECT_EQ(units.front().box("adBox", "top"), 430);

  // The page stays with the controller until its unload ping has gone.
  ASSERT_TRUE(runMainLoopUntil([&] { return page.lock()->webView()->activeViewUnloadPingReceived(); },
                               kViewabilityDeadline));
  const auto& cache = scene.controller->activeViewSDKCoreWebViews();
  EXPECT_EQ(std::count(cache.begin(), cache.end(), page.lock()), 1);

  // Pages of earlier ads whose unload ping never came may stay cached.
  const ORVSDKCoreWebView* pinged = page.lock().get();
  auto next = showBanner();
  ASSERT_TRUE(runMainLoopUntil([&] { return next->slot()->SDKCoreWebView() != nullptr; }, kViewabilityDeadline));
  EXPECT_TRUE(std::none_of(cache.begin(), cache.end(), [&](const auto& cached) { return cached.get() == pinged; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return page.expired(); }, kViewabilityDeadline));
  next->removeFromSuperview();
}

}  // namespace
