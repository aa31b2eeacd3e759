// The OPM interstitial and swipeable banner on their own: the custom
// rendering flag each decision leaves, app events of the interstitial's
// format only, and the swipe delegate that keeps nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/slot/OPMInterstitial.h"
#include "ads/slot/OPMRawHTMLAd.h"
#include "ads/slot/OPMSwipeableBannerView.h"

namespace {

// Calls the slot-delegate methods of an interstitial directly, with no request made. The renderer
// here claims only the question of custom rendering, so an accepted ad sets the flag without any
// hand-off, and the listener claims only the banner's app events. The last test turns to the
// swipeable banner and reads back the swipe delegate it was given.
class InterstitialRenderer : public OPMRawHTMLInterstitialViewDelegate {
 public:
  explicit InterstitialRenderer(bool accepts) : accepts_(accepts) {}
  bool interstitialShouldUseCustomRenderingForAdHTMLBaseURL(const std::shared_ptr<OPMInterstitial>&,
                                                            const std::string&, const NSURLPtr&) override {
    return accepts_;
  }
  bool respondsToSelector(const std::string& name) const override { return name == kShouldUseCustomRendering; }

 private:
  bool accepts_;
};

// Answers only the banner's app-event operation.
class BannerOnlyListener : public ORVAppEventDelegate {
 public:
  void adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>&, const std::string& name,
                                        const std::optional<std::string>&) override {
    events.push_back(name);
  }
  // Records as well, although respondsToSelector denies it, so a call made in spite of that answer
  // would show up in the list.
  void interstitialDidReceiveAppEventWithInfo(const std::shared_ptr<ORVInterstitial>&, const std::string& name,
                                              const std::optional<std::string>&) override {
    events.push_back(name);
  }
  bool respondsToSelector(const std::string& name) const override { return name == kAdViewDidReceiveAppEvent; }
  std::vector<std::string> events;
};

std::shared_ptr<ORVAd> rawAd() {
  auto ad = std::make_shared<ORVAd>();
  ad->setAdHTML("<p>raw</p>");
  ad->setAdBaseURL(NSURL::URLWithString("https://ads.example.test/a/b/c.html"));
  return ad;
}

TEST(OPMInterstitial, EveryDecisionLeavesItsResultInTheCustomRenderingFlag) {
  auto interstitial = OPMInterstitial::init();
  ASSERT_TRUE(interstitial);
  EXPECT_EQ(interstitial->slot()->slotDelegate().get(), static_cast<ORVSlotDelegate*>(interstitial.get()));
  EXPECT_FALSE(interstitial->isCustomAdRenderingEnabled());

  auto accepting = std::make_shared<InterstitialRenderer>(true);
  auto declining = std::make_shared<InterstitialRenderer>(false);
  // One interstitial goes through all the steps in order, and each step expects the opposite of
  // the one before: true, false, true, false. A flag that was only ever switched on, or kept from
  // the last ad, would fail at the next step.
  struct Step {
    const char* name;
    std::shared_ptr<InterstitialRenderer> renderer;
    bool expected;
  };
  // Without a render operation the hand-off is skipped, yet the ad counts
  // as the application's.
  for (const Step& step : {Step{"accepting, no render operation", accepting, true},
                           Step{"declining", declining, false}, Step{"accepting again", accepting, true},
                           Step{"no renderer", nullptr, false}}) {
    SCOPED_TRACE(step.name);
    // The last step passes null, which takes the renderer away again, and the ad then goes back to
    // the interstitial.
    interstitial->setRawHTMLInterstitialDelegate(step.renderer);
    EXPECT_EQ(interstitial->slotShouldUseCustomRenderingForAd(interstitial->slot().get(), rawAd()), step.expected);
    EXPECT_EQ(interstitial->isCustomAdRenderingEnabled(), step.expected);
  }
}

TEST(OPMInterstitial, AppEventsNeedTheInterstitialOperation) {
  auto interstitial = OPMInterstitial::init();
  auto listener = std::make_shared<BannerOnlyListener>();
  interstitial->setAppEventDelegate(listener);
  // The listener is attached and the event is well formed, so only the unclaimed interstitial
  // operation can stop it.
  interstitial->slotDidReceiveAppEventWithInfo(interstitial->slot().get(), "dropped", std::nullopt);
  EXPECT_TRUE(listener->events.empty());
}

TEST(OPMSwipeableBannerView, TheSwipeDelegateKeepsNothing) {
  auto banner = OPMSwipeableBannerView::initWithAdSize(kORVAdSizeBanner);
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->className(), "OPMSwipeableBannerView");
  // The test holds this reference to the end, so the null read back below cannot come from the
  // delegate having expired.
  auto delegate = std::make_shared<NSObject>();
  banner->setSwipeDelegate(delegate);
  EXPECT_FALSE(banner->swipeDelegate());
}

}  // namespace
