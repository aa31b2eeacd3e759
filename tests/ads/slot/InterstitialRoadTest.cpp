// The interstitial from end to end with the loopback ad server: loaded,
// presented over the application's root view controller with every delegate
// call in order, and closed by its close button or by the creative's own
// "close" message; presented too early; used twice; and the page's web
// actions that stop or keep the slot's pending work.
#include "tests/ads/slot/InterstitialRoad.h"

#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/web/PageElementTaps.h"

namespace {

const std::vector<std::string> kShownAndClosed = {"interstitialDidReceiveAd", "interstitialWillPresentScreen",
                                                  "interstitialWillDismissScreen", "interstitialDidDismissScreen"};

class PlainInterstitialRoad : public InterstitialRoad {
 protected:
  void SetUp() override { serve("interstitial-plain"); }

  // Presents the ready interstitial; answers its screen.
  std::shared_ptr<ORVWebAppViewController> present(const std::shared_ptr<ORVInterstitial>& interstitial) {
    auto screen = interstitial->viewController();
    EXPECT_TRUE(screen);
    interstitial->presentFromRootViewController(scene.rootController);
    settle();
    return screen;
  }
};

TEST_F(PlainInterstitialRoad, ShownOverTheAppWithEveryDelegateCallAndClosedByItsCloseButton) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidReceiveAd"});

  auto screen = present(interstitial);
  ASSERT_TRUE(screen);
  EXPECT_EQ(scene.rootController->presentedViewController(), screen);
  EXPECT_TRUE(interstitial->hasBeenUsed());
  EXPECT_FALSE(interstitial->viewController()) << "the screen is let go once shown";
  EXPECT_FALSE(interstitial->slot()->webView()) << "the screen holds the web view now";
  EXPECT_EQ(screen->webView()->superview(), screen->view().get());
  EXPECT_EQ(screen->slot(), interstitial->slot());
  EXPECT_TRUE(interstitial->isReady()) << "the slot still has its ad";
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen"}));
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), 1u);

  ASSERT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));
  EXPECT_TRUE(windowShowsColourAt(CGPointMake(160, 120), 0x15, 0x65, 0xc0)) << "the creative covers the app";
  writeScreenshot("interstitial-shown.png");

  tapCloseButton(screen);
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls, kShownAndClosed);
  EXPECT_FALSE(scene.rootController->presentedViewController());
}

TEST_F(PlainInterstitialRoad, TheCreativesOwnCloseMessageClosesIt) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = present(interstitial);
  ASSERT_TRUE(screen);
  ASSERT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));

  screen->webView()->stringByEvaluatingJavaScriptFromString("creativeClose();");
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialWillDismissScreen"); },
                               kViewabilityDeadline));
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls, kShownAndClosed);
}

TEST_F(PlainInterstitialRoad, PresentingBeforeTheAdIsReadyOnlyLogsAndALaterPresentationWorks) {
  auto interstitial = makeInterstitial();
  interstitial->loadRequest(ORVRequest::request());
  ASSERT_FALSE(interstitial->isReady());

  interstitial->presentFromRootViewController(scene.rootController);
  settle();
  EXPECT_TRUE(log.contains("Cannot present interstitial. It is not ready."));
  EXPECT_FALSE(interstitial->hasBeenUsed());
  EXPECT_FALSE(scene.rootController->presentedViewController());
  EXPECT_TRUE(delegate->calls.empty() || delegate->calls == std::vector<std::string>{"interstitialDidReceiveAd"})
      << testing::PrintToString(delegate->calls) << testing::PrintToString(delegate->errorCodes)
      << testing::PrintToString(log.lines());

  ASSERT_TRUE(runMainLoopUntil([&] { return interstitial->isReady(); }, kViewabilityDeadline));
  auto screen = present(interstitial);
  EXPECT_EQ(scene.rootController->presentedViewController(), screen);
  EXPECT_TRUE(interstitial->hasBeenUsed());
  screen->relinquishScreen();
  waitUntilDismissed(screen);
}

TEST_F(PlainInterstitialRoad, ASecondUseFailsWithTheAlreadyUsedErrorAndLoadsNothing) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = present(interstitial);
  screen->relinquishScreen();
  waitUntilDismissed(screen);
  const std::size_t adRequests = scene.ads.server.requestsTo(AdServer::kAdPath).size();
  delegate->calls.clear();

  interstitial->loadRequest(ORVRequest::request());
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidFailToReceiveAdWithError"});
  EXPECT_EQ(delegate->errorCodes, std::vector<long long>{kORVErrorInterstitialAlreadyUsed});
  const std::string line =
      ORVRequestError::errorWithCode(kORVErrorInterstitialAlreadyUsed, interstitial->request().get())
          ->localizedDescription();
  EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_FALSE(interstitial->slot()->isMakingRequest());

  interstitial->presentFromRootViewController(scene.rootController);
  settle();
  EXPECT_EQ(delegate->errorCodes,
            (std::vector<long long>{kORVErrorInterstitialAlreadyUsed, kORVErrorInterstitialAlreadyUsed}));
  EXPECT_FALSE(scene.rootController->presentedViewController());
  EXPECT_TRUE(drainMainQueue());
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), adRequests) << "no second ad asked for";
}

// An MRAID creative shown as an interstitial: its mraid object is ready in
// the interstitial placement, and its own close control closes the screen.
TEST_F(InterstitialRoad, AnMRAIDInterstitialIsReadyAsOneAndClosedByItsOwnControl) {
  serve("creative:mraid-interstitial");
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen && screen->viewDidAppear());
  auto events = [&] {
    return screen->webView()->stringByEvaluatingJavaScriptFromString("(window.mraidEvents || []).join('|')");
  };
  ASSERT_TRUE(runMainLoopUntil([&] { return events().find("ready:") != std::string::npos; }, kViewabilityDeadline))
      << events();
  EXPECT_NE(events().find(":interstitial"), std::string::npos) << events();

  ASSERT_TRUE(tapPageElement(*scene.window, *screen->webView(), "close"));
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialWillDismissScreen"); },
                               kViewabilityDeadline))
      << events();
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls, kShownAndClosed);
}

// A device turn while an MRAID interstitial is shown: the ad screen on top
// decides the turn over an application that stays upright, the page hears
// the new orientation, and the close button comes back at the web view's
// top-right corner, where a tap through the window still closes the screen.
TEST_F(InterstitialRoad, AnMRAIDInterstitialsCloseButtonFollowsADeviceTurnAndStillCloses) {
  serve("creative:mraid-interstitial");
  LaunchedApplication launched(*scene.application);
  ASSERT_FALSE(scene.rootController->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeRight))
      << "the application alone stays upright";

  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen && screen->viewDidAppear());
  auto pageSees = [&](const char* script) { return screen->webView()->stringByEvaluatingJavaScriptFromString(script); };
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return pageSees("(window.mraidEvents || []).join('|')").find("ready:") != std::string::npos; },
      kViewabilityDeadline));
  ASSERT_TRUE(interstitial->slot()->isMRAIDEnabled());
  EXPECT_EQ(pageSees("String(window.orientation)"), "0");

  launched.turnDevice(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(scene.application->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
  EXPECT_EQ(screen->interfaceOrientation(), UIInterfaceOrientationLandscapeRight);
  EXPECT_TRUE(hasRunningAnimations()) << "the close button fades out and back in";
  settle();
  EXPECT_EQ(pageSees("String(window.orientation)"), "90");

  auto button = screen->closeButton();
  ASSERT_TRUE(button);
  const CGRect content = screen->webView()->frame();
  EXPECT_EQ(button->superview(), screen->webView()->superview());
  EXPECT_TRUE(CGRectEqualToRect(button->frame(), CGRectMake(CGRectGetMaxX(content) - 50, content.origin.y, 50, 50)))
      << NSStringFromCGRect(button->frame()) << " over " << NSStringFromCGRect(content);
  EXPECT_TRUE(CGAffineTransformIsIdentity(button->transform()));
  EXPECT_EQ(button->alpha(), 1);
  EXPECT_FALSE(button->isHidden());
  const CGPoint middle = button->convertPointToView(CGPointMake(25, 25), nullptr);
  EXPECT_EQ(scene.window->hitTest(middle, nullptr).get(), button.get()) << "nothing covers the button";

  tapCloseButton(screen);
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls, kShownAndClosed);

  launched.turnDevice(UIDeviceOrientationPortrait);
  EXPECT_EQ(scene.application->statusBarOrientation(), UIInterfaceOrientationPortrait);
}

// The slot waits for an ad that never comes; a web action of its own page
// without an action name, or an "open", stops that wait, and the publisher
// hears that the load failed.
TEST_F(InterstitialRoad, OnlyItsOwnPagesPlainAndOpenActionsCancelTheSlotsPendingWork) {
  serve("never");
  struct Case {
    const char* name;
    bool fromItsOwnWebView;
    const char* action;  // nullptr: a plain URL, no action name
    bool cancels;
  };
  const Case cases[] = {
      {"another web view's plain URL", false, nullptr, false},
      {"another web view's open", false, "open", false},
      {"its own plain URL", true, nullptr, true},
      {"its own open", true, "open", true},
      {"its own expand", true, "expand", false},
      {"its own close", true, "close", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->calls.clear();
    auto interstitial = makeInterstitial();
    interstitial->loadRequest(ORVRequest::request());
    ASSERT_TRUE(runMainLoopUntil([&] { return interstitial->slot()->state() == ORVSlotStateFetchingAd; },
                                 kViewabilityDeadline));
    auto otherWebView = ORVWebView::initWithFrame(CGRectMake(0, 0, 10, 10));
    auto sender = c.fromItsOwnWebView ? interstitial->slot()->webView() : otherWebView;
    auto info = NSMutableDictionary::dictionary();
    info->setObjectForKey(NSStr("http://127.0.0.1/somewhere"), "u");
    if (c.action) info->setObjectForKey(NSStr(c.action), "a");
    NSNotificationCenter::defaultCenter()->postNotificationName(kORVDidReceiveWebActionNotification, sender, info);
    EXPECT_EQ(interstitial->slot()->state() == ORVSlotStateIdle, c.cancels);
    EXPECT_EQ(delegate->calls, c.cancels ? std::vector<std::string>{"interstitialDidFailToReceiveAdWithError"}
                                         : std::vector<std::string>{});
  }
}

// Creatives that load frames of their own: in their page, by a script while
// the page loads, or well after it has loaded. A frame is no action of the
// page: the interstitial is ready exactly once and stays ready, and it is
// shown and closed as any other.
TEST_F(InterstitialRoad, AnInterstitialWhosePageLoadsFramesIsReadyOnceAndStaysReady) {
  const struct {
    const char* name;
    const char* frame;
  } cases[] = {
      {"a frame in the page", R"(<iframe src="{{HTTP_ORIGIN}}/landing?frame=static"></iframe>)"},
      {"a frame a script adds", R"(<script>var f = document.createElement("iframe");
         f.src = "{{HTTP_ORIGIN}}/landing?frame=scripted"; document.body.appendChild(f);</script>)"},
      {"a frame added after the load", R"(<script>setTimeout(function () {
         var f = document.createElement("iframe"); f.src = "{{HTTP_ORIGIN}}/landing?frame=late";
         document.body.appendChild(f); }, 1500);</script>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate->calls.clear();
    scene.ads.server.setAdResponse(
        AdServer::htmlAd("interstitial-plain.html", {{"</body>", std::string(c.frame) + "</body>"}}));
    const std::size_t framesBefore = scene.ads.server.requestsTo(AdServer::kLandingPath).size();
    auto interstitial = makeInterstitial();
    interstitial->loadRequest(ORVRequest::request());
    ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->calls.empty(); }, kViewabilityDeadline))
        << "neither ready nor failed; the slot is in state " << interstitial->slot()->state();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidReceiveAd"});
    // The frame's request reaches the server after the web view let it load.
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return scene.ads.server.requestsTo(AdServer::kLandingPath).size() > framesBefore; },
        kViewabilityDeadline));
    settle();
    EXPECT_TRUE(interstitial->isReady());
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidReceiveAd"});

    auto screen = presentUntilShown(interstitial);
    ASSERT_TRUE(screen);
    tapCloseButton(screen);
    waitUntilDismissed(screen);
    EXPECT_EQ(delegate->calls, kShownAndClosed);
  }
}

}  // namespace
