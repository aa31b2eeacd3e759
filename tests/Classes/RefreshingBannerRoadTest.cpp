// A refreshing banner over its whole life on the real application's road,
// with the loopback ad server: an answer that arrives while the ad is
// expanded waits for the person to close it, a browser opened from the
// expanded ad leaves the refresh paused until the ad closes, an ad whose
// page was navigating away is replaced without a failure, and a first ad
// whose page never finishes fails once with the refreshes going on.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "ads/screens/ORVBrowserViewController.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVSlot.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/support/web/PageElementTaps.h"

namespace {

// Holds the ad server's answer to one ad request (the first is number 1)
// until the test lets it go, so that it reaches the application at the
// moment the test wants. Shared with the server's connection thread.
class HeldAdAnswer {
 public:
  static std::shared_ptr<HeldAdAnswer> holdAnswerTo(AdServer& server, int requestNumber) {
    auto held = std::make_shared<HeldAdAnswer>();
    // The server calls a copy of the observer: the count lives with the hold.
    server.setRequestObserver([held, requestNumber](const AdServer::RecordedRequest& recorded) {
      if (recorded.request.path != AdServer::kAdPath) return;
      std::unique_lock lock(held->mutex_);
      if (++held->seen_ != requestNumber) return;
      held->arrived_ = true;
      // Bounded, so that a test that fails before it lets go still ends.
      held->released_.wait_for(lock, std::chrono::minutes(2), [&] { return held->letGo_; });
    });
    return held;
  }
  bool arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    letGo_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  int seen_ = 0;
  bool arrived_ = false;
  bool letGo_ = false;
};

class RefreshingBannerRoad : public MRAIDBannerAdRoad {
 protected:
  void TearDown() override {
    if (held) held->letGo();
    MRAIDBannerAdRoad::TearDown();
  }

  // Ads of the fixture that the banner refreshes every two seconds.
  static AdServer::Response refreshedAd(const char* fixture,
                                        const std::vector<std::pair<std::string, std::string>>& fills = {}) {
    AdServer::Response ad = AdServer::htmlAd(fixture, fills);
    ad.headers.emplace_back("X-Orma-Refresh-Rate", "2");
    return ad;
  }
  std::size_t logged(const std::string& text) const {
    std::size_t count = 0;
    for (const auto& line : log.lines()) count += line.find(text) != std::string::npos;
    return count;
  }
  std::size_t received() const { return logged(kReceived); }
  std::size_t failed() const { return logged("Failed to receive ad"); }
  std::size_t adRequests() const { return adServer.requestsTo(AdServer::kAdPath).size(); }
  std::size_t impressionsOf(int adID) const {
    std::size_t count = 0;
    for (const auto& ping : adServer.requestsTo(AdServer::kImpressionPath)) {
      count += ping.target.find("ad=" + std::to_string(adID)) != std::string::npos;
    }
    return count;
  }
  std::string evaluate(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

  // Opens the first article, whose banner shows the MRAID creative, and
  // waits until the creative is ready for a tap.
  void showTheMRAIDCreative() {
    ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
    webView = detail->adBanner()->webView();
    slot = detail->adBanner()->slot();
    ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("MRAID creative ready"); }, kRoadTimeout))
        << testing::PrintToString(log.lines());
  }
  // A person's tap on the banner expands it over the whole screen.
  void expandByATap() {
    tapBanner();
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return (expanded = std::dynamic_pointer_cast<ORVWebAppViewController>(shownOverTheApp())) != nullptr; },
        kRoadTimeout));
    settle();
    ASSERT_EQ(expanded->webView(), webView);
    ASSERT_TRUE(runMainLoopUntil([&] { return evaluate("mraid.getState()") == "expanded"; }, kRoadTimeout));
  }
  // The fetched answer of the load under way has reached the slot.
  bool answerReachedTheSlot() const {
    if (slot->state() != ORVSlotStateFetchingAd) return true;
    const auto& loading = slot->loadingAd();
    return loading && loading->statistics()->objectForKeyedSubscript("tresponse");
  }

  TemporaryResources resources{shippedResourcesPath()};
  std::shared_ptr<HeldAdAnswer> held;
  std::shared_ptr<ORVSlot> slot;
  std::shared_ptr<ORVWebAppViewController> expanded;
};

// The refresh's request went out before the person expanded the ad; its
// answer arrives while the ad is expanded. The expanded ad stays, with its
// close control at the top right; its close brings the new ad and the
// refreshes back.
TEST_F(RefreshingBannerRoad, AnAnswerArrivingWhileTheAdIsExpandedWaitsForTheClose) {
  adServer.queueAdResponse(refreshedAd("mraid-banner-expand.html"));
  adServer.setAdResponse(refreshedAd("banner.html"));
  held = HeldAdAnswer::holdAnswerTo(adServer, 2);
  ASSERT_NO_FATAL_FAILURE(showTheMRAIDCreative());
  ASSERT_TRUE(runMainLoopUntil([&] { return held->arrived(); }, kRoadTimeout)) << "the refresh asks for an ad";
  ASSERT_NO_FATAL_FAILURE(expandByATap());
  EXPECT_FALSE(slot->reloadTimer()) << "no refresh is due under the expanded ad";

  held->letGo();
  ASSERT_TRUE(runMainLoopUntil([&] { return answerReachedTheSlot(); }, kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil([&] { return !webView->isLoading(); }, kRoadTimeout));
  EXPECT_EQ(shownOverTheApp(), expanded);
  EXPECT_EQ(expanded->webView(), webView);
  EXPECT_EQ(evaluate("mraid.getState()"), "expanded") << "the expanded ad is still the one shown";
  auto close = accessibleElement(expanded->view(), "Close Advertisement");
  ASSERT_TRUE(close);
  const CGRect closeFrame = close->convertRectToView(close->bounds(), nullptr);
  EXPECT_GT(CGRectGetMinX(closeFrame), 160) << "the MRAID ad's close control stays at the top right";
  EXPECT_EQ(received(), 1u);

  tapElement(*window, *close);
  ASSERT_TRUE(runMainLoopUntil([&] { return shownOverTheApp() == nullptr; }, kRoadTimeout))
      << "a tap on the close control closes the expanded ad";
  ASSERT_TRUE(runMainLoopUntil([&] { return received() == 2; }, kRoadTimeout)) << testing::PrintToString(log.lines());
  EXPECT_NE(evaluate("document.body.textContent").find("Quorlin loopback ad 2"), std::string::npos);
  EXPECT_EQ(impressionsOf(2), 1u);
  EXPECT_EQ(failed(), 0u) << testing::PrintToString(log.lines());
  ASSERT_TRUE(runMainLoopUntil([&] { return adRequests() >= 3; }, kRoadTimeout)) << "the refreshes go on";
}

// The expanded ad opens a landing page in the in-app browser over itself;
// the browser's Done brings the expanded ad back, under which the banner
// does not refresh. Its close does bring the refreshes back.
// The refresh's answer is held until the ad has expanded: on a slow machine
// the refresh comes as the creative gets ready, and its page, replacing the
// creative under the person's finger, would take the tap as no click.
TEST_F(RefreshingBannerRoad, ABrowserOverTheExpandedAdLeavesTheRefreshPausedUntilTheAdCloses) {
  adServer.setAdResponse(refreshedAd(
      "mraid-banner-expand.html",
      {{R"(<button id="close">X</button>)",
        R"(<button id="close">X</button><button id="open" style="position: absolute; top: 200px; left: 60px;)"
        R"( width: 200px; height: 60px;">Open</button>)"},
       {R"(document.getElementById("close").addEventListener)",
        R"(document.getElementById("open").addEventListener("click", function () {)"
        R"( mraid.open("{{HTTP_ORIGIN}}/landing"); }); document.getElementById("close").addEventListener)"}}));
  held = HeldAdAnswer::holdAnswerTo(adServer, 2);
  ASSERT_NO_FATAL_FAILURE(showTheMRAIDCreative());
  ASSERT_NO_FATAL_FAILURE(expandByATap());
  held->letGo();
  ASSERT_TRUE(runMainLoopUntil([&] { return answerReachedTheSlot(); }, kRoadTimeout));

  ASSERT_TRUE(tapPageElement(*window, *webView, "open"));
  std::shared_ptr<ORVBrowserViewController> browser;
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        return (browser = std::dynamic_pointer_cast<ORVBrowserViewController>(expanded->presentedViewController())) !=
               nullptr;
      },
      kRoadTimeout))
      << "the browser opens over the expanded ad";
  settle();
  auto done = accessibleElement(browser->view(), "Done");
  ASSERT_TRUE(done);
  tapElement(*window, *done);
  ASSERT_TRUE(runMainLoopUntil([&] { return expanded->presentedViewController() == nullptr; }, kRoadTimeout));
  settle();
  EXPECT_EQ(shownOverTheApp(), expanded);
  EXPECT_FALSE(slot->reloadTimer()) << "the expanded ad still covers the application";
  const std::size_t requestsUnderTheAd = adRequests();

  window->tap(CGPointMake(320 - 8 - 25, 8 + 25));  // the creative's own close control
  ASSERT_TRUE(runMainLoopUntil([&] { return shownOverTheApp() == nullptr; }, kRoadTimeout));
  EXPECT_TRUE(slot->reloadTimer()) << "the refreshes come back with the application";
  ASSERT_TRUE(runMainLoopUntil([&] { return adRequests() > requestsUnderTheAd; }, kRoadTimeout));
}

// The shown creative sends its page to an address that never answers; the
// refresh's ad replaces the page while that navigation is pending. The new
// ad is received once, with one impression, and nothing failed.
TEST_F(RefreshingBannerRoad, APendingNavigationOfTheOldPageIsNoFailureOfTheNextAd) {
  adServer.setResponseForPath("/creative/never", AdServer::neverAnswers());
  adServer.queueAdResponse(refreshedAd("pending-navigation.html"));
  adServer.setAdResponse(AdServer::htmlAd("banner.html"));
  // The refresh's answer comes once the old page's navigation is under way.
  held = HeldAdAnswer::holdAnswerTo(adServer, 2);
  ASSERT_NO_FATAL_FAILURE(openArticleWithAd());
  webView = detail->adBanner()->webView();
  ASSERT_TRUE(runMainLoopUntil([&] { return !adServer.requestsTo("/creative/never").empty(); }, kRoadTimeout));
  ASSERT_TRUE(runMainLoopUntil([&] { return held->arrived(); }, kRoadTimeout));
  held->letGo();

  ASSERT_TRUE(runMainLoopUntil([&] { return received() >= 2 || failed() > 0; }, kRoadTimeout))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(failed(), 0u) << testing::PrintToString(log.lines());
  ASSERT_TRUE(runMainLoopUntil([&] { return impressionsOf(2) > 0; }, kRoadTimeout));
  EXPECT_EQ(impressionsOf(2), 1u);
  EXPECT_NE(evaluate("document.body.textContent").find("Quorlin loopback ad 2"), std::string::npos);
}

// The first ad's page holds an image that never answers: the render time
// limit fails it once, and the banner goes on asking for ads at its rate.
TEST_F(RefreshingBannerRoad, AFirstAdWhosePageNeverFinishesFailsOnceAndTheRefreshesGoOn) {
  adServer.setResponseForPath("/creative/never-image", AdServer::neverAnswers());
  adServer.queueAdResponse(refreshedAd("never-finishing.html"));
  adServer.setAdResponse(refreshedAd("banner.html"));
  launch();
  tapRow(menu->tableView(), 0);
  detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail);
  // The render time limit is half a minute.
  ASSERT_TRUE(runMainLoopUntil([&] { return failed() > 0; }, 2 * kRoadTimeout)) << testing::PrintToString(log.lines());
  EXPECT_EQ(failed(), 1u);
  ASSERT_TRUE(runMainLoopUntil([&] { return received() > 0; }, kRoadTimeout))
      << "the next ad comes at the refresh: " << testing::PrintToString(log.lines());
  webView = detail->adBanner()->webView();
  EXPECT_FALSE(webView->isHidden());
  const std::size_t requestsAfterTheNextAd = adRequests();
  ASSERT_TRUE(runMainLoopUntil([&] { return adRequests() > requestsAfterTheNextAd; }, kRoadTimeout));
  EXPECT_EQ(failed(), 1u) << testing::PrintToString(log.lines());
}

}  // namespace
