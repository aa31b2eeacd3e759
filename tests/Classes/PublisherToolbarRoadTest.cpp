// The publisher toolbar on the real application's road: the banner's
// creative (fixture "toolbar-banner") asks for the toolbar, which comes up
// over the application's screen, reads its script over https from the
// loopback ad server, hands it the ad's markup and ad unit, and closes with
// Done, leaving the application's screen as it was.
#include <gtest/gtest.h>

#include <string>

#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/slot/ORVSlot.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/ui/AccessibleElements.h"

namespace {


class PublisherToolbarRoad : public BannerAdRoad {
 protected:
  void SetUp() override {
    BannerAdRoad::SetUp();
    ORVServerHosts::setAdScriptHost(adServer.host());
    adServer.setAdResponse(AdServer::htmlAd("toolbar-banner.html"));
  }

  TemporaryResources resources{shippedResourcesPath()};
};

TEST_F(PublisherToolbarRoad, TheCreativeOpensTheToolbarWhoseScriptLoadsAndDoneClosesIt) {
  openArticleWithAd();
  auto banner = detail->adBanner();
  const auto fetches = adServer.requestsTo(AdServer::kPublisherToolbarScriptPath).size();

  banner->webView()->stringByEvaluatingJavaScriptFromString("openPublisherToolbar()");
  std::shared_ptr<ORVPublisherToolbarController> toolbar;
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return (toolbar = std::dynamic_pointer_cast<ORVPublisherToolbarController>(shownOverTheApp())) != nullptr; },
      kRoadTimeout));
  settle();
  ASSERT_TRUE(runMainLoopUntil([&] { return !toolbar->jsWebView()->isHidden(); }, kRoadTimeout))
      << "the script shows itself once it has heard of the ad";
  const auto fetched = adServer.requestsTo(AdServer::kPublisherToolbarScriptPath);
  EXPECT_EQ(fetched.size(), fetches + 1);
  bool overTLS = false;
  for (const auto& recorded : adServer.requests()) {
    if (recorded.request.path == AdServer::kPublisherToolbarScriptPath) overTLS = recorded.secure;
  }
  EXPECT_TRUE(overTLS) << "the script is read over https";
  EXPECT_EQ(toolbar->adUnitID(), banner->adUnitID());
  const std::string markup =
      toolbar->jsWebView()->stringByEvaluatingJavaScriptFromString("window.toolbarSettings.adContent");
  EXPECT_NE(markup.find("Toolbar test ad"), std::string::npos) << markup;
  EXPECT_EQ(toolbar->view()->frame(), window->bounds());

  auto done = accessibleElement(toolbar->view(), "Done");
  ASSERT_TRUE(done);
  tapElement(*window, *done);
  settle();
  EXPECT_FALSE(shownOverTheApp());
  EXPECT_EQ(navigation->topViewController(), detail);
  EXPECT_EQ(detail->adBanner(), banner);
}

}  // namespace
