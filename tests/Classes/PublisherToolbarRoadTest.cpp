// The publisher toolbar on the real application's road: the banner's
// creative (fixture "toolbar-banner") asks for the toolbar, which comes up
// over the application's screen, reads its script over https from the
// loopback ad server, hands it the ad's markup and ad unit, and closes with
// Done, leaving the application's screen as it was.
#include <gtest/gtest.h>

#include <string>

#include "Classes/DetailViewController.h"
#include "ads/screens/ORVPublisherToolbarController.h"
#include "ads/slot/ORVSlot.h"
#include "tests/Classes/AppRoadFixture.h"
#include "tests/support/ui/AccessibleElements.h"

namespace {

const char* const kReceived = "Received ad successfully";
// Long enough for a web engine starting up on a loaded machine.
constexpr double kRoadTimeout = 60;

class PublisherToolbarRoad : public AppRoad {
 protected:
  void SetUp() override {
    AppRoad::SetUp();
    ORVServerHosts::setAdScriptHost(adServer.host());
    adServer.setAdResponse(AdServer::htmlAd("toolbar-banner.html"));
  }

  std::shared_ptr<UIViewController> shownOverTheApp() const {
    if (auto shown = detail->presentedViewController()) return shown;
    return navigation->presentedViewController();
  }

  TemporaryResources resources{shippedResourcesPath()};
  std::shared_ptr<DetailViewController> detail;
};

TEST_F(PublisherToolbarRoad, TheCreativeOpensTheToolbarWhoseScriptLoadsAndDoneClosesIt) {
  launch();
  tapRow(menu->tableView(), 0);
  detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() != nullptr; }, kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains(kReceived); }, kRoadTimeout))
      << testing::PrintToString(log.lines());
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
