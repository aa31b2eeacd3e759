// The OPM interstitial from end to end with the loopback ad server: the
// full-screen creative's app events reaching the application, and a raw
// HTML ad the application renders, which the interstitial then refuses to
// present itself.
#include "tests/ads/slot/OPMRoad.h"

namespace {

// Takes an interstitial from loadRequest to the application's delegate against the loopback
// server. Each test sets the ad response and attaches its delegate before loading, then runs the
// main loop until the delegate holds something or the deadline passes, because results arrive
// asynchronously. The scene and the log come from OPMRoad.
class OPMInterstitialRoad : public OPMRoad {
 protected:
  std::shared_ptr<OPMInterstitial> makeInterstitial() {
    auto interstitial = OPMInterstitial::init();
    interstitial->setAdUnitID(std::string("ov-app-pub-1/3"));
    return interstitial;
  }
};

TEST_F(OPMInterstitialRoad, TheCreativesAppEventsReachTheDelegate) {
  scene.ads.server.setAdResponse(opmAppEventInterstitial({{"level", "2"}}));
  auto listener = std::make_shared<AppEventListener>();
  auto interstitial = makeInterstitial();
  interstitial->setAppEventDelegate(listener);
  interstitial->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return !listener->events.empty(); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(listener->events, std::vector<std::string>{"level=2"});
  EXPECT_EQ(listener->lastSender, interstitial.get());
  // No raw HTML delegate was set, so the ad stayed with the interstitial and the flag is still
  // off.
  EXPECT_FALSE(interstitial->isCustomAdRenderingEnabled());
}

TEST_F(OPMInterstitialRoad, ACustomRenderedAdGoesToTheApplicationAndIsNotPresented) {
  scene.ads.server.setAdResponse(opmRawHTMLAd());
  auto renderer = std::make_shared<InterstitialRenderer>();
  auto interstitial = makeInterstitial();
  interstitial->setRawHTMLInterstitialDelegate(renderer);
  interstitial->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return renderer->rawAd != nullptr; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(interstitial->isCustomAdRenderingEnabled());
  EXPECT_EQ(renderer->rawAd->adHTML(), opmRawHTML());
  EXPECT_EQ(renderer->rawAd->adBaseURL()->absoluteString(), adOriginRoot());

  renderer->rawAd->recordImpression();
  // The ping reaches the server only while the main loop runs, so the count is waited for and not
  // read at once.
  ASSERT_TRUE(runMainLoopUntil([&] { return pingsTo(kManualImpressionPath) == 1; }, kViewabilityDeadline));
  renderer->rawAd->finishedRenderingAdView(nullptr);
  EXPECT_TRUE(interstitial->isReady());

  // Drops what loading and rendering logged, so the exact comparison below sees only the refused
  // presentation.
  log.clear();
  interstitial->presentFromRootViewController(scene.rootController);
  // Gives a presentation time to begin, so that finding none afterwards means something.
  runMainLoopFor(0.2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"<Orvane> Error: Custom ad rendering is enabled. Please present "
                                                  "interstitial view from rootViewController manually."});
  EXPECT_FALSE(scene.rootController->presentedViewController());
  EXPECT_FALSE(interstitial->hasBeenUsed());
}

}  // namespace
