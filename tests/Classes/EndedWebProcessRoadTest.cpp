// Banners whose web process ends (a crash, the system's memory killer) on
// the real application's road: the dead ad leaves the screen, no tap on its
// place reaches the dead page, and the banner shows a new ad; an expanded
// banner's screen closes first. The ads' colours are the creatives' own
// gradients, which the article's white page and black text lack.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ads/screens/ORVWebAppViewController.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/web/WebProcessEnding.h"

namespace {

class EndedWebProcessRoad : public MRAIDBannerAdRoad {
 protected:
  // Ads of the fixture that the banner refreshes every few seconds.
  static AdServer::Response refreshedAd(const char* fixture) {
    AdServer::Response ad = AdServer::htmlAd(fixture);
    ad.headers.emplace_back("X-Orma-Refresh-Rate", "5");
    return ad;
  }
  std::size_t received() const {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(kReceived) != std::string::npos;
    return count;
  }
  CGPoint bannerMiddle() const { return detail->adBanner()->convertPointToView(CGPointMake(160, 25), nullptr); }
  // Ends the web processes while the next ad comes slowly, so that the
  // banner's place stays empty for a moment after the end.
  void endTheWebProcesses(const char* fixture) {
    adServer.setAdResponse(AdServer::slow(refreshedAd(fixture), 1500));
    receivedBefore = received();
    ASSERT_GE(killWebProcesses(), 1u);
  }
  // The dead ad has left the screen and a tap on its place reaches no page;
  // then a new ad shows in a live page. The new ad's first load may fail
  // when the end took the SDK-core page's process as well: the banner's
  // refreshes go on.
  void expectANewAdInPlaceOfTheDeadOne() {
    ASSERT_TRUE(runMainLoopUntil([&] { return adPixelsInTheBannersPlace() == 0; }, kRoadTimeout))
        << "the dead ad stays on screen";
    UIView* tapped = window->hitTest(bannerMiddle(), nullptr).get();
    EXPECT_FALSE(tapped && tapped->isDescendantOfView(webView.get())) << "a tap would reach the dead page";
    ASSERT_TRUE(runMainLoopUntil([&] { return received() > receivedBefore; }, kRoadTimeout))
        << testing::PrintToString(log.lines());
    EXPECT_FALSE(webView->isHidden());
    // A synchronous evaluation waits a bounded time, which a page whose web
    // process has just started can outlast on a busy machine: the page is
    // alive once it answers, however late.
    EXPECT_TRUE(runMainLoopUntil(
        [&] { return webView->stringByEvaluatingJavaScriptFromString("String(1 + 1)") == "2"; }, kRoadTimeout))
        << "the new ad's page lives";
    EXPECT_TRUE(runMainLoopUntil([&] { return adPixelsInTheBannersPlace() > 320u * 50 / 2; }, kRoadTimeout))
        << "the new ad is not shown";
  }
  // Pixels of the window in the banner's place that neither the article's
  // white page nor its text has: the ads' colours.
  std::size_t adPixelsInTheBannersPlace() {
    const RGBABitmap shown = window->renderBitmap(1);
    const CGRect place = detail->adBanner()->convertRectToView(detail->adBanner()->bounds(), nullptr);
    std::size_t count = 0;
    for (int y = int(CGRectGetMinY(place)); y < int(CGRectGetMaxY(place)); ++y) {
      for (int x = int(CGRectGetMinX(place)); x < int(CGRectGetMaxX(place)); ++x) {
        const RGBAPixel p = shown.pixelAt(x, y);
        count += std::max({p.red, p.green, p.blue}) - std::min({p.red, p.green, p.blue}) > 60;
      }
    }
    return count;
  }

  TemporaryResources resources{shippedResourcesPath()};
  std::size_t receivedBefore = 0;
};

TEST_F(EndedWebProcessRoad, ABannersDeadAdLeavesTheScreenForANewOne) {
  adServer.setAdResponse(refreshedAd("banner.html"));
  ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
  webView = detail->adBanner()->webView();
  ASSERT_TRUE(runMainLoopUntil([&] { return adPixelsInTheBannersPlace() > 320u * 50 / 2; }, kRoadTimeout));
  ASSERT_NO_FATAL_FAILURE(endTheWebProcesses("banner.html"));
  ASSERT_NO_FATAL_FAILURE(expectANewAdInPlaceOfTheDeadOne());
}

// A banner that does not refresh: the end took the SDK-core page's process
// with its ad's. The banner's next ad waits for the page to come back and
// shows; nothing fails.
TEST_F(EndedWebProcessRoad, ABannerWithoutRefreshesGetsItsNextAdFromTheSDKCorePageLoadedAgain) {
  adServer.setAdResponse(AdServer::htmlAd("banner.html"));
  ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
  webView = detail->adBanner()->webView();
  ASSERT_TRUE(runMainLoopUntil([&] { return adPixelsInTheBannersPlace() > 320u * 50 / 2; }, kRoadTimeout));
  const std::size_t pagesBefore = adServer.requestsTo(AdServer::kSDKCorePagePath).size();
  receivedBefore = received();
  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_NO_FATAL_FAILURE(expectANewAdInPlaceOfTheDeadOne());
  EXPECT_FALSE(log.contains("Failed to receive ad")) << testing::PrintToString(log.lines());
  EXPECT_GT(adServer.requestsTo(AdServer::kSDKCorePagePath).size(), pagesBefore) << "the page was loaded again";
}

// The expanded ad does not refresh: on a slow machine a refresh can come as
// the creative gets ready, and its page, replacing the creative under the
// person's finger, would take the tap as no click.
TEST_F(EndedWebProcessRoad, AnExpandedBannersScreenClosesAndItsBannerShowsANewAd) {
  adServer.setAdResponse(AdServer::htmlAd("mraid-banner-expand.html"));
  ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
  webView = detail->adBanner()->webView();
  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("MRAID creative ready"); }, kRoadTimeout))
      << testing::PrintToString(log.lines());
  UIView* place = webView->superview();
  const CGRect frame = webView->frame();
  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  window->tap(bannerMiddle());
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return std::dynamic_pointer_cast<ORVWebAppViewController>(shownOverTheApp()) != nullptr; }, kRoadTimeout));
  settle();

  ASSERT_NO_FATAL_FAILURE(endTheWebProcesses("mraid-banner-expand.html"));
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        finishAllAnimations();
        return shownOverTheApp() == nullptr;
      },
      kRoadTimeout))
      << "the dead ad's screen stays over the application";
  EXPECT_EQ(webView->superview(), place);
  EXPECT_EQ(webView->frame(), frame);
  ASSERT_NO_FATAL_FAILURE(expectANewAdInPlaceOfTheDeadOne());
}

}  // namespace
