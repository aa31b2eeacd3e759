/*
 * Puts the full-screen web view controller up in a real window and checks where its button, web
 * view, delegates and slot events end up. The usual path is to configure a screen, pass it to
 * present(), which attaches the recording slot and presents from the root controller, read the
 * state, and finish with close(). Both helpers run the animations to their end, so the checks
 * after them see a settled hierarchy. Page loads and script events arrive asynchronously, so tests
 * that need them spin the main context first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/screens/ORVIntrinsicImages.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/web/ORVWebAppWebViewDelegate.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Writes down the SDK events the screen sends.
constexpr const char kRecordingPage[] =
    "<html><body><script>window.got = [];"
    "function ORMA_ReceiveMessage(name){ window.got.push(name); }"
    "</script></body></html>";

// Counts finished loads, which lets a test wait for a page without the screen's own delegate. It
// also serves as the original delegate that the web view must have again after the screen closes.
class Finished : public UIWebViewDelegate {
 public:
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++loads; }
  int loads = 0;
};

class WebAppScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    // A transparent screen is placed in the key window, so this one has to be key before a test
    // presents anything.
    window->makeKeyAndVisible();
  }
  // Runs out animations that a test left in flight, so they don't carry over into the next one.
  void TearDown() override { finishAllAnimations(); }

  // The slot is attached before presenting so that it already hears the first appearance.
  // Finishing the animations lets callers read frames and superviews straight away.
  void present(const std::shared_ptr<ORVWebAppViewController>& screen) {
    screen->setSlot(slot);
    screen->presentFromViewController(root);
    finishAllAnimations();
  }
  // Relinquishing only starts the departure. Running the animations out completes it, so a looping
  // test can present its next screen from the same root.
  void close(const std::shared_ptr<ORVWebAppViewController>& screen) {
    screen->relinquishScreen();
    finishAllAnimations();
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
};

TEST_F(WebAppScreen, TheCloseButtonSitsByTheKindOfAd) {
  for (bool mraid : {false, true}) {
    SCOPED_TRACE(mraid);
    // Set before present(), because the button is placed according to the slot the screen is shown
    // with.
    slot->mraid = mraid;
    auto screen = ORVWebAppViewController::init();
    present(screen);
    CGRect web = screen->webView()->frame();
    CGRect button = screen->closeButton()->frame();
    if (mraid) {
      EXPECT_EQ(button.size.width, 50);
      // The right edges line up: with a web view at x 0 and 320 wide, the button starts at 270.
      EXPECT_EQ(button.origin.x, web.origin.x + web.size.width - 50);
    } else {
      EXPECT_EQ(button.size.width, 32);
      EXPECT_EQ(button.origin.x, web.origin.x);
    }
    EXPECT_EQ(button.origin.y, web.origin.y);
    // The button belongs to the screen's view, not to the web view, so its frame is in the
    // screen's coordinates.
    EXPECT_EQ(screen->closeButton()->superview(), screen->view().get());
    close(screen);
  }
}

TEST_F(WebAppScreen, CustomCloseHidesTheImageButKeepsTheButtonWorking) {
  auto screen = ORVWebAppViewController::init();
  // Custom close is chosen once before the view appears and toggled twice afterwards, so both the
  // initial setup and the later changes are covered.
  screen->setUseCustomClose(true);
  present(screen);
  auto button = screen->closeButton();
  EXPECT_FALSE(button->imageForState(UIControlStateNormal));
  screen->setUseCustomClose(false);
  EXPECT_EQ(button->imageForState(UIControlStateNormal), ORVIntrinsicImages::sharedInstance()->closeButton());
  screen->setUseCustomClose(true);
  EXPECT_FALSE(button->imageForState(UIControlStateNormal));

  // The tap is sent while the image is hidden. It dismisses the screen by itself, which is why no
  // close() follows.
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);
  finishAllAnimations();
  EXPECT_FALSE(root->presentedViewController());
}

// The close control is found by its name, with or without its image.
TEST_F(WebAppScreen, TheCloseButtonIsNamedForAssistiveTechnology) {
  for (bool customClose : {false, true}) {
    SCOPED_TRACE(customClose);
    auto screen = ORVWebAppViewController::init();
    screen->setUseCustomClose(customClose);
    present(screen);
    std::shared_ptr<UIView> named;
    for (const auto& view : screen->view()->subviews()) {
      // Only direct subviews are searched and the last match is kept, so another view with the
      // same label further on would fail the comparison below.
      if (view->accessibilityLabel() == "Close Advertisement") named = view;
    }
    EXPECT_EQ(named, screen->closeButton());
    EXPECT_EQ(accessibleElement(screen->view(), "Close Advertisement"), screen->closeButton());
    close(screen);
  }
}

TEST_F(WebAppScreen, ALoadAskedForBeforeTheFirstAppearanceRunsThen) {
  auto screen = ORVWebAppViewController::init();
  screen->loadHTMLBaseURL(NSStr("<p>hello</p>"), NSURL::URLWithString("http://app.example.test/"));
  // Neither the empty request nor the empty HTML may replace the load already waiting: the page
  // must still read "hello" at the end.
  screen->load(nullptr);
  screen->loadHTMLBaseURL(nullptr, nullptr);
  present(screen);
  auto delegate = screen->webViewDelegate();
  ASSERT_TRUE(delegate);
  EXPECT_EQ(screen->webView()->delegate(), delegate);
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->hasLoadedAtLeastOnce(); }));
  EXPECT_EQ(screen->webView()->stringByEvaluatingJavaScriptFromString("document.body.textContent"), "hello");
  close(screen);
}

TEST_F(WebAppScreen, TheSlotFollowsEveryAppearance) {
  auto screen = ORVWebAppViewController::init();
  present(screen);
  close(screen);
  // An exact count catches a repeated event as well as a missing one.
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "interstitialViewWillAppear"), 1);
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "interstitialViewWillDisappear"), 1);
}

TEST_F(WebAppScreen, AnExpandedBannerGoesBackWhereItCameFrom) {
  auto banner = std::make_shared<UIView>(CGRectMake(0, 400, 320, 50));
  root->view()->addSubview(banner);
  auto webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
  auto owner = std::make_shared<UIViewController>();
  auto finished = std::make_shared<Finished>();
  webView->setDelegate(finished);
  webView->setViewController(owner);
  banner->addSubview(webView);
  webView->loadHTMLString(kRecordingPage, NSURL::URLWithString("http://ads.example.test/"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return finished->loads > 0; }));
  // The counting delegate doesn't mark the page as loaded, so the test does. The expected "onshow"
  // right after "expanding" depends on this mark.
  webView->setDidReceiveLoadEvent(true);

  // The inner scope drops the test's own strong reference to the screen. The weak one then shows
  // whether anything else, such as the web view, still keeps it alive.
  std::weak_ptr<ORVWebAppViewController> weakScreen;
  {
    auto screen = ORVWebAppViewController::initWithWebView(webView);
    weakScreen = screen;
    EXPECT_TRUE(screen->isExpandable());
    present(screen);
    EXPECT_EQ(webView->superview(), screen->view().get());
    EXPECT_EQ(webView->viewController(), screen);
    // While the web view is away, a rendered view stands in its place inside the banner.
    ASSERT_TRUE(screen->renderedBanner());
    EXPECT_EQ(screen->renderedBanner()->superview(), banner.get());
    close(screen);
  }
  EXPECT_EQ(webView->superview(), banner.get());
  // The original height of 50 is back, whatever size the web view had on the screen.
  EXPECT_EQ(webView->frame().size.height, 50);
  EXPECT_EQ(webView->delegate(), finished);
  EXPECT_EQ(webView->viewController(), owner);
  ASSERT_TRUE(runMainLoopUntil([&] { return weakScreen.expired(); }, 5));
  // Script events reach the page asynchronously. Waiting for "collapsed", the last of them, makes
  // the list complete before its order is compared.
  ASSERT_TRUE(spinMainContextUntilInTime([&] {
    return webView->stringByEvaluatingJavaScriptFromString("window.got.join()").find("collapsed") != std::string::npos;
  }));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("window.got.join()"), "expanding,onshow,onhide,collapsed")
      << "the page had loaded, so it hears onshow as soon as the screen is up";
}

TEST_F(WebAppScreen, LeavingForAnotherApplicationKeepsTheScreenForOneReturn) {
  auto screen = ORVWebAppViewController::init();
  screen->loadHTMLBaseURL(NSStr("<p>app</p>"), nullptr);
  present(screen);
  auto delegate = screen->webViewDelegate();
  // The load matters: the next test sets the same flag without one and gets the opposite first
  // answer.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->hasLoadedAtLeastOnce(); }));
  delegate->opener()->setDidOpenAnotherApplication(true);
  // The first question uses up the flag and spares the screen; the second finds nothing left and
  // allows the dismissal.
  EXPECT_FALSE(screen->shouldDismissOnAppClose());
  EXPECT_TRUE(screen->shouldDismissOnAppClose());
  close(screen);
}

TEST_F(WebAppScreen, APageThatNeverLoadedClosesOnReturn) {
  auto screen = ORVWebAppViewController::init();
  present(screen);
  screen->webViewDelegate()->opener()->setDidOpenAnotherApplication(true);
  EXPECT_TRUE(screen->shouldDismissOnAppClose());
  close(screen);
}

TEST_F(WebAppScreen, TheInterstitialIsHeldWeakly) {
  class Interstitial : public NSObject, public ORVScreenInterstitial {
   public:
    std::shared_ptr<ORVSlotProtocol> interstitialSlot() const override { return slot; }
    std::shared_ptr<ORVSlotProtocol> slot;
  };
  auto interstitial = std::make_shared<Interstitial>();
  interstitial->slot = slot;
  auto screen = ORVWebAppViewController::initWithWebViewForInterstitial(ORVWebView::initWithFrame(CGRectZero),
                                                                      interstitial);
  EXPECT_EQ(screen->interstitialSlot(), slot);
  EXPECT_FALSE(screen->isPresented());
  // This was the only strong reference to the interstitial. The slot itself still lives in the
  // fixture, so losing it here shows that the screen reaches it through the interstitial alone.
  interstitial.reset();
  EXPECT_FALSE(screen->interstitialSlot());
}

// A transparent screen goes into the key window instead of being presented;
// it leaves the status bar alone, and when the creative opened something
// the screen goes without the slot hearing of a dismissal.
TEST_F(WebAppScreen, ATransparentScreenOpeningSomethingLeavesWithoutSlotCallbacks) {
  auto application = UIApplication::sharedApplication();
  // Starts with a visible status bar, so that a screen hiding it would be noticed.
  application->setStatusBarHidden(false);
  auto screen = ORVWebAppViewController::init();
  screen->setTransparentInterstitial(true);
  present(screen);
  EXPECT_TRUE(screen->displayingAsTransparentInterstitial());
  EXPECT_EQ(screen->view()->superview(), window.get());
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(screen->hostViewController(), root);
  EXPECT_FALSE(application->isStatusBarHidden());
  EXPECT_EQ(screen->webViewDelegate()->opener()->delegate(), screen) << "it hears what the opener opened";

  // Drops the events of the appearance, so the counts below cover only the departure.
  slot->events.clear();
  screen->didOpenInApplication();
  EXPECT_FALSE(screen->displayingAsTransparentInterstitial()) << "at once, not after the fade";
  EXPECT_TRUE(screen->view()->superview()) << "still fading";
  finishAllAnimations();
  EXPECT_FALSE(screen->view()->superview());
  EXPECT_FALSE(screen->hostViewController());
  for (const char* event : {"adWillDismissScreen", "adDidDismissScreen"}) {
    EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), event), 0) << event;
  }
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "interstitialViewWillDisappear"), 1)
      << "viewability ends with the screen";
}

TEST_F(WebAppScreen, AnOpaqueScreenIgnoresTheOpenersReport) {
  auto screen = ORVWebAppViewController::init();
  present(screen);
  // The same report that removes a transparent screen; here the screen must still be presented
  // after all animations have run.
  screen->didOpenInApplication();
  finishAllAnimations();
  EXPECT_EQ(root->presentedViewController(), screen);
  close(screen);
}

}  // namespace
