/*
 * Checks how requests for "mraid.js" from ad pages are taken over and answered with a script from
 * a configured location. The first tests call the interceptor directly: whether it claims a
 * request, which location it picks from the page's delegate and slot, and what it tells its
 * client. The later ones load a real page in a web view and look at the script that ran and the
 * requests the server saw. Claiming depends on process-wide state and on pages stashed by address,
 * so the fixture sets up both and clears them after each test.
 */
#include "ads/web/ORVMRAIDInterceptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVAdURLStash.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVWebAppWebViewDelegate.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/MainContextSpin.h"
#include "platform/foundation/NSFileManager.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

// Serves as a stash key and a Referer value; no test loads a page from it.
constexpr const char kAdPage[] = "http://ads.example.test/creative/ad.html";

// What the URL loading system hears from one load, from whichever thread.
class RecordingClient : public NSURLProtocolClient {
 public:
  // The parameters hide the members of the same name, hence the explicit this in the assignments.
  void URLProtocolDidReceiveResponse(NSURLProtocol&, const std::shared_ptr<NSURLResponse>& response,
                                     NSURLCacheStoragePolicy policy) override {
    std::lock_guard guard(lock);
    calls.push_back("response");
    this->response = response;
    this->policy = policy;
  }
  void URLProtocolDidLoadData(NSURLProtocol&, const std::shared_ptr<NSData>& data) override {
    std::lock_guard guard(lock);
    calls.push_back("data");
    // Appends, so a body delivered in several pieces is still compared as a whole.
    body += data->toString();
  }
  void URLProtocolDidFinishLoading(NSURLProtocol&) override {
    std::lock_guard guard(lock);
    calls.push_back("finish");
  }
  void URLProtocolDidFailWithError(NSURLProtocol&, const NSErrorPtr& error) override {
    std::lock_guard guard(lock);
    calls.push_back("fail");
    this->error = error;
  }

  std::mutex lock;
  std::vector<std::string> calls;
  std::shared_ptr<NSURLResponse> response;
  // Starts as the opposite of what the delivery test expects, so a match proves that the callback
  // set it.
  NSURLCacheStoragePolicy policy = NSURLCacheStorageNotAllowed;
  std::string body;
  NSErrorPtr error;
};

// A missing referer leaves the header unset, while an empty string sets an empty header; the
// claiming test covers both.
std::shared_ptr<NSURLRequest> scriptRequest(const std::string& url, const std::optional<std::string>& referer) {
  auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(url));
  if (referer) request->setValueForHTTPHeaderField(*referer, "Referer");
  return request;
}

// The interceptor's class state belongs to the whole process: each test
// starts allowed, with one slot holding the count, and the script
// locations on the loopback server.
class MRAIDInterceptorTest : public testing::Test {
 protected:
  void SetUp() override {
    server.route("/scripts/banner.js", script("window.scriptKind = 'banner';"));
    server.route("/scripts/expanded.js", script("window.scriptKind = 'expanded';"));
    server.route("/scripts/interstitial.js", script("window.scriptKind = 'interstitial';"));
    ORVMRAIDInterceptor::allow();
    // The reset has to come before the enable: together they leave the count at exactly one,
    // whatever an earlier test left behind.
    ORVMRAIDInterceptor::resetCanInitWithRequestCounter();
    ORVMRAIDInterceptor::enableCanInitWithRequest();
    ORVMRAIDInterceptor::setBannerImplementationPath(server.url("/scripts/banner.js"));
    ORVMRAIDInterceptor::setExpandedBannerImplementationPath(server.url("/scripts/expanded.js"));
    ORVMRAIDInterceptor::setInterstitialImplementationPath(server.url("/scripts/interstitial.js"));
  }
  void TearDown() override {
    pages.clear();  // a web view leaves the stash as it goes
    ORVMRAIDInterceptor::resetCanInitWithRequestCounter();
    ORVMRAIDInterceptor::allow();
    ORVMRAIDInterceptor::resetToDefaultPaths();
  }

  // The handler keeps its own copy of the text, because it runs long after this call has returned.
  static HTTPTestServer::Handler script(const std::string& text) {
    return [text](const auto&) { return HTTPTestServer::Response::text(text, "application/javascript"); };
  }

  // An ad web view of a slot, its page stashed at `address`.
  std::shared_ptr<ORVWebView> slotPage(const std::string& address, const std::shared_ptr<RecordingSlot>& owner) {
    return stashedPage(address, ORVBannerWebViewDelegate::initWithSlot(owner));
  }
  // The delegate is what tells the interceptor the kind of page, so callers pass a slot's
  // delegate, a web app delegate or null. The view is also kept in pages, which holds its address
  // in the stash even when the caller ignores the returned pointer.
  std::shared_ptr<ORVWebView> stashedPage(const std::string& address, std::shared_ptr<UIWebViewDelegate> delegate) {
    auto webView = ORVWebView::initWithFrame(CGRectMake(0, 0, 320, 50));
    webView->configureAsAdView();
    webView->setDelegate(delegate);
    webView->setURLForView(NSURL::URLWithString(address), webView.get());
    // Keeps the delegate alive for the whole test, whether or not the view holds on to it. The
    // move comes last because setDelegate still needs the pointer.
    delegates.push_back(std::move(delegate));
    pages.push_back(webView);
    return webView;
  }

  std::size_t serverRequestsTo(const std::string& path) {
    // A single copy of the list, so that both iterators belong to the same container.
    const auto requests = server.requests();
    return std::count_if(requests.begin(), requests.end(), [&](const auto& request) { return request.path == path; });
  }

  HTTPTestServer server;
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
  std::vector<std::shared_ptr<UIWebViewDelegate>> delegates;
  std::vector<std::shared_ptr<ORVWebView>> pages;
};

// A request is claimed when the last part of its path is exactly "mraid.js" and its Referer names
// a stashed page. The script's host and query do not matter, and neither does a fragment on the
// Referer: "ad.html#top" still matches "ad.html".
TEST_F(MRAIDInterceptorTest, ClaimsOnlyAMRAIDScriptOfAStashedAdPage) {
  slotPage(kAdPage, slot);
  // This location itself ends in "mraid.js", so the last row can be refused only for being a
  // script location and not for its name. The other two locations are still set from SetUp, which
  // lets the new one take effect.
  ORVMRAIDInterceptor::setBannerImplementationPath("http://scripts.example.test/v2/mraid.js");
  const struct {
    const char* name;
    std::string url;
    std::optional<std::string> referer;
    bool claimed;
  } cases[] = {
      {"relative to the page", "http://ads.example.test/creative/mraid.js", kAdPage, true},
      {"anywhere else", "https://cdn.example.test/lib/mraid.js?v=2", kAdPage, true},
      {"referer with a fragment", "http://cdn.example.test/mraid.js", std::string(kAdPage) + "#top", true},
      {"no referer", "http://ads.example.test/creative/mraid.js", std::nullopt, false},
      {"empty referer", "http://ads.example.test/creative/mraid.js", "", false},
      {"page the client did not stash", "http://ads.example.test/creative/mraid.js",
       "http://elsewhere.example.test/page.html", false},
      {"another name", "http://ads.example.test/creative/mraid.json", kAdPage, false},
      {"another letter case", "http://ads.example.test/creative/MRAID.js", kAdPage, false},
      {"a longer name", "http://ads.example.test/creative/my-mraid.js", kAdPage, false},
      {"a folder named so", "http://ads.example.test/mraid.js/other.js", kAdPage, false},
      {"a script location itself", "http://scripts.example.test/v2/mraid.js", kAdPage, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequest(scriptRequest(c.url, c.referer)), c.claimed) << c.name;
  }
}

// Three conditions must hold at once: a stashed page, a count above zero and interception allowed.
// The test varies them one at a time with the same request.
TEST_F(MRAIDInterceptorTest, ClaimsWhileAllowedWithTheCountAboveZeroAndAPageStashed) {
  const auto request = scriptRequest("http://ads.example.test/creative/mraid.js", kAdPage);
  EXPECT_FALSE(ORVMRAIDInterceptor::canInitWithRequest(request)) << "nothing stashed yet";
  auto page = slotPage(kAdPage, slot);

  const struct {
    const char* name;
    int enables;
    int disables;
    bool claimed;
  } counts[] = {
      {"zero", 0, 0, false},
      {"one slot", 1, 0, true},
      {"two slots", 2, 0, true},
      {"balanced", 1, 1, false},
      // A disable without its enable never takes the count below zero.
      {"more disables than enables", 0, 1, false},
  };
  for (const auto& count : counts) {
    // SetUp left the count at one, and without this reset the rows would also add to each other.
    ORVMRAIDInterceptor::resetCanInitWithRequestCounter();
    for (int i = 0; i < count.enables; ++i) ORVMRAIDInterceptor::enableCanInitWithRequest();
    for (int i = 0; i < count.disables; ++i) ORVMRAIDInterceptor::disableCanInitWithRequest();
    EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequestIsEnabled(), count.claimed) << count.name;
    EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequest(request), count.claimed) << count.name;
  }
  // So a slot's load that starts after a stray disable holds interception.
  ORVMRAIDInterceptor::resetCanInitWithRequestCounter();
  // The count stays at 0 here and the enable below brings it to 1. Had it dropped to -1, the
  // enable would only reach 0 and the request would be refused.
  ORVMRAIDInterceptor::disableCanInitWithRequest();
  ORVMRAIDInterceptor::enableCanInitWithRequest();
  EXPECT_TRUE(ORVMRAIDInterceptor::canInitWithRequest(request)) << "enabled after a stray disable";

  ORVMRAIDInterceptor::resetCanInitWithRequestCounter();
  ORVMRAIDInterceptor::enableCanInitWithRequest();
  // The count is one at this point, so the refusal can come only from this switch. Allowing again
  // needs no new enable, which shows that the count was kept.
  ORVMRAIDInterceptor::disallow();
  EXPECT_FALSE(ORVMRAIDInterceptor::isAllowed());
  EXPECT_FALSE(ORVMRAIDInterceptor::canInitWithRequest(request)) << "disallowed";
  ORVMRAIDInterceptor::allow();
  EXPECT_TRUE(ORVMRAIDInterceptor::canInitWithRequest(request)) << "allowed again";

  // Both references have to go, the local one and the one in pages, or the view would live on and
  // keep its page stashed.
  page.reset();
  pages.clear();
  EXPECT_FALSE(ORVMRAIDInterceptor::canInitWithRequest(request)) << "the page went and left the stash";
}

// A cleared location (a constants message without it) keeps the last
// complete set of locations, so the old script is still never claimed.
TEST_F(MRAIDInterceptorTest, TheLocationsNeverClaimedChangeOnlyWhenAllThreeAreSet) {
  const auto old = NSURL::URLWithString(server.url("/scripts/banner.js"));
  // The getter reports the missing location at once, while the set used for refusing claims stays
  // as it was.
  ORVMRAIDInterceptor::setBannerImplementationPath(std::nullopt);
  EXPECT_FALSE(ORVMRAIDInterceptor::bannerImplementationPath());
  EXPECT_TRUE(ORVMRAIDInterceptor::urlIsAnImplementationPath(old));
  // All three locations are set again, so the set is replaced as a whole and the old banner
  // address drops out of it.
  ORVMRAIDInterceptor::setBannerImplementationPath("http://scripts.example.test/banner.js");
  EXPECT_FALSE(ORVMRAIDInterceptor::urlIsAnImplementationPath(old));
  EXPECT_TRUE(ORVMRAIDInterceptor::urlIsAnImplementationPath(NSURL::URLWithString("http://scripts.example.test/banner.js")));
}

TEST_F(MRAIDInterceptorTest, DefaultLocationsArePlainHTTPOnTheAdScriptHost) {
  ORVServerHosts::setAdScriptHost("127.0.0.1:8081");
  // Has to follow the change of host, since the default locations are built from the host in force
  // at the time of this call.
  ORVMRAIDInterceptor::resetToDefaultPaths();
  EXPECT_EQ(ORVMRAIDInterceptor::bannerImplementationPath(), "http://127.0.0.1:8081/mraid/v1/mraid_app_banner.js");
  EXPECT_EQ(ORVMRAIDInterceptor::expandedBannerImplementationPath(),
            "http://127.0.0.1:8081/mraid/v1/mraid_app_expanded_banner.js");
  EXPECT_EQ(ORVMRAIDInterceptor::interstitialImplementationPath(),
            "http://127.0.0.1:8081/mraid/v1/mraid_app_interstitial.js");
  // The host is process-wide. It is restored before TearDown resets the locations, so that later
  // tests do not inherit the loopback address.
  ORVServerHosts::resetToEnvironment();
}

// A slot's page gets the banner or interstitial script according to the slot. A page without a
// slot gets the expanded one, whether it has a web app delegate or none at all.
TEST_F(MRAIDInterceptorTest, ChoosesTheScriptByTheKindOfPage) {
  auto bannerSlot = std::make_shared<RecordingSlot>();
  auto interstitialSlot = std::make_shared<RecordingSlot>();
  interstitialSlot->interstitial = true;
  slotPage("http://ads.example.test/banner.html", bannerSlot);
  slotPage("http://ads.example.test/interstitial.html", interstitialSlot);
  stashedPage("http://ads.example.test/expanded.html", ORVWebAppWebViewDelegate::initWithWebAppViewController(nullptr));
  stashedPage("http://ads.example.test/plain.html", nullptr);

  const struct {
    const char* page;
    std::optional<std::string> location;
    // Null means that neither slot may be told.
    std::shared_ptr<RecordingSlot> toldSlot;
  } cases[] = {
      {"http://ads.example.test/banner.html", server.url("/scripts/banner.js"), bannerSlot},
      {"http://ads.example.test/interstitial.html", server.url("/scripts/interstitial.js"), interstitialSlot},
      {"http://ads.example.test/expanded.html", server.url("/scripts/expanded.js"), nullptr},
      {"http://ads.example.test/plain.html", server.url("/scripts/expanded.js"), nullptr},
  };
  for (const auto& c : cases) {
    bannerSlot->events.clear();
    interstitialSlot->events.clear();
    // Construction alone picks the location and tells the slot; startLoading is not called here.
    ORVMRAIDInterceptor interceptor(scriptRequest("http://cdn.example.test/mraid.js", c.page),
                                    std::make_shared<RecordingClient>());
    EXPECT_EQ(interceptor.mraidLocationToLoad(), c.location) << c.page;
    for (const auto& each : {bannerSlot, interstitialSlot}) {
      // Exactly one notice counts as told, so a second one to the expected slot fails the row.
      const bool told = std::count(each->events.begin(), each->events.end(), "willLoadMRAIDAd") == 1;
      EXPECT_EQ(told, each == c.toldSlot) << c.page;
    }
  }

  // Without a referer there is no page to look up, and so no kind of script to choose.
  ORVMRAIDInterceptor withoutReferer(scriptRequest("http://cdn.example.test/mraid.js", std::nullopt),
                                     std::make_shared<RecordingClient>());
  EXPECT_FALSE(withoutReferer.mraidLocationToLoad());
}

// A location that cannot be read still ends in a normal, empty response; a missing location is
// what makes the load fail.
TEST_F(MRAIDInterceptorTest, DeliversTheScriptReadFromItsLocation) {
  const struct {
    const char* name;
    std::string location;
    std::string body;
  } cases[] = {
      {"a script", server.url("/scripts/banner.js"), "window.scriptKind = 'banner';"},
      {"a location the server does not know", server.url("/scripts/missing.js"), ""},
      {"a location nobody answers", "http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/mraid.js", ""},
  };
  for (const auto& c : cases) {
    auto client = std::make_shared<RecordingClient>();
    ORVMRAIDInterceptor interceptor(scriptRequest("http://cdn.example.test/mraid.js", std::nullopt), client);
    // Set by hand, because a request without a referer has none of its own.
    interceptor.setMraidLocationToLoad(c.location);
    interceptor.startLoading();
    // Checked without waiting: startLoading has made all its calls by the time it returns. The
    // data call comes even when the body is empty.
    EXPECT_EQ(client->calls, (std::vector<std::string>{"response", "data", "finish"})) << c.name;
    EXPECT_EQ(client->body, c.body) << c.name;
    ASSERT_TRUE(client->response) << c.name;
    EXPECT_EQ(client->response->MIMEType(), "application/javascript") << c.name;
    // The length is that of the delivered script: 29 for the banner text, 0 for both unreadable
    // locations.
    EXPECT_EQ(client->response->expectedContentLength(), static_cast<long long>(c.body.size())) << c.name;
    EXPECT_EQ(client->response->textEncodingName(), "") << c.name;
    EXPECT_EQ(client->policy, NSURLCacheStorageAllowed) << c.name;
  }

  auto client = std::make_shared<RecordingClient>();
  ORVMRAIDInterceptor withoutLocation(scriptRequest("http://cdn.example.test/mraid.js", std::nullopt), client);
  withoutLocation.startLoading();
  // The failure is the sole call, with no response before it.
  EXPECT_EQ(client->calls, std::vector<std::string>{"fail"});
  ASSERT_TRUE(client->error);
  EXPECT_EQ(client->error->domain(), NSCocoaErrorDomain);
  EXPECT_EQ(client->error->code(), -1000);
}

// A slot's page asks for "mraid.js" next to itself, as creatives do; the
// web view's request goes through the interceptor to the script location.
class MRAIDInterceptorWebViewTest : public MRAIDInterceptorTest {
 protected:
  void SetUp() override {
    MRAIDInterceptorTest::SetUp();
    // Its scriptKind differs from those of the configured scripts, so a page reveals which copy it
    // ran. The doubled backslash leaves an escaped quote for JavaScript.
    server.route("/ad/mraid.js", script("window.scriptKind = 'the page\\'s own copy';"));
  }

  // Loads the page of a slot's ad web view and waits for the script's load
  // or error event.
  std::shared_ptr<ORVWebView> loadSlotPage() {
    // The stashed address equals the base URL given below. That makes "mraid.js" resolve to
    // "/ad/mraid.js" and lets the script's Referer match the stash.
    auto webView = slotPage(server.url("/ad/page.html"), slot);
    webView->loadHTMLString(
        "<html><head><script>window.outcome = ''; window.scriptErrors = [];"
        "window.onerror = function (message) { scriptErrors.push(String(message)); };</script>"
        "<script src='mraid.js' onload=\"outcome = 'load'\" onerror=\"outcome = 'error'\"></script>"
        "</head><body>ad</body></html>",
        NSURL::URLWithString(server.url("/ad/page.html")));
    // Polls while the main context runs, which lets the load go on. The fallback to an empty
    // string covers the time before the page has defined outcome. EXPECT is used because ASSERT
    // needs a function that returns void.
    EXPECT_TRUE(spinMainContextUntilInTime(
        [&] { return !webView->stringByEvaluatingJavaScriptFromString("window.outcome || ''").empty(); }));
    return webView;
  }
  std::string evaluate(const std::shared_ptr<ORVWebView>& webView, const std::string& script) {
    return webView->stringByEvaluatingJavaScriptFromString(script);
  }
};

// The page asks for its neighbour but the server sees just one request, for the configured banner
// script.
TEST_F(MRAIDInterceptorWebViewTest, TheSlotsPageGetsTheBannerScriptFromItsLocation) {
  auto webView = loadSlotPage();
  EXPECT_EQ(evaluate(webView, "outcome"), "load");
  EXPECT_EQ(evaluate(webView, "window.scriptKind"), "banner");
  EXPECT_EQ(serverRequestsTo("/scripts/banner.js"), 1u);
  EXPECT_EQ(serverRequestsTo("/ad/mraid.js"), 0u);
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "willLoadMRAIDAd"), 1);
}

// Claiming does not depend on a location being set. The request is still taken and then fails, so
// the page gets an error event and its own copy is not fetched instead.
TEST_F(MRAIDInterceptorWebViewTest, WithoutALocationThePagesScriptFails) {
  ORVMRAIDInterceptor::setBannerImplementationPath(std::nullopt);
  auto webView = loadSlotPage();
  EXPECT_EQ(evaluate(webView, "outcome"), "error");
  EXPECT_EQ(evaluate(webView, "typeof window.scriptKind"), "undefined");
  EXPECT_EQ(serverRequestsTo("/ad/mraid.js"), 0u);
}

// The page sees a successful load that defines nothing. The empty error list shows that the body
// of the 404 answer was not run as JavaScript, where it could have raised a syntax error.
TEST_F(MRAIDInterceptorWebViewTest, AnUnreadableLocationGivesAnEmptyScript) {
  ORVMRAIDInterceptor::setBannerImplementationPath(server.url("/scripts/missing.js"));
  auto webView = loadSlotPage();
  EXPECT_EQ(evaluate(webView, "outcome"), "load");
  EXPECT_EQ(evaluate(webView, "typeof window.scriptKind"), "undefined");
  EXPECT_EQ(evaluate(webView, "scriptErrors.join()"), "") << "the 404 page is no script";
  EXPECT_EQ(serverRequestsTo("/scripts/missing.js"), 1u);
  EXPECT_EQ(serverRequestsTo("/ad/mraid.js"), 0u);
}

// The count is still one from SetUp, so the switch alone sends the request on to the server. The
// slot hears nothing, since no interceptor takes the load.
TEST_F(MRAIDInterceptorWebViewTest, WhenDisallowedThePageLoadsItsOwnCopy) {
  ORVMRAIDInterceptor::disallow();
  auto webView = loadSlotPage();
  EXPECT_EQ(evaluate(webView, "outcome"), "load");
  EXPECT_EQ(evaluate(webView, "window.scriptKind"), "the page's own copy");
  EXPECT_EQ(serverRequestsTo("/scripts/banner.js"), 0u);
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "willLoadMRAIDAd"), 0);
}

}  // namespace
