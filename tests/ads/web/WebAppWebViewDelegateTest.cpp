/*
 * Tests the web view delegate of a full-screen web app with a real ORVWebView and a fake screen.
 * The screen holds the web view and the ad's slot, the web view is given the screen and the
 * delegate, and the delegate gets from the screen what it needs about the ad and the host. Some
 * tests load a small page that writes down the events it receives and read its list back by
 * script; others call the delegate's methods directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVStatisticDictionary.h"
#include "ads/web/ORVWebAppWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/web/AdClock.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Records the SDK events the page receives.
constexpr const char kRecordingPage[] =
    "<html><body><script>window.got = [];"
    "function ORMA_ReceiveMessage(name, info){ window.got.push(name); }"
    "</script></body></html>";

// The full-screen web-app screen as the delegate sees it.
class FakeWebAppScreen : public UIViewController, public ORVWebAppScreenProtocol {
 public:
  NS_DECLARE_CLASS_NAMED("ORVWebAppViewController")
  std::shared_ptr<ORVSlotProtocol> adSlot() const override { return slot; }
  void relinquishScreen() override {}
  bool viewDidAppear() const override { return true; }
  std::shared_ptr<ORVWebView> webView() const override { return adWebView; }
  bool useCustomClose() const override { return false; }
  void setUseCustomClose(bool) override {}
  bool transparentInterstitial() const override { return transparent; }
  void setTransparentInterstitial(bool value) override { transparent = value; }
  std::shared_ptr<UIViewController> hostViewController() const override { return host; }
  std::shared_ptr<ORVSlotProtocol> interstitialSlot() const override { return shownInterstitialSlot; }
  bool isPresented() const override { return false; }

  std::shared_ptr<ORVSlotProtocol> slot;
  // Null unless a test sets it; a delegate made while a slot is here gets the app event handler as
  // its fifth.
  std::shared_ptr<ORVSlotProtocol> shownInterstitialSlot;
  std::shared_ptr<ORVWebView> adWebView;
  std::shared_ptr<UIViewController> host;
  bool transparent = false;
};

// Keeps the order of the handler list, so comparing the names checks the order as well.
std::vector<std::string> handlerNames(const ORVWebViewDelegate& delegate) {
  std::vector<std::string> names;
  for (const auto& handler : delegate.omsgHandlers()) names.push_back(handler->className());
  return names;
}

class WebAppWebViewDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // Lets the ad clock get well past the small start time of 7 that one test puts in by hand, so
    // that an end time recorded later is greater.
    runUntilTheAdClockReads(1000);
    slot->statistics = std::make_shared<ORVStatisticDictionary>();
    screen->slot = slot;
    screen->adWebView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 480));
    screen->adWebView->setViewController(screen);
    // The screen is filled in before the delegate is made from it, and the delegate is attached
    // last, so the load callbacks find everything in place.
    delegate = ORVWebAppWebViewDelegate::initWithWebAppViewController(screen);
    screen->adWebView->setDelegate(delegate);
  }

  void loadPage() {
    // The address serves as the base URL of the given HTML; the page itself is not fetched from
    // it.
    screen->adWebView->loadHTMLString(kRecordingPage, NSURL::URLWithString("http://ads.example.test/expanded.html"));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return screen->adWebView->didReceiveLoadEvent(); }));
  }
  // After the queued deliveries into the page have run.
  std::string eventsSeenByThePage() {
    // Events reach the page through the main loop, so reading the list at once could miss them.
    // The wait also gives an unwanted second event time to show: one gives "onshow", two would
    // give "onshow,onshow".
    runMainLoopFor(0.1);
    return screen->adWebView->stringByEvaluatingJavaScriptFromString("window.got.join(',')");
  }

  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<FakeWebAppScreen> screen = std::make_shared<FakeWebAppScreen>();
  std::shared_ptr<ORVWebAppWebViewDelegate> delegate;
};

TEST_F(WebAppWebViewDelegateTest, AddsWebAppMessagesAndAppEventsOfAnInterstitial) {
  EXPECT_EQ(handlerNames(*delegate), (std::vector<std::string>{"ORVOpenerOMSGHandler", "ORVDefaultOMSGHandler",
                                                               "ORVActiveViewOMSGHandler", "ORVWebAppOMSGHandler"}));
  screen->shownInterstitialSlot = std::make_shared<RecordingSlot>();
  // Needs a new delegate, because the fixture's was made while the screen had no interstitial
  // slot.
  auto forInterstitial = ORVWebAppWebViewDelegate::initWithWebAppViewController(screen);
  EXPECT_EQ(handlerNames(*forInterstitial).back(), "ORVAppEventOMSGHandler");
  EXPECT_EQ(handlerNames(*forInterstitial).size(), 5u);
}

TEST_F(WebAppWebViewDelegateTest, OnShowWaitsForThePageToLoad) {
  // With no page loaded the request is only kept: pending is true and called is false. The end of
  // the load sends the event and turns both around.
  delegate->setPendingOnShow(true);
  EXPECT_TRUE(delegate->pendingOnShow());
  EXPECT_FALSE(delegate->calledOnShow());
  loadPage();
  EXPECT_EQ(eventsSeenByThePage(), "onshow");
  EXPECT_FALSE(delegate->pendingOnShow());
  EXPECT_TRUE(delegate->calledOnShow());
}

TEST_F(WebAppWebViewDelegateTest, OnShowGoesOutAtOnceOnALoadedPageAndOnlyOnce) {
  loadPage();
  EXPECT_EQ(eventsSeenByThePage(), "");
  delegate->setPendingOnShow(true);
  EXPECT_EQ(eventsSeenByThePage(), "onshow");
  // Once the event has gone out, neither a second request nor another finished load sends it
  // again.
  delegate->setPendingOnShow(true);
  delegate->webViewDidFinishLoad(screen->adWebView);
  EXPECT_EQ(eventsSeenByThePage(), "onshow");
}

TEST_F(WebAppWebViewDelegateTest, RecordsTheLandingPageTimesOnTheScreensAd) {
  // Stands for a start recorded earlier. It still reads 7 after the load, so the load keeps an
  // existing start and adds the end.
  slot->statistics->setObjectForKey(NSNumber::numberWithUnsignedLongLong(7), "tlanding_page_load_start", false);
  loadPage();
  auto start = std::dynamic_pointer_cast<NSNumber>(slot->statistics->objectForKey("tlanding_page_load_start"));
  auto end = std::dynamic_pointer_cast<NSNumber>(slot->statistics->objectForKey("tlanding_page_load_end"));
  ASSERT_TRUE(start && end);
  EXPECT_EQ(start->unsignedLongLongValue(), 7u);
  EXPECT_GT(end->unsignedLongLongValue(), 7u);
}

TEST_F(WebAppWebViewDelegateTest, ClickThroughsOfATransparentInterstitialArePresentedFromTheScreenBelow) {
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString("http://landing.example.test/"));
  delegate->webViewShouldStartLoadWithRequest(screen->adWebView, request, UIWebViewNavigationTypeOther);
  EXPECT_EQ(delegate->opener()->viewController(), screen);

  // The presenting controller is chosen anew for each request: the same request that gave the
  // screen now gives the host, once there is a host and the screen is transparent.
  screen->host = std::make_shared<UIViewController>();
  screen->transparent = true;
  delegate->webViewShouldStartLoadWithRequest(screen->adWebView, request, UIWebViewNavigationTypeOther);
  EXPECT_EQ(delegate->opener()->viewController(), screen->host);
}

TEST_F(WebAppWebViewDelegateTest, AGoneScreenLeavesOnlyTheBridge) {
  std::weak_ptr<FakeWebAppScreen> watch = screen;
  // Held here because the screen owned the web view and the calls below still need it.
  auto webView = screen->adWebView;
  screen.reset();
  // The screen goes although the web view and the delegate were both given it, so neither owns it.
  // If the web view did, the two would keep each other alive.
  ASSERT_TRUE(watch.expired());
  delegate->setPendingOnShow(true);
  delegate->webViewDidStartLoad(webView);
  delegate->webViewDidFinishLoad(webView);
  // The slot itself still lives in the fixture, but the delegate finds it through the screen, so
  // no end time is written. That the page has loaded is noted all the same.
  EXPECT_FALSE(slot->statistics->objectForKey("tlanding_page_load_end"));
  EXPECT_TRUE(delegate->hasLoadedAtLeastOnce());
}

}  // namespace
