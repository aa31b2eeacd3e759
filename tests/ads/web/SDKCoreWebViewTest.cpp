/*
 * Drives one ORVSDKCoreWebView per test against a loopback ad server: its load states, its
 * one-time observers, its filter for navigations and the bridge messages its page sends. Two tests
 * really load the page through refreshSDKCore and run the main loop until the result shows. The
 * others put a state in place with setState and call the web view delegate's methods by hand, so
 * they need no load. Observers write down what they are told while it happens, so a test can check
 * both how often a notification came and what the state was by then.
 */
#include "ads/web/ORVSDKCoreWebView.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSURLError.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

namespace {

// Reads the page's state during the callback, not after it, so a notification sent before the
// state had changed would be recorded with the old state.
class CountingSDKCoreObserver : public ORVSDKCoreWebViewNotification {
 public:
  void didFinishLoadingSDKCoreInSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>& page) override {
    states.push_back(page->state());
  }
  std::vector<long long> states;
};

std::shared_ptr<NSURLRequest> sdkCoreRequestFor(const std::string& url) {
  return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
}

// A script that makes the page send a bridge message, as its own script does:
// a frame navigating to the message's URL. The query is script text.
std::string sendMessageScript(const std::string& name, const std::string& queryExpression) {
  return "(function(){var f=document.createElement('iframe');f.src='omsg://sdk-core/" + name + "?'+" +
         queryExpression + ";document.documentElement.appendChild(f);})();";
}

class SDKCoreWebViewTest : public ::testing::Test {
 protected:
  TemporaryHome home;
  // Must stand before page: the server sets the trusted certificate and the ad host that the
  // page's address depends on. Members go in reverse order, so the fixture lets go of the page
  // before the host settings are reset.
  TrustedAdServer ads;
  std::shared_ptr<ORVSDKCoreWebView> page = ORVSDKCoreWebView::init();
};

TEST_F(SDKCoreWebViewTest, LoadsThePageAndTellsEachWaitingObserverOnce) {
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateNew);
  EXPECT_EQ(ORVSDKCoreWebView::SDKCorePageURL(), ads.server.sdkCorePageURL());
  auto observer = std::make_shared<CountingSDKCoreObserver>();
  page->refreshSDKCore();
  // The state is Loading as soon as refreshSDKCore returns, so both registrations below fall
  // within the load and have to wait for its end.
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateLoading);
  page->addObserverForOneTimeNotification(observer);
  page->addObserverForOneTimeNotification(observer);  // told twice
  ASSERT_TRUE(runMainLoopUntil([&] { return observer->states.size() == 2; }));
  EXPECT_EQ(observer->states, (std::vector<long long>{ORVSDKCoreWebViewStateLoaded, ORVSDKCoreWebViewStateLoaded}));
  EXPECT_TRUE(page->hasSDKCoreLoadedAtLeastOnce());
  EXPECT_TRUE(page->SDKCoreObservers().empty());
  // A single request shows that neither of the two registrations started a load of its own.
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);

  // A loaded page answers a new observer at once and keeps none.
  auto late = std::make_shared<CountingSDKCoreObserver>();
  // The main loop does not run between this call and the check, so the notification has to come
  // within the call.
  page->addObserverForOneTimeNotification(late);
  EXPECT_EQ(late->states, std::vector<long long>{ORVSDKCoreWebViewStateLoaded});
  EXPECT_TRUE(page->SDKCoreObservers().empty());

  // The page's functions are there.
  EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("typeof ORMA_buildAdURL"), "function");
}

// The state turns to Failed when the page's address stands as a string under NSURLErrorKey. The
// same address under the other key, or as an NSURL under the right one, leaves the page Loading,
// and so does an error without user info.
TEST_F(SDKCoreWebViewTest, OnlyAFailureNamingThePageUnderTheURLKeyFailsIt) {
  auto observer = std::make_shared<CountingSDKCoreObserver>();
  page->setState(ORVSDKCoreWebViewStateLoading);
  struct Case {
    std::shared_ptr<NSDictionary> userInfo;
    long long state;
  } cases[] = {
      {NSDictionary::withStringKeys({{NSURLErrorFailingURLStringErrorKey, NSStr(ORVSDKCoreWebView::SDKCorePageURL())}}),
       ORVSDKCoreWebViewStateLoading},
      {NSDictionary::withStringKeys({{NSURLErrorKey, NSURL::URLWithString(ORVSDKCoreWebView::SDKCorePageURL())}}),
       ORVSDKCoreWebViewStateLoading},
      {NSDictionary::withStringKeys({{NSURLErrorKey, NSStr("https://elsewhere.test/")}}), ORVSDKCoreWebViewStateLoading},
      {nullptr, ORVSDKCoreWebViewStateLoading},
      {NSDictionary::withStringKeys({{NSURLErrorKey, NSStr(ORVSDKCoreWebView::SDKCorePageURL())}}),
       ORVSDKCoreWebViewStateFailed},
  };
  // The cases share one page and the loop does not put Loading back, so the case that ends in
  // Failed has to stay last.
  for (const auto& c : cases) {
    // A notification uses up the registration, so the observer is added again for each case; the
    // five cases then give five entries.
    page->addObserverForOneTimeNotification(observer);
    page->webViewDidFailLoadWithError(page->webView(), NSError::errorWithDomain(NSURLErrorDomain, -1004, c.userInfo));
    EXPECT_EQ(page->state(), c.state);
  }
  EXPECT_EQ(observer->states.size(), 5u);  // every failure is reported
  EXPECT_FALSE(page->hasSDKCoreLoadedAtLeastOnce());
}

// A finish ends a load only when the state is Loading, but it tells the waiting observers in the
// New state too.
TEST_F(SDKCoreWebViewTest, AFinishOutsideALoadKeepsTheStateAndStillNotifies) {
  auto observer = std::make_shared<CountingSDKCoreObserver>();
  page->addObserverForOneTimeNotification(observer);  // a new page: it waits
  page->webViewDidFinishLoad(page->webView());
  EXPECT_EQ(observer->states, std::vector<long long>{ORVSDKCoreWebViewStateNew});
  EXPECT_FALSE(page->hasSDKCoreLoadedAtLeastOnce());

  // The first finish took the observer off the list, so it is added again for the real load.
  page->setState(ORVSDKCoreWebViewStateLoading);
  page->addObserverForOneTimeNotification(observer);
  page->webViewDidFinishLoad(page->webView());
  EXPECT_EQ(observer->states.back(), ORVSDKCoreWebViewStateLoaded);
  // A frame of the loaded page finishing later: still loaded, nobody left to tell.
  page->webViewDidFinishLoad(page->webView());
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateLoaded);
  // One entry is New, from the finish outside a load, and one is Loaded. The third finish adds
  // none because the list was already empty.
  EXPECT_EQ(observer->states.size(), 2u);
  EXPECT_TRUE(page->hasSDKCoreLoadedAtLeastOnce());
}

TEST_F(SDKCoreWebViewTest, LetsThroughOnlyThePageAndOnceLoadedItsMessages) {
  std::vector<std::string> messages;
  // The block writes into a local vector by reference, so the token is kept to remove the observer
  // before the test returns.
  auto token = ORVNotificationCenter::defaultCenter()->addObserverForName(
      "", page->webView().get(), [&](const NSNotificationPtr& n) { messages.push_back(n->name()); });
  // Each row sets a state, offers a URL and gives the expected answer. The page's own address is
  // allowed and moves the state to Loading, even from Loaded. A bridge message is refused as a
  // navigation even when it is delivered, so the return value alone does not tell whether it was
  // heard; the messages list does.
  struct Case {
    long long state;
    std::string url;
    bool allowed;
    long long stateAfter;
  } cases[] = {
      {ORVSDKCoreWebViewStateNew, ORVSDKCoreWebView::SDKCorePageURL(), true, ORVSDKCoreWebViewStateLoading},
      {ORVSDKCoreWebViewStateLoaded, ORVSDKCoreWebView::SDKCorePageURL(), true, ORVSDKCoreWebViewStateLoading},
      {ORVSDKCoreWebViewStateLoading, "omsg://sdk-core/loadAdURL?request_id=1", false, ORVSDKCoreWebViewStateLoading},
      {ORVSDKCoreWebViewStateLoading, "https://elsewhere.test/", false, ORVSDKCoreWebViewStateLoading},
      {ORVSDKCoreWebViewStateLoaded, "https://elsewhere.test/", false, ORVSDKCoreWebViewStateLoaded},
      {ORVSDKCoreWebViewStateLoaded, "about:blank", false, ORVSDKCoreWebViewStateLoaded},
      {ORVSDKCoreWebViewStateLoaded, "omsg://sdk-core/loadAdURL?request_id=7", false, ORVSDKCoreWebViewStateLoaded},
      // Malformed messages are consumed without harm.
      {ORVSDKCoreWebViewStateLoaded, "omsg://h", false, ORVSDKCoreWebViewStateLoaded},
      {ORVSDKCoreWebViewStateLoaded, "omsg://h/x?%zz=%&=&&;=;a=%E2%28", false, ORVSDKCoreWebViewStateLoaded},
  };
  for (const auto& c : cases) {
    page->setState(c.state);
    auto request = sdkCoreRequestFor(c.url);
    ASSERT_TRUE(request) << c.url;
    EXPECT_EQ(page->webViewShouldStartLoadWithRequest(page->webView(), request, UIWebViewNavigationTypeOther),
              c.allowed)
        << c.url;
    EXPECT_EQ(page->state(), c.state == ORVSDKCoreWebViewStateNew || c.url == ORVSDKCoreWebView::SDKCorePageURL()
                                 ? ORVSDKCoreWebViewStateLoading
                                 : c.stateAfter)
        << c.url;
  }
  // Only the message of the loaded page reaches the center, after the call.
  ASSERT_TRUE(runMainLoopUntil([&] {
    return std::find(messages.begin(), messages.end(), "loadAdURL") != messages.end();
  }));
  // The table sends loadAdURL twice, once while Loading and once when Loaded. Running the loop a
  // little longer gives a wrongly delivered one time to arrive, which would make the count 2.
  runMainLoopFor(0.05);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "loadAdURL"), 1);
  ORVNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(SDKCoreWebViewTest, ThePageSpeaksThroughTheBridgeOfEveryAdWebView) {
  const NSObject* webView = page->webView().get();
  std::vector<std::string> webActions;
  auto actionsToken = NSNotificationCenter::defaultCenter()->addObserverForName(
      kORVDidReceiveWebActionNotification, webView, [&](const NSNotificationPtr& n) {
        // Prefers the entry under "a" and falls back to the one under "u", so an action without
        // the first still lands in the list and fails the check that loading causes none.
        auto action = n->userInfo() ? n->userInfo()->objectForKey("a") : nullptr;
        webActions.push_back(action ? action->description() : n->userInfo()->objectForKey("u")->description());
      });
  int finishedLoads = 0;
  auto loadsToken = ORVNotificationCenter::defaultCenter()->addObserverForName(
      kORVWebViewDidFinishLoadNotification, webView, [&](const NSNotificationPtr&) { ++finishedLoads; });

  // Both observers are registered before the load starts, so nothing it posts can be missed.
  page->refreshSDKCore();
  ASSERT_TRUE(runMainLoopUntil([&] { return page->state() == ORVSDKCoreWebViewStateLoaded; }));
  EXPECT_EQ(finishedLoads, 1);
  EXPECT_TRUE(webActions.empty()) << "loading the page is no action of the page";
  // The page is told its window orientation, as every loaded ad page is.
  EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("String(window.orientation)"), "0");

  // Its messages reach the handlers: the log and the tracking pings.
  LogCapture log;
  // The query marks this ping, so the search below can tell it from other requests to the same
  // path.
  const std::string trackURL = ads.server.httpOrigin() + AdServer::kImpressionPath + "?from=sdk-core";
  page->webView()->stringByEvaluatingJavaScriptFromString(
      sendMessageScript("log", "'string='+encodeURIComponent('core page says hello')"));
  page->webView()->stringByEvaluatingJavaScriptFromString(
      sendMessageScript("httpTrack", "'u='+encodeURIComponent('" + trackURL + "')"));
  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("core page says hello"); }));
  // The ping is waited for separately from the log line: it has to travel to the server before it
  // can be found there.
  ASSERT_TRUE(runMainLoopUntil([&] {
    auto pings = ads.server.requestsTo(AdServer::kImpressionPath);
    return std::any_of(pings.begin(), pings.end(), [](const auto& r) { return r.target.find("from=sdk-core") != std::string::npos; });
  }));
  EXPECT_EQ(std::count(webActions.begin(), webActions.end(), "log"), 1);
  EXPECT_EQ(std::count(webActions.begin(), webActions.end(), "httpTrack"), 1);

  NSNotificationCenter::defaultCenter()->removeObserver(actionsToken);
  ORVNotificationCenter::defaultCenter()->removeObserver(loadsToken);
}

}  // namespace
