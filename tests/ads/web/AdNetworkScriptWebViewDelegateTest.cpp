/*
 * Checks how the delegate for ad network script tags decides whether a tag delivered an ad. A
 * finished load is not enough: it starts a repeating check for painted content, and the slot hears
 * of a loaded ad only when a check succeeds. The check also ends when too many attempts find
 * nothing, when a passback request arrives, or when the delegate is released. Most tests load a
 * tag into a web view, wait until the check has started, and compare the ordered list of calls
 * that the recording slot received.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVRequestError.h"
#include "ads/web/ORVAdNetworkJavasSciptWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/MainContextSpin.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

constexpr const char kPassback[] = "http://ads.example.test/passback/here";

using Calls = std::vector<std::string>;

std::shared_ptr<NSURLRequest> requestFor(const std::string& url) {
  return NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
}

TEST(AdNetworkScriptPassback, RecognisesThePassbackSchemeAndLocation) {
  auto slot = std::make_shared<RecordingSlot>();
  auto withURL = ORVAdNetworkJavasSciptWebViewDelegate::initWithSlotPassbackURL(slot, NSURL::URLWithString(kPassback));
  auto withoutURL = ORVAdNetworkJavasSciptWebViewDelegate::initWithSlotPassbackURL(slot, nullptr);
  // The two flags are the answers expected from a delegate that knows the passback location and
  // from one that was given none.
  struct Case {
    const char* url;
    bool withPassbackURL;
    bool withoutPassbackURL;
  } cases[] = {
      {"PASSBACK://anything", true, true},
      {"passback:", true, true},
      {"http://ADS.example.test/passback/here/", true, false},
      {"https://ads.example.test/passback/here?x=1#top", true, false},
      {"http://ads.example.test/passback/other", false, false},
      {"http://ads.example.test/passback", false, false},
      {"http://cdn.example.test/passback/here", false, false},
  };
  // The passback scheme is recognised by both delegates, whatever its case. A web address needs a
  // known location, and the comparison ignores http against https, the case of the host, a
  // trailing slash, the query and the fragment. Host and path must otherwise match in full, so
  // "/passback" alone is not enough.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(withURL->isPassbackRequest(requestFor(c.url)), c.withPassbackURL);
    EXPECT_EQ(withoutURL->isPassbackRequest(requestFor(c.url)), c.withoutPassbackURL);
  }
  EXPECT_FALSE(withURL->isPassbackRequest(nullptr));
}

class AdNetworkScriptDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 100, 40));
    webView->configureAsAdView();
    slot->adWebView = webView;
    // Where the slot stands once the tag's first load has told it so.
    slot->currentState = ORVSlotStateRenderingAd;
    delegate = ORVAdNetworkJavasSciptWebViewDelegate::initWithSlotPassbackURL(slot, NSURL::URLWithString(kPassback));
    webView->setDelegate(delegate);
  }
  void TearDown() override {
    // Keeps the check's timer from running on after the test. The delegate is null here when a
    // test has released it.
    if (delegate) delegate->stopRenderingTimer();
  }

  // Returns once the check has started, which is later than the call to load. A failed ASSERT
  // leaves only this helper, so after a timeout the calling test still continues.
  void loadTag(const std::string& body) {
    webView->loadHTMLString("<html><body style='margin:0'>" + body + "</body></html>",
                            NSURL::URLWithString("http://ads.example.test/tag.html"));
    ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->renderingCheckHasStarted(); }));
  }
  // Asks the delegate directly, without a real navigation in the web view.
  bool decide(const std::string& url) {
    return delegate->webViewShouldStartLoadWithRequest(webView, requestFor(url), UIWebViewNavigationTypeOther);
  }
  // An invalidated timer that is still held does not count as running, and neither does a timer
  // without a checker.
  bool checkRuns() const {
    auto timer = delegate->checkRenderingTimer();
    return timer && timer->isValid() && delegate->webViewRenderedChecker();
  }

  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::shared_ptr<ORVWebView> webView;
  std::shared_ptr<ORVAdNetworkJavasSciptWebViewDelegate> delegate;
};

TEST_F(AdNetworkScriptDelegateTest, APaintedTagCountsAsLoadedAtTheFirstSuccessfulCheckNotAtTheLoadEvent) {
  // The coloured block fills the left half of the 100 by 40 web view, which gives the check
  // something painted to find.
  loadTag("<div style='width:50px;height:40px;background:rgb(20,120,220)'></div>");
  EXPECT_EQ(slot->events, Calls{"willLoadAdHTMLInWebView"});
  EXPECT_TRUE(webView->isHidden());
  // The page has finished loading by now, yet the web view stays hidden and reports no load event
  // until a check succeeds.
  EXPECT_FALSE(webView->didReceiveLoadEvent());
  EXPECT_TRUE(checkRuns());

  ASSERT_TRUE(spinMainContextUntilInTime([&] { return slot->count("adFinishedLoadingContent") == 1; }));
  EXPECT_EQ(slot->events, (Calls{"willLoadAdHTMLInWebView", "didReceiveValidAd", "didLoadAdHTMLInWebView",
                                "didMakeAdImpression", "resetActiveViewReporting", "adFinishedLoadingContent"}));
  EXPECT_FALSE(webView->isHidden());
  EXPECT_TRUE(webView->didReceiveLoadEvent());
  EXPECT_TRUE(delegate->hasLoadedAtLeastOnce());
  // Success ends the check: the timer no longer runs and the checker is dropped.
  EXPECT_FALSE(checkRuns());
  EXPECT_EQ(delegate->webViewRenderedChecker(), nullptr);
}

TEST_F(AdNetworkScriptDelegateTest, ABlankTagGetsAHundredQuietChecksAndFailsAtTheNext) {
  loadTag("");
  ASSERT_TRUE(checkRuns());
  // Starts from the current count because the timer may already have made some checks. With 3
  // done, 97 calls bring it to 100. The main context does not run in this loop, so the timer
  // cannot add checks of its own.
  for (auto count = delegate->checkRenderingCount(); count < 100; ++count) {
    delegate->webViewDidFailToRenderContent(webView);
  }
  EXPECT_TRUE(slot->count("didFail") == 0);
  EXPECT_TRUE(checkRuns());

  // The 101st failed check is the first one that the slot hears about.
  delegate->webViewDidFailToRenderContent(webView);
  ASSERT_EQ(slot->count("didFail"), 1);
  // It fails through the load-failure road, as a network error.
  EXPECT_EQ(slot->lastError->code(), kORVErrorNetworkError);
  // Both flags are false here, while a passback sets both.
  EXPECT_FALSE(slot->lastReloadTimer);
  EXPECT_FALSE(slot->lastCancelPendingActions);
  EXPECT_FALSE(checkRuns());
  EXPECT_EQ(slot->events, (Calls{"willLoadAdHTMLInWebView", "didFail"}));
}

TEST_F(AdNetworkScriptDelegateTest, TheCheckTimerKeepsCheckingABlankTag) {
  loadTag("");
  // Nothing calls the delegate by hand here, so a count of two shows that the timer repeats by
  // itself.
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->checkRenderingCount() >= 2; }));
  EXPECT_TRUE(slot->count("didFail") == 0);
  EXPECT_TRUE(checkRuns());
}

TEST_F(AdNetworkScriptDelegateTest, APassbackFailsTheRequestAsNoFillAndStopsTheCheck) {
  loadTag("");
  ASSERT_TRUE(checkRuns());
  // The trailing slash and the query do not hide the passback location. False keeps the web view
  // from loading it.
  EXPECT_FALSE(decide("http://ads.example.test/passback/here/?reason=nofill"));
  EXPECT_TRUE(delegate->wasPassbackReceived());
  EXPECT_FALSE(checkRuns());
  ASSERT_EQ(slot->count("didFail"), 1);
  EXPECT_EQ(slot->lastError->domain(), ORVRequestErrorDomain);
  EXPECT_EQ(slot->lastError->code(), kORVErrorNoFill);
  EXPECT_EQ(slot->lastError->localizedFailureReason(), "Passback URL received.");
  EXPECT_TRUE(slot->lastReloadTimer);
  EXPECT_TRUE(slot->lastCancelPendingActions);
}

TEST_F(AdNetworkScriptDelegateTest, APassbackBeforeTheFirstLoadKeepsTheCheckFromStarting) {
  EXPECT_FALSE(decide("passback://none"));
  // A load that finishes after the passback must not start the check, or a request that has
  // already failed could get a second outcome. The slot is not even told that HTML is about to
  // load.
  delegate->webViewDidFinishLoad(webView);
  EXPECT_FALSE(delegate->renderingCheckHasStarted());
  EXPECT_FALSE(checkRuns());
  EXPECT_EQ(slot->events, Calls{"didFail"});
}

TEST_F(AdNetworkScriptDelegateTest, APassbackNavigationByTheTagItselfIsRefused) {
  // Here the page itself navigates after 10 ms, so the request reaches the delegate through the
  // web view and not through decide().
  webView->loadHTMLString("<script>setTimeout(function(){ location.href = '" + std::string(kPassback) + "'; }, 10);</script>",
                          NSURL::URLWithString("http://ads.example.test/tag.html"));
  ASSERT_TRUE(spinMainContextUntilInTime([&] { return delegate->wasPassbackReceived(); }));
  EXPECT_EQ(slot->count("didFail"), 1);
  // The refused navigation leaves the tag's page in place.
  EXPECT_EQ(webView->request()->URL()->absoluteString(), "http://ads.example.test/tag.html");
}

TEST_F(AdNetworkScriptDelegateTest, OtherNavigationsFollowTheBannerPolicy) {
  // Addresses that are no passback are left to the inherited policy: a web page may load, an omsg
  // request is refused, and neither one fails the slot.
  EXPECT_TRUE(decide("http://cdn.example.test/frame.html"));
  EXPECT_FALSE(decide("omsg://log?string=hello"));
  EXPECT_TRUE(slot->count("didFail") == 0);
}

TEST_F(AdNetworkScriptDelegateTest, LaterFinishedLoadsChangeNothing) {
  loadTag("");
  auto checker = delegate->webViewRenderedChecker();
  delegate->webViewDidFinishLoad(webView);
  // The same checker object shows that a second finished load does not restart the check. The tag
  // is blank, so it does not count as loaded either.
  EXPECT_EQ(delegate->webViewRenderedChecker(), checker);
  EXPECT_EQ(slot->events, Calls{"willLoadAdHTMLInWebView"});
  EXPECT_FALSE(delegate->hasLoadedAtLeastOnce());
}

TEST_F(AdNetworkScriptDelegateTest, StoppingWhenNothingRunsIsHarmless) {
  // TearDown relies on this too, since it stops the timer even when the test's check has already
  // ended.
  delegate->stopRenderingTimer();
  delegate->stopRenderingTimer();
  EXPECT_FALSE(checkRuns());
}

TEST_F(AdNetworkScriptDelegateTest, ReleasingTheDelegateEndsItsCheck) {
  loadTag("");
  std::weak_ptr<ORVWebViewRenderedChecker> checker = delegate->webViewRenderedChecker();
  std::weak_ptr<NSTimer> timer = delegate->checkRenderingTimer();
  // The web view is detached first, so it does not point at a delegate that is about to go.
  webView->setDelegate(nullptr);
  delegate.reset();
  EXPECT_TRUE(checker.expired());
  // Something else may hold the timer object a little longer, so an invalidated timer is as good
  // as a destroyed one.
  EXPECT_TRUE(timer.expired() || !timer.lock()->isValid());
}

}  // namespace
