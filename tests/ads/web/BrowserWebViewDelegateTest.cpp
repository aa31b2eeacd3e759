/*
 * Checks the delegate behind the landing page browser, which records statistics and keeps the
 * browser's toolbar up to date. It goes from the web view to its browser screen, and from there to
 * the slot and its statistics. If the web view is of another kind, neither part happens; if the
 * screen has no slot, only the toolbar is refreshed. The tests either call the delegate directly
 * or load HTML and wait for the toolbar refreshes that the load causes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVStatisticDictionary.h"
#include "ads/web/ORVBrowserWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/web/AdClock.h"
#include "tests/ads/web/FakeBrowserScreen.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// A missing key and a value that is no number both read as 0, so a result of 0 does not show that
// an entry exists.
unsigned long long numberIn(const ORVStatisticDictionary& statistics, const std::string& key) {
  auto number = std::dynamic_pointer_cast<NSNumber>(statistics.objectForKey(key));
  return number ? number->unsignedLongLongValue() : 0;
}

class BrowserWebViewDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock starts near 0, and a load start of 0 would look like a missing one to numberIn().
    runUntilTheAdClockReads(1000);
    slot->statistics = std::make_shared<ORVStatisticDictionary>();
    screen->slot = slot;
    webView = ORVBrowserWebView::initWithFrame(CGRectMake(0, 0, 320, 480));
    webView->setViewController(screen);
    webView->setDelegate(delegate);
  }

  bool decide(const std::shared_ptr<UIWebView>& view, const std::string& url, UIWebViewNavigationType type) {
    return delegate->webViewShouldStartLoadWithRequest(
        view, NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url)), type);
  }
  void load(const std::string& html) {
    int before = loads;
    webView->loadHTMLString(html, NSURL::URLWithString("http://landing.example.test/"));
    // A load refreshes the toolbar twice, once at its start and once at its end. After a first
    // load the total is 2, so the second waits for 4.
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return screen->toolbarRefreshes >= before + 2; }));
    loads = screen->toolbarRefreshes;
  }

  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<FakeBrowserScreen> screen = std::make_shared<FakeBrowserScreen>();
  std::shared_ptr<ORVBrowserWebView> webView;
  std::shared_ptr<ORVBrowserWebViewDelegate> delegate = ORVBrowserWebViewDelegate::init();
  // Holds the total of toolbar refreshes after the last load(), not a number of loads: one load
  // leaves 2 here.
  int loads = 0;
};

TEST_F(BrowserWebViewDelegateTest, FindsTheBrowserScreenOfBrowserWebViewsOnly) {
  EXPECT_EQ(delegate->browserControllerForWebView(webView), screen);
  auto adWebView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
  adWebView->setViewController(screen);
  // The same screen is attached, so it is the kind of web view that decides.
  EXPECT_EQ(delegate->browserControllerForWebView(adWebView), nullptr);
  EXPECT_EQ(delegate->browserControllerForWebView(nullptr), nullptr);
}

TEST_F(BrowserWebViewDelegateTest, CountsFollowedLinksAndFormsByScheme) {
  struct Case {
    const char* url;
    UIWebViewNavigationType type;
  } cases[] = {
      {"http://landing.example.test/a", UIWebViewNavigationTypeLinkClicked},
      {"HTTP://landing.example.test/b", UIWebViewNavigationTypeFormSubmitted},
      {"https://landing.example.test/c", UIWebViewNavigationTypeLinkClicked},
      {"http://landing.example.test/d", UIWebViewNavigationTypeOther},   // not followed by the user
      {"http://landing.example.test/e", UIWebViewNavigationTypeReload},  // not followed by the user
      {"httpx://landing.example.test/f", UIWebViewNavigationTypeLinkClicked},
      {"about:blank", UIWebViewNavigationTypeLinkClicked},
  };
  // The first two count as http, whatever the case of the scheme, and the third as https, which
  // gives 2 and 1. The scheme has to match in full, so httpx is not counted. The returned
  // decisions do not matter here.
  for (const Case& c : cases) decide(webView, c.url, c.type);
  EXPECT_EQ(numberIn(*slot->statistics, "plpnc"), 2u);
  EXPECT_EQ(numberIn(*slot->statistics, "plpsnc"), 1u);

  // Another web view's links are not the landing page's.
  auto adWebView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
  decide(adWebView, "http://landing.example.test/g", UIWebViewNavigationTypeLinkClicked);
  EXPECT_EQ(numberIn(*slot->statistics, "plpnc"), 2u);
}

TEST_F(BrowserWebViewDelegateTest, LinksLoadAsTheBridgeDecides) {
  EXPECT_TRUE(decide(webView, "https://landing.example.test/a", UIWebViewNavigationTypeLinkClicked));
  // Counting a link does not change the answer: this is a followed link too, yet it is refused.
  EXPECT_FALSE(decide(webView, "omsg://log?string=x", UIWebViewNavigationTypeLinkClicked));
}

TEST_F(BrowserWebViewDelegateTest, KeepsTheFirstLoadStartAndTheLastLoadEnd) {
  load("<p>first</p>");
  unsigned long long start = numberIn(*slot->statistics, "tlanding_page_load_start");
  ASSERT_GT(start, 0u);
  // Puts in an end time far below the start, so the later comparison holds only if the second load
  // writes a new one.
  slot->statistics->setObjectForKey(NSNumber::numberWithUnsignedLongLong(1), "tlanding_page_load_end", false);

  load("<p>second</p>");
  // The second load leaves the first start time in place, while the end time moves on.
  EXPECT_EQ(numberIn(*slot->statistics, "tlanding_page_load_start"), start);
  EXPECT_GE(numberIn(*slot->statistics, "tlanding_page_load_end"), start);
  EXPECT_EQ(screen->toolbarRefreshes, 4);
}

TEST_F(BrowserWebViewDelegateTest, AFailedLoadRefreshesTheToolbar) {
  // No load start comes first, so the failure alone accounts for the single refresh. A null error
  // is accepted.
  delegate->webViewDidFailLoadWithError(webView, nullptr);
  EXPECT_EQ(screen->toolbarRefreshes, 1);
}

TEST_F(BrowserWebViewDelegateTest, WithoutABrowserScreenOnlyTheBridgeRuns) {
  auto adWebView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
  // This web view has no browser screen, so neither the toolbar nor the statistics change, but the
  // finished load is still noted by the bridge.
  delegate->webViewDidStartLoad(adWebView);
  delegate->webViewDidFinishLoad(adWebView);
  delegate->webViewDidFailLoadWithError(adWebView, nullptr);
  EXPECT_EQ(screen->toolbarRefreshes, 0);
  EXPECT_FALSE(slot->statistics->objectForKey("tlanding_page_load_start"));
  EXPECT_TRUE(delegate->hasLoadedAtLeastOnce());
}

TEST_F(BrowserWebViewDelegateTest, AScreenWithoutAnAdStillRefreshesItsToolbar) {
  // With no slot there are no statistics to write. The two refreshes come from the load alone, as
  // deciding on a link causes none.
  screen->slot = nullptr;
  decide(webView, "http://landing.example.test/a", UIWebViewNavigationTypeLinkClicked);
  load("<p>page</p>");
  EXPECT_EQ(screen->toolbarRefreshes, 2);
}

}  // namespace
