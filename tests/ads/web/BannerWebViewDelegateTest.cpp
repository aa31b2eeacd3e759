/*
 * Checks which navigations in a banner count as clicks, and what finished and failed loads do to
 * the slot. A click is refused as a navigation, counted by the slot and opened outside the
 * application, while other requests follow the bridge's policy. Load results reach the slot
 * depending on its current state, so the tests set that state before they act. The fixture records
 * opened URLs instead of opening them, and because openings are deferred, a test drains the main
 * queue before it looks at them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/web/ORVActiveViewMonitor.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIViewController.h"
#include "tests/ads/web/AdClock.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/ui/URLOpening.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

constexpr const char kBannerAdPage[] = "http://ads.example.test/ad.html";

using Calls = std::vector<std::string>;

class BannerWebViewDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tests place loads up to 900 ms in the past by subtracting from an unsigned clock. A
    // reading below that would wrap round to a huge number.
    runUntilTheAdClockReads(1000);
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    webView->configureAsAdView();
    webView->setViewController(screen);
    slot->adWebView = webView;
    delegate = ORVBannerWebViewDelegate::initWithSlot(slot);
    webView->setDelegate(delegate);
    // Both settings are global, so they are made again for each test and do not depend on what ran
    // before.
    setOpenableURLSchemes({"http", "https"});
    setURLOpener([this](const NSURLPtr& url) {
      opened.push_back(url->absoluteString());
      return true;
    });
  }
  // The opener captures the fixture, so it has to be cleared before the fixture is destroyed.
  void TearDown() override { setURLOpener({}); }

  // The slot's ad finished loading that long ago and the user then touched it.
  void touchedAdLoaded(unsigned long long millisecondsAgo) {
    // With the clock at 1000 and 200 ms asked for, the load time becomes 800.
    slot->loadedAt = ORVAbsoluteTime::absoluteTimeInMilliseconds() - millisecondsAgo;
    slot->currentState = ORVSlotStateValidAd;
    webView->setTouched(true);
  }
  // Asks the delegate directly, without a navigation in the web view. The type defaults to a
  // followed link, the usual form of a click.
  bool decide(const std::string& url, UIWebViewNavigationType type = UIWebViewNavigationTypeLinkClicked) {
    auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
    return delegate->webViewShouldStartLoadWithRequest(webView, request, type);
  }
  void loadAd(const std::string& html = "<html><body>ad</body></html>") {
    webView->loadHTMLString(html, NSURL::URLWithString(kBannerAdPage));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return webView->didReceiveLoadEvent(); }));
  }
  // Lets the deferred openings run.
  void drainMainQueue() { runMainLoopFor(0.05); }

  std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<ORVBannerWebViewDelegate> delegate;
  std::vector<std::string> opened;
};

TEST_F(BannerWebViewDelegateTest, AddsAppEventWebAppAndSwipeHandlersAfterTheBridgesOwn) {
  std::vector<std::string> names;
  for (const auto& handler : delegate->omsgHandlers()) names.push_back(handler->className());
  // Comparing whole lists fixes the order as well as the members: the bridge's handlers come first
  // and the banner's three follow.
  EXPECT_EQ(names, (std::vector<std::string>{"ORVOpenerOMSGHandler", "ORVDefaultOMSGHandler",
                                             "ORVActiveViewOMSGHandler", "ORVAppEventOMSGHandler",
                                             "ORVWebAppOMSGHandler", "ORVSwipeToViewControllerOMSGHandler"}));
  EXPECT_EQ(delegate->opener()->slot(), slot);
}

TEST_F(BannerWebViewDelegateTest, ClickTest) {
  struct Case {
    const char* name;
    long state;
    // No value means that the slot has no load time at all. The age is then measured from 0, and
    // since the clock has already passed 1000 the ad counts as old enough.
    std::optional<unsigned long long> loadedMillisecondsAgo;
    bool touched;
    UIWebViewNavigationType type;
    bool click;
  } cases[] = {
      {"shown ad, touched after loading", ORVSlotStateValidAd, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"loaded 0.1 s ago", ORVSlotStateValidAd, 100, true, UIWebViewNavigationTypeLinkClicked, false},
      {"never loaded counts from 0", ORVSlotStateValidAd, std::nullopt, true, UIWebViewNavigationTypeLinkClicked, true},
      {"untouched", ORVSlotStateValidAd, 200, false, UIWebViewNavigationTypeLinkClicked, false},
      {"reload", ORVSlotStateValidAd, 200, true, UIWebViewNavigationTypeReload, false},
      {"back or forward", ORVSlotStateValidAd, 200, true, UIWebViewNavigationTypeBackForward, false},
      {"form", ORVSlotStateValidAd, 200, true, UIWebViewNavigationTypeFormSubmitted, true},
      {"script navigation", ORVSlotStateValidAd, 200, true, UIWebViewNavigationTypeOther, true},
      {"idle", ORVSlotStateIdle, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"requesting the next ad", ORVSlotStateRequestingAdURL, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"received the next URL", ORVSlotStateReceivedAdURL, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"fetching the next ad", ORVSlotStateFetchingAd, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"failed", ORVSlotStateFailed, 200, true, UIWebViewNavigationTypeLinkClicked, true},
      {"core page failed", ORVSlotStateSDKCoreFailed, 200, true, UIWebViewNavigationTypeLinkClicked, false},
      {"rendering", ORVSlotStateRenderingAd, 200, true, UIWebViewNavigationTypeLinkClicked, false},
      {"invalidated", ORVSlotStateInvalidated, 200, true, UIWebViewNavigationTypeLinkClicked, false},
  };
  // A click needs a touched web view, a load that is old enough, a navigation other than reload or
  // back and forward, and a slot state that accepts clicks. The needed age lies above 100 ms and
  // at most 200 ms. The refusing states are rendering, invalidated and a failed core page; those
  // of a request for the next ad still accept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    slot->currentState = c.state;
    // Worked out for each case just before the decision, because the 100 ms case would turn into a
    // click if its load time were left to age.
    slot->loadedAt = c.loadedMillisecondsAgo
                         ? std::optional(ORVAbsoluteTime::absoluteTimeInMilliseconds() - *c.loadedMillisecondsAgo)
                         : std::nullopt;
    webView->setTouched(c.touched);
    EXPECT_EQ(delegate->isClick(c.type), c.click);
  }
}

TEST_F(BannerWebViewDelegateTest, AClickLeavesTheApplicationWithTheCountedURLAndNeverLoads) {
  loadAd();
  // Follows the load, so that the state, load time and touch set here are the ones in force at the
  // decision.
  touchedAdLoaded(200);
  // False, because the landing page must open outside and not replace the ad in its own web view.
  EXPECT_FALSE(decide("http://landing.example.test/product"));
  EXPECT_EQ(slot->countedClicks, std::vector<std::string>{"http://landing.example.test/product"});
  // The page loaded into the banner serves as the referrer.
  EXPECT_EQ(delegate->opener()->referringURL()->absoluteString(), kBannerAdPage);
  EXPECT_EQ(delegate->opener()->viewController(), screen);
  drainMainQueue();
  // The tapped URL is the one that gets counted, but the one opened carries the added counted=1.
  EXPECT_EQ(opened, std::vector<std::string>{"http://landing.example.test/product?counted=1"});
  EXPECT_EQ(slot->count("adWillLeaveApplication"), 1);
  EXPECT_EQ(slot->count("pingClickURLs"), 1);
}

TEST_F(BannerWebViewDelegateTest, NavigationsThatAreNoClicksFollowTheBridgesPolicy) {
  // Each case breaks one condition only. An age of 900 ms is well past the limit, so the untouched
  // and reload cases can fail for no other reason.
  struct Case {
    const char* name;
    unsigned long long loadedMillisecondsAgo;
    bool touched;
    UIWebViewNavigationType type;
  } cases[] = {
      {"too soon after the load", 100, true, UIWebViewNavigationTypeLinkClicked},
      {"untouched", 900, false, UIWebViewNavigationTypeLinkClicked},
      {"reload", 900, true, UIWebViewNavigationTypeReload},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    touchedAdLoaded(c.loadedMillisecondsAgo);
    // Has to come after touchedAdLoaded(), which sets the touched flag to true.
    webView->setTouched(c.touched);
    EXPECT_TRUE(decide("http://landing.example.test/product", c.type));
  }
  // An opening would show up only after the main queue has run, so without this the empty list
  // would prove nothing.
  drainMainQueue();
  EXPECT_TRUE(slot->countedClicks.empty());
  EXPECT_TRUE(opened.empty());
}

TEST_F(BannerWebViewDelegateTest, ClicksTheBridgeConsumesOrThatAreNoWebPagesOpenNothing) {
  touchedAdLoaded(200);
  // The bridge takes mail itself: no click URL is counted.
  EXPECT_FALSE(decide("mailto:someone@example.test"));
  EXPECT_TRUE(slot->countedClicks.empty());
  // "about" would load, so it is counted, but it is no web page to open.
  EXPECT_FALSE(decide("about:blank"));
  EXPECT_EQ(slot->countedClicks, std::vector<std::string>{"about:blank"});
  drainMainQueue();
  EXPECT_TRUE(opened.empty());
}

TEST_F(BannerWebViewDelegateTest, OtherWebViewsGetTheBridgesPolicyUnchanged) {
  touchedAdLoaded(200);
  auto plain = std::make_shared<UIWebView>(CGRectMake(0, 0, 320, 50));
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://landing.example.test/"));
  // The slot is ready for a click, but this view is not the ad's own kind of web view, so the
  // request loads and nothing is counted.
  EXPECT_TRUE(delegate->webViewShouldStartLoadWithRequest(plain, request, UIWebViewNavigationTypeLinkClicked));
  EXPECT_TRUE(slot->countedClicks.empty());
}

TEST_F(BannerWebViewDelegateTest, AFinishedLoadWhileRenderingShowsTheAd) {
  struct Case {
    const char* name;
    bool mraid;
    bool interstitial;
    Calls calls;
  } cases[] = {
      {"banner",
       false,
       false,
       {"didReceiveValidAd", "didLoadAdHTMLInWebView", "didMakeAdImpression", "resetActiveViewReporting",
        "adFinishedLoadingContent"}},
      {"MRAID banner",
       true,
       false,
       {"didReceiveValidAd", "didLoadAdHTMLInWebView", "didLoadMRAIDAd", "didMakeAdImpression",
        "resetActiveViewReporting", "adFinishedLoadingContent"}},
      {"interstitial: impression when presented",
       false,
       true,
       {"didReceiveValidAd", "didLoadAdHTMLInWebView", "resetActiveViewReporting", "adFinishedLoadingContent"}},
  };
  // The slot and web view are shared by the cases, so events, state and visibility are set back
  // before each load. Otherwise calls from the last case would remain, and a web view that was
  // already visible would hide a missing reveal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    slot->events.clear();
    slot->mraid = c.mraid;
    slot->interstitial = c.interstitial;
    slot->currentState = ORVSlotStateRenderingAd;
    webView->setHidden(true);
    loadAd();
    // The whole order is compared. An MRAID ad adds didLoadMRAIDAd just before the impression, and
    // an interstitial leaves the impression out.
    EXPECT_EQ(slot->events, c.calls);
    EXPECT_FALSE(webView->isHidden());
  }
}

class CountingMonitorDelegate : public ORVActiveViewMonitorDelegate {
 public:
  void didRefreshActiveViewMonitor(ORVActiveViewMonitor*) override { ++samples; }
  int samples = 0;
};

TEST_F(BannerWebViewDelegateTest, AShownAdIsSampledAtOnceAndMonitoredWhenInAWindow) {
  for (bool onScreen : {false, true}) {
    SCOPED_TRACE(onScreen ? "in a window" : "in no window");
    auto sampled = std::make_shared<CountingMonitorDelegate>();
    // The 60 s interval is far longer than the test, so the one sample counted below must come
    // from the finished load and not from the timer.
    slot->monitor = ORVActiveViewMonitor::initWithView(webView, NSArray::arrayWithObjects({NSNumber::numberWithInt(60)}));
    slot->monitor->setDelegate(sampled);
    slot->onScreen = onScreen;
    slot->currentState = ORVSlotStateRenderingAd;
    loadAd();
    EXPECT_EQ(sampled->samples, 1);
    // The sample is taken in both cases, but a timer for further ones is armed only when the slot
    // is on screen.
    EXPECT_EQ(slot->monitor->updateViewBoundsTimer() != nullptr, onScreen);
    // Cancels the 60 s timer, which would otherwise remain pending after the case is over.
    slot->monitor->stopMonitoring();
  }
}

TEST_F(BannerWebViewDelegateTest, AFinishedLoadInAnyOtherStateOnlyRunsTheBridge) {
  // In this state the ad has already been shown, so another finished load makes no call on the
  // slot and does not even reveal the web view.
  slot->currentState = ORVSlotStateValidAd;
  loadAd();
  EXPECT_TRUE(slot->events.empty());
  EXPECT_TRUE(webView->isHidden());
  EXPECT_TRUE(delegate->hasLoadedAtLeastOnce());
}

TEST_F(BannerWebViewDelegateTest, AFailedLoadFailsTheRequestUnlessTheAdIsShown) {
  for (long state : {ORVSlotStateRenderingAd, ORVSlotStateFetchingAd, ORVSlotStateValidAd}) {
    SCOPED_TRACE(state);
    slot->events.clear();
    slot->currentState = state;
    // The web view's error does not reach the slot as it is. The slot gets a network error in the
    // request error domain instead.
    delegate->webViewDidFailLoadWithError(webView, NSError::errorWithDomain("NSURLErrorDomain", -1004, nullptr));
    if (state == ORVSlotStateValidAd) {
      // An ad already on show survives a failed load, so the slot is not told.
      EXPECT_TRUE(slot->count("didFail") == 0);
      continue;
    }
    ASSERT_EQ(slot->count("didFail"), 1);
    EXPECT_EQ(slot->lastError->domain(), ORVRequestErrorDomain);
    EXPECT_EQ(slot->lastError->code(), kORVErrorNetworkError);
    EXPECT_FALSE(slot->lastReloadTimer);
    EXPECT_FALSE(slot->lastCancelPendingActions);
  }
}

TEST_F(BannerWebViewDelegateTest, AnAdPageThatCannotBeReachedFailsTheRequest) {
  slot->currentState = ORVSlotStateRenderingAd;
  // Nothing listens on the closed port, so the failure comes from a real connection attempt
  // through the web view and not from a direct call to the delegate.
  auto request = NSMutableURLRequest::requestWithURL(
      NSURL::URLWithString("http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/ad.html"));
  webView->loadRequest(request);
  // The ! applies before the ==, so this holds once the count is no longer zero: with one failure,
  // !1 is 0 and 0 == 0 is true.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return !slot->count("didFail") == 0; }));
  EXPECT_EQ(slot->lastError->code(), kORVErrorNetworkError);
  // One entry shows that a single unreachable page is reported once, with no loading calls before
  // it.
  EXPECT_EQ(slot->events, Calls{"didFail"});
}

TEST_F(BannerWebViewDelegateTest, WithoutItsSlotTheDelegateOnlyBridges) {
  touchedAdLoaded(200);
  // The delegate does not keep the slot alive. touchedAdLoaded() has to run before this, because
  // it writes to the slot.
  slot.reset();
  // The same age, touch and type would be a click if the slot were still there.
  EXPECT_FALSE(delegate->isClick(UIWebViewNavigationTypeLinkClicked));
  EXPECT_TRUE(decide("http://landing.example.test/"));
  loadAd();
  // With no slot to tell, the failure is accepted even with a null error, and the earlier load has
  // not revealed the web view.
  delegate->webViewDidFailLoadWithError(webView, nullptr);
  EXPECT_TRUE(webView->isHidden());
}

}  // namespace
