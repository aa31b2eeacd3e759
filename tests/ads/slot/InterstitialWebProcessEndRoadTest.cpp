// Interstitials whose web process ends (a crash, the system's memory
// killer): one not yet shown has lost its ad, and its publisher hears so and
// may load another; a shown one's screen closes as if the person had closed
// it, instead of holding a dead page over the application.
#include "tests/ads/slot/InterstitialRoad.h"
#include "tests/support/web/WebProcessEnding.h"

namespace {

class InterstitialWebProcessEndRoad : public InterstitialRoad {
 protected:
  void SetUp() override { serve("interstitial-plain"); }
};

TEST_F(InterstitialWebProcessEndRoad, AReadyInterstitialWhoseProcessEndedIsNoLongerReady) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialDidFailToReceiveAdWithError"); },
                               kViewabilityDeadline))
      << testing::PrintToString(delegate->calls);
  EXPECT_EQ(delegate->errorCodes, std::vector<long long>{kORVErrorNetworkError});
  EXPECT_FALSE(interstitial->isReady());
  interstitial->presentFromRootViewController(scene.rootController);
  settle();
  EXPECT_TRUE(log.contains("Cannot present interstitial. It is not ready."));
  EXPECT_FALSE(scene.rootController->presentedViewController()) << "no dead page is shown";

  interstitial->loadRequest(ORVRequest::request());
  ASSERT_TRUE(runMainLoopUntil([&] { return interstitial->isReady(); }, kViewabilityDeadline))
      << testing::PrintToString(delegate->calls);
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString("String(1 + 1)"), "2");
  screen->relinquishScreen();
  waitUntilDismissed(screen);
}

TEST_F(InterstitialWebProcessEndRoad, AShownInterstitialWhoseProcessEndedCloses) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen);
  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_NO_FATAL_FAILURE(waitUntilDismissed(screen));
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen",
                                      "interstitialWillDismissScreen", "interstitialDidDismissScreen"}));
  EXPECT_FALSE(scene.rootController->presentedViewController());
}

}  // namespace
