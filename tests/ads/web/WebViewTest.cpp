/*
 * Exercises the ad web view on its own: its configuration, script events, orientation, saved
 * placement and the debug dialog that a swipe brings up. A watching delegate takes the place of
 * the bridge, allowing every navigation and noting it, so whatever the bridge would set on the
 * view has to be set by hand. The recording page keeps its findings in script variables, which
 * tests read back as text. The dialog tests add a window and move a finger through it, so gesture,
 * dialog and buttons are reached by way of the window's touches.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVAdURLStash.h"
#include "ads/web/ORVWebView.h"
#include "ads/web/internal/BadAdReportFiler.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/services/UIPasteboard.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/web/FakeBrowserScreen.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Collects the script events the client sends and counts the page's
// orientation-change events.
constexpr const char kRecordingWebPage[] =
    "<html><body><script>"
    "window.got = [];window.turns = 0;"
    "window.addEventListener('orientationchange', function(){ window.turns++; });"
    "function ORMA_ReceiveMessage(name, info){"
    "  window.got.push(name + '|' + info.version + '|' + (typeof info.device));"
    "}"
    "</script></body></html>";

// Allows everything and keeps address and type, so that a request made by the view itself, such as
// the one for the toolbar, can be checked afterwards. Failed loads count as ended too.
class LoadWatcher : public UIWebViewDelegate {
 public:
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&, const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType type) override {
    asked.push_back({request->URL() ? request->URL()->absoluteString() : "", type});
    return true;
  }
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) override { ++ended; }
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>&, const NSErrorPtr&) override { ++ended; }
  std::vector<std::pair<std::string, UIWebViewNavigationType>> asked;
  int ended = 0;
};

class AdWebViewTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    watcher = std::make_shared<LoadWatcher>();
    webView->setDelegate(watcher);
  }
  // Tests install a filer that refers to their local variables, so it must not stay in place for a
  // later test.
  void TearDown() override { setBadAdReportFiler({}); }

  void loadRecordingPage(const std::string& base = "http://ads.example.test/ad.html") {
    // Compares with the count at the start, so each call waits for its own load and can be
    // repeated within a test.
    int before = watcher->ended;
    webView->loadHTMLString(kRecordingWebPage, NSURL::URLWithString(base));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return watcher->ended > before; }));
  }
  // Results come back as strings, which is why numbers are compared as "90" or "1".
  std::string eval(const std::string& script) { return webView->stringByEvaluatingJavaScriptFromString(script); }

  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<LoadWatcher> watcher;
};

// Creation has already applied the base configuration. Calling reset() again must not add a second
// recognizer, and configureAsAdView() then turns some settings round: pages no longer scale to
// fit, media needs a user action and the view is hidden.
TEST_F(AdWebViewTest, CreationAppliesTheBaseConfigurationAndTheDebugGesture) {
  EXPECT_TRUE(webView->showDebug());
  EXPECT_TRUE(webView->clipsToBounds());
  EXPECT_TRUE(webView->scalesPageToFit());
  EXPECT_FALSE(webView->isOpaque());
  EXPECT_EQ(webView->autoresizingMask(), 18u);
  EXPECT_TRUE(webView->allowsInlineMediaPlayback());
  EXPECT_FALSE(webView->mediaPlaybackRequiresUserAction());
  ASSERT_NE(webView->gesture(), nullptr);
  ASSERT_EQ(webView->gestureRecognizers().size(), 1u);
  EXPECT_EQ(webView->gestureRecognizers()[0], webView->gesture());
  EXPECT_EQ(webView->gesture()->view(), webView.get());
  EXPECT_EQ(webView->gesture()->delegate(), webView->gestureDelegate());

  webView->reset();  // again: still one gesture, acting once
  ASSERT_EQ(webView->gestureRecognizers().size(), 1u);

  // Switched off first, so the check below shows that configureAsAdView() turns scrolling on and
  // does not merely leave it on.
  webView->setScrollEnabled(false);
  webView->configureAsAdView();
  EXPECT_TRUE(webView->scrollEnabled());
  EXPECT_FALSE(webView->scalesPageToFit());
  EXPECT_TRUE(webView->mediaPlaybackRequiresUserAction());
  EXPECT_TRUE(webView->isHidden());
}

TEST_F(AdWebViewTest, SdkEventsWaitForTheLoadEvent) {
  webView->loadHTMLString(kRecordingWebPage, NSURL::URLWithString("http://ads.example.test/ad.html"));
  EXPECT_FALSE(webView->didReceiveLoadEvent());
  webView->notifyOfSdkEvent("onshow");  // dropped, not queued
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return watcher->ended > 0; }));
  // The condition is never true, so this simply lets a tenth of a second pass, in which an event
  // that had been queued would reach the page.
  spinMainContextUntil([] { return false; }, 0.1);
  EXPECT_EQ(eval("window.got.join(',')"), "");

  webView->setDidReceiveLoadEvent(true);  // as the bridge does on the finished load
  webView->notifyOfSdkEvent("onhide");
  // Polls because the event may reach the page after the call returns. A length of exactly 1 also
  // shows that the dropped "onshow" did not come along.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return eval("window.got.length") == "1"; }));
  // The page joins the event's name, the version and the type of the device entry with bars, which
  // shows that the information arrived as an object with those members.
  EXPECT_EQ(eval("window.got[0]"), "onhide|orma-sdk-i-v6.11.1|string");

  // A new document clears the flag again.
  loadRecordingPage();
  EXPECT_FALSE(webView->didReceiveLoadEvent());
}

// Both calls change window.orientation, but only forceRotateToOrientation() adds to the page's
// count of change events: after didRotateToOrientation() the angle is -90 and the count is still
// 1.
TEST_F(AdWebViewTest, WindowOrientationIsAnnouncedOncePerChange) {
  loadRecordingPage();
  webView->forceRotateToOrientation(ORVInterfaceOrientationLandscapeRight);
  EXPECT_EQ(eval("window.orientation"), "90");
  EXPECT_EQ(eval("window.turns"), "1");
  webView->forceRotateToOrientation(ORVInterfaceOrientationLandscapeRight);  // the same: ignored
  EXPECT_EQ(eval("window.turns"), "1");
  webView->didRotateToOrientation(ORVInterfaceOrientationLandscapeLeft);
  EXPECT_EQ(eval("window.orientation"), "-90");
  EXPECT_EQ(eval("window.turns"), "1");
  // Values that name no orientation are ignored, and the view keeps the last valid one.
  for (long invalid : {0L, 5L, -1L}) {
    webView->forceRotateToOrientation(invalid);
    EXPECT_EQ(webView->orientation(), ORVInterfaceOrientationLandscapeLeft) << invalid;
  }
  webView->didRotateToOrientation(ORVInterfaceOrientationPortraitUpsideDown);
  EXPECT_EQ(eval("window.orientation"), "180");
}

// The stash is checked straight after each call, without waiting for a load, so loadHTMLString()
// itself makes the entry. It hands out a plain pointer to the view: the old entry must go when the
// address changes, and the last one when the view is destroyed.
TEST_F(AdWebViewTest, LoadedBaseURLFollowsTheViewInTheStash) {
  auto first = NSURL::URLWithString("http://ads.example.test/first.html");
  auto second = NSURL::URLWithString("http://ads.example.test/second.html");
  webView->loadHTMLString("<p>1</p>", first);
  EXPECT_EQ(ORVAdURLStash::viewForURL(first), webView.get());
  webView->loadHTMLString("<p>2</p>", second);
  EXPECT_EQ(ORVAdURLStash::viewForURL(first), nullptr);
  EXPECT_EQ(ORVAdURLStash::viewForURL(second), webView.get());
  webView.reset();
  EXPECT_EQ(ORVAdURLStash::viewForURL(second), nullptr);
}

TEST_F(AdWebViewTest, SavedPlacementComesBack) {
  auto banner = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
  auto screen = std::make_shared<UIResponder>();
  auto fullScreen = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
  auto otherDelegate = std::make_shared<LoadWatcher>();

  webView->restoreState();  // nothing saved: nothing happens
  EXPECT_EQ(webView->superview(), nullptr);

  banner->addSubview(webView);
  webView->setViewController(screen);
  // From here superview, frame, delegate and controller are all changed, so each of them must come
  // back from the saved state.
  webView->saveState();
  fullScreen->addSubview(webView);
  webView->setFrame(CGRectMake(0, 0, 320, 480));
  webView->setDelegate(otherDelegate);
  webView->setViewController(nullptr);

  webView->restoreState();
  EXPECT_EQ(webView->superview(), banner.get());
  EXPECT_TRUE(CGRectEqualToRect(webView->frame(), CGRectMake(0, 0, 320, 50)));
  EXPECT_EQ(webView->delegate(), watcher);
  EXPECT_EQ(webView->viewController(), screen);
  // Restoring uses the state up. The view then holds on to neither the old superview nor the old
  // delegate, and saveState() has to be called again before another restore.
  EXPECT_FALSE(webView->savedState());
  EXPECT_EQ(webView->savedSuperview(), nullptr);
  EXPECT_EQ(webView->savedDelegate(), nullptr);
}

TEST_F(AdWebViewTest, HitTestMarksTheViewTouched) {
  EXPECT_FALSE(webView->touched());
  // Hit-testing alone is enough to set the mark; no touch is delivered here.
  webView->hitTest(CGPointMake(10, 10), nullptr);
  EXPECT_TRUE(webView->touched());
}

// The ad web view in a shown window, driven by a finger as a user would.
class DebugDialogTest : public AdWebViewTest {
 protected:
  void SetUp() override {
    // Must run first, as it creates the web view that is added to the window below.
    AdWebViewTest::SetUp();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(webView);
  }

  // One finger right, left, right, left along a line, 20 points each leg.
  void swipeDebugGesture() {
    // Starts inside the web view, which covers the top 50 points of the window. The x position
    // runs 100, 120, 100, 120, 100 while y stays at 20, one move for each point.
    CGPoint at = CGPointMake(100, 20);
    window->touchDown(at);
    for (int leg = 0; leg < 4; ++leg) {
      double step = leg % 2 == 0 ? 1 : -1;
      for (int i = 0; i < 20; ++i) {
        at = CGPointMake(at.x + step, at.y);
        window->touchMove(at);
      }
    }
    window->touchUp(at);
  }

  void tapButton(long index) {
    auto button = webView->alertView()->buttonAtIndex(index);
    ASSERT_NE(button, nullptr) << index;
    CGRect bounds = button->bounds();
    // Converts the button's centre to window coordinates, so the tap has to find the button
    // through the window, as a finger would.
    window->tap(button->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), window.get()));
  }

  std::shared_ptr<UIWindow> window;
};

// Missing text and empty text differ: without text the dialog has no Copy or Report button, while
// with empty text both are shown but do nothing. Only real text reaches the pasteboard and the
// filer.
TEST_F(DebugDialogTest, ButtonsAndTheirActions) {
  struct Case {
    const char* name;
    std::optional<std::string> debugText;
    std::string message;
    std::vector<std::string> buttons;
    bool acts;  // copy and report do something
  };
  const std::vector<std::string> all = {"OK", "Publisher Toolbar", "Copy", "Report"};
  std::vector<Case> cases = {
      {"no text", std::nullopt, "Creative information is not available", {"OK", "Publisher Toolbar"}, false},
      {"empty text", std::string(), "", all, false},
      {"text", std::string("creative 42"), "creative 42", all, true},
  };
  for (const auto& c : cases) {
    // Run again for each case to get a fresh view, watcher and window; otherwise the toolbar
    // requests of earlier cases would add to the count checked below.
    SetUp();
    std::vector<std::string> reports;
    setBadAdReportFiler([&](const std::string& text) { reports.push_back(text); });
    // A known content, so that a pasteboard nobody wrote to can be told from one that was
    // overwritten.
    UIPasteboard::generalPasteboard()->setString("before");
    webView->setAdDebugDialog(c.debugText);

    for (long index = 0; index < static_cast<long>(c.buttons.size()); ++index) {
      // Each tap closes the dialog, so every button needs a new swipe.
      swipeDebugGesture();
      auto alert = webView->alertView();
      ASSERT_NE(alert, nullptr) << c.name;
      ASSERT_TRUE(alert->isVisible()) << c.name;
      EXPECT_EQ(alert->superview(), window.get()) << c.name;
      EXPECT_EQ(window->subviews().back().get(), alert.get()) << c.name;  // over everything else
      EXPECT_EQ(alert->title(), "Debug Creative Info") << c.name;
      EXPECT_EQ(alert->message(), c.message) << c.name;
      EXPECT_EQ(alert->buttonTitles(), c.buttons) << c.name;
      EXPECT_EQ(alert->cancelButtonIndex(), 0) << c.name;
      tapButton(index);
      EXPECT_FALSE(alert->isVisible()) << c.name << " " << index;
    }
    // The text is dereferenced only where acts is true, and the one such case has text.
    EXPECT_EQ(*UIPasteboard::generalPasteboard()->string(), c.acts ? *c.debugText : "before") << c.name;
    EXPECT_EQ(reports, c.acts ? std::vector<std::string>{*c.debugText} : std::vector<std::string>{}) << c.name;
    // Of all the buttons tapped, only the toolbar one asks the delegate for a navigation, and it
    // does so once.
    ASSERT_EQ(watcher->asked.size(), 1u) << c.name;
    EXPECT_EQ(watcher->asked[0].first, NSURL::URLWithString(kORVPublisherToolbarURLString)->absoluteString()) << c.name;
    EXPECT_EQ(watcher->asked[0].second, UIWebViewNavigationTypeOther) << c.name;
  }
}

TEST_F(DebugDialogTest, GestureShowsNothingWhenDebugIsOff) {
  webView->setShowDebug(false);
  swipeDebugGesture();
  EXPECT_EQ(webView->alertView(), nullptr);
  EXPECT_EQ(window->subviews().size(), 1u);
}

TEST_F(DebugDialogTest, GestureRunsBesideThePagesOwnRecognizers) {
  // A drag recognizer of the page's container recognises early in the swipe;
  // the debug gesture must not be failed by it.
  int pans = 0;
  auto pan = std::make_shared<UIPanGestureRecognizer>(nullptr, [&](UIGestureRecognizer*) { ++pans; });
  window->addGestureRecognizer(pan);
  EXPECT_EQ(webView->gesture()->delegate(), webView->gestureDelegate());
  swipeDebugGesture();
  // Makes sure that the other recognizer really did recognise; otherwise the dialog would prove
  // nothing about the two running together.
  EXPECT_GT(pans, 0);
  ASSERT_NE(webView->alertView(), nullptr);
  EXPECT_TRUE(webView->alertView()->isVisible());
}

// The dialog can outlive the view that opened it, so the view must clear itself as delegate when
// it goes. Button 1 is the toolbar button, whose action would show up in watcher->asked if it
// still arrived.
TEST_F(DebugDialogTest, ReleasedViewLeavesTheDialogWithoutADelegate) {
  swipeDebugGesture();
  auto alert = webView->alertView();
  ASSERT_NE(alert, nullptr);
  // Shows when the view is really gone: dropping the superview's and the fixture's references need
  // not destroy it at once.
  std::weak_ptr<ORVWebView> weak = webView;
  webView->removeFromSuperview();
  webView.reset();
  // The recognizer lets go of its touches (and their view) at the next turn.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return weak.expired(); }));
  EXPECT_EQ(alert->delegate(), nullptr);
  auto button = alert->buttonAtIndex(1);
  ASSERT_NE(button, nullptr);
  button->sendActionsForControlEvents(UIControlEventTouchUpInside);  // must not reach the released view
  EXPECT_FALSE(alert->isVisible());
  EXPECT_TRUE(watcher->asked.empty());
}

// Setting a controller that is not the in-app browser is ignored rather than clearing the one
// already set, so both getters still return the first.
TEST(BrowserWebViewTest, OnlyTheInAppBrowserBecomesItsScreen) {
  auto view = ORVBrowserWebView::initWithFrame(CGRectMake(0, 0, 320, 480));
  auto browser = std::make_shared<FakeBrowserScreen>();
  auto other = std::make_shared<UIViewController>();
  view->setViewController(browser);
  view->setViewController(other);
  EXPECT_EQ(view->viewController(), browser);
  EXPECT_EQ(view->browserViewController(), browser);
}

// The gesture delegate lets the debug gesture run beside other recognizers and refuses only a pair
// of debug gestures, for which the same recognizer is passed on both sides here.
TEST(WebViewGestureDelegateTest, NeverBlocksThePageButDoesNotPairWithAnotherDebugGesture) {
  ORVUIWebViewGestureDelgate gestureDelegate;
  ORVImpressionTicketGestureRecognizer ticket;
  UIGestureRecognizer other;
  EXPECT_TRUE(gestureDelegate.gestureRecognizerShouldBegin(&ticket));
  EXPECT_TRUE(gestureDelegate.gestureRecognizerShouldReceiveTouch(&ticket, nullptr));
  EXPECT_TRUE(gestureDelegate.gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(&ticket, &other));
  EXPECT_FALSE(gestureDelegate.gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(&ticket, &ticket));
}

}  // namespace
