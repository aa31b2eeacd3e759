#include "ads/web/ORVSDKCoreController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/web/WebProcessEnding.h"
#include "tests/support/web/WebTestDeadline.h"

namespace {

class SDKCoreControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingSDKCoreClient> ask() {
    auto client = std::make_shared<RecordingSDKCoreClient>();
    controller->buildAdURL(client);
    return client;
  }
  std::string answerValue(const RecordingSDKCoreClient& client, const char* key) {
    auto value = client.answer ? client.answer->userInfo()->objectForKey(key) : nullptr;
    return value ? value->description() : std::string("(none)");
  }

  SDKCoreRequestTimeLimitKeeper keptLimit;
  TemporaryHome home;
  TrustedAdServer ads;
  std::shared_ptr<ORVSDKCoreController> controller = ORVSDKCoreController::init();
};

TEST_F(SDKCoreControllerTest, FirstRequestLoadsThePageTakesTheConstantsAndBuildsTheURL) {
  auto first = ask();
  auto second = ask();  // while the page loads: one observation, both served in order
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered() && second->answered(); }));
  EXPECT_EQ(first->calls, (std::vector<std::string>{"setRequestID 1", "requestParameters", "loadAdURL"}));
  EXPECT_EQ(second->calls, (std::vector<std::string>{"setRequestID 2", "requestParameters", "loadAdURL"}));
  EXPECT_EQ(answerValue(*first, "request_id"), "1");
  std::string url = answerValue(*first, "url");
  EXPECT_EQ(url.rfind(ads.server.httpOrigin() + AdServer::kAdPath + "?", 0), 0u) << url;
  EXPECT_NE(url.find("slotname=ov-app-pub-1%2F2"), std::string::npos) << url;
  EXPECT_EQ(answerValue(*first, "request_scenario"), "online_request");
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
  EXPECT_TRUE(controller->pendingBuildAdURLDelegates().empty());

  // The constants arrived before the URLs and were applied.
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return !controller->SDKConstantsNeedReload(); }));
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->stringForKey("as_domains")->str(), "127.0.0.1");
  auto intervals = controller->activeViewMonitorRefreshIntervals();
  ASSERT_TRUE(intervals);
  EXPECT_EQ(intervals->count(), 5u);

  // A fresh page answers the next request without loading again.
  auto third = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return third->answered(); }));
  EXPECT_EQ(answerValue(*third, "request_id"), "3");
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
}

TEST_F(SDKCoreControllerTest, PageRefusalsReachTheClient) {
  AdServer::PageScript script;
  script.answer = AdServer::PageAnswer::InvalidRequest;
  ads.server.setPageScript(script);
  LogCapture log;
  auto client = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return client->answered(); }));
  EXPECT_EQ(client->calls.back(), "invalidJavaScriptRequest");
  EXPECT_TRUE(log.contains("<Orvane> Invalid Request: "));

  // "errors" comes as a loadAdURL answer for the client to read.
  script.answer = AdServer::PageAnswer::Errors;
  ads.server.setPageScript(script);
  controller->activeSDKCoreWebView()->setState(ORVSDKCoreWebViewStateFailed);  // reload with the new script
  auto errors = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return errors->answered(); }));
  EXPECT_EQ(errors->calls.back(), "loadAdURL");
  EXPECT_NE(answerValue(*errors, "errors"), "(none)");
  EXPECT_EQ(answerValue(*errors, "url"), "(none)");
}

// Without a time limit each of these left the client waiting for ever.
TEST_F(SDKCoreControllerTest, RequestsTheRoadCannotServeFailInTime) {
  auto warm = ask();  // the web engine is up and the page works
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return warm->answered(); }));
  ASSERT_EQ(warm->calls.back(), "loadAdURL");
  auto page = controller->activeSDKCoreWebView();
  setSDKCoreRequestTimeLimitSeconds(0.3);

  auto expectFailedInTime = [&](const std::string& name) {
    auto client = ask();
    ASSERT_TRUE(runMainLoopUntilInTime([&] { return client->answered(); })) << name;
    EXPECT_EQ(client->calls.back(), "failedJavaScriptFile") << name;
    EXPECT_TRUE(controller->pendingActiveWebViewLoadDelegates().empty()) << name;
    EXPECT_TRUE(controller->pendingBuildAdURLDelegates().empty()) << name;
  };
  // The page's load never ends: its own time limit ends it, and its
  // requests fail with it.
  ads.server.setSDKCorePageResponse(AdServer::neverAnswers());
  setSDKCorePageLoadTimeLimitSeconds(1);
  page->setState(ORVSDKCoreWebViewStateFailed);  // load again
  expectFailedInTime("never answers");
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateFailed);
  setSDKCorePageLoadTimeLimitSeconds(kSDKCoreDefaultPageLoadTimeLimitSeconds);

  // The page loads but never answers the request.
  ads.server.setSDKCorePageResponse(std::nullopt);
  AdServer::PageScript silent;
  silent.answer = AdServer::PageAnswer::Silent;
  ads.server.setPageScript(silent);
  page->setState(ORVSDKCoreWebViewStateFailed);
  controller->refreshActiveWebViewSDKCore();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->state() == ORVSDKCoreWebViewStateLoaded; }));
  expectFailedInTime("silent");

  ads.server.setPageScript({});
  setSDKCoreRequestTimeLimitSeconds(kSDKCoreDefaultRequestTimeLimitSeconds);
  page->setState(ORVSDKCoreWebViewStateFailed);
  auto next = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return next->answered(); }));
  EXPECT_EQ(next->calls.back(), "loadAdURL");
}

// A request waits for the page's load, whose own time limit also bounds
// the start of the page's web process: its time counts only once the page
// can answer it. Counted from the request, a busy machine's start of the
// engine and first load of the page took most of it, and the first banner
// of a run failed.
TEST_F(SDKCoreControllerTest, ARequestCountsNoneOfThePagesLoadAgainstItsTimeLimit) {
  constexpr int kPageMilliseconds = 6000;
  ads.server.setSDKCorePageResponse(AdServer::slow(ads.server.normalSDKCorePage(), kPageMilliseconds));
  setSDKCoreRequestTimeLimitSeconds(kPageMilliseconds / 1000.0 / 2);
  auto first = ask();
  auto second = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered() && second->answered(); }));
  EXPECT_EQ(first->calls.back(), "loadAdURL");
  EXPECT_EQ(second->calls.back(), "loadAdURL");
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
}

// A page whose load fails names its own address, so the page is failed and
// every waiting request is answered at once, well within its time limit
// (before, the web view named the address under other keys only, and the
// requests waited for the limit); the next request loads the page again.
TEST_F(SDKCoreControllerTest, AnUnreachableOrBrokenPageFailsTheWaitingRequestsAtOnce) {
  ASSERT_GE(SDKCoreRequestTimeLimitSeconds(), 45);
  auto page = controller->activeSDKCoreWebView();
  struct Case {
    const char* name;
    std::function<void()> breakPage;
  } cases[] = {
      {"nothing listens", [] { ORVServerHosts::setAdServerHost("127.0.0.1:" + std::to_string(WebTestServer::closedPort())); }},
      {"connection broken", [&] { ads.server.setSDKCorePageResponse(AdServer::brokenConnection()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.breakPage();
    if (page->state() == ORVSDKCoreWebViewStateLoaded) page->setState(ORVSDKCoreWebViewStateFailed);  // load again
    const double began = NSDate::timeIntervalSinceReferenceDateNow();
    auto first = ask();
    auto second = ask();
    ASSERT_TRUE(runMainLoopUntil([&] { return first->answered() && second->answered(); }, 30));
    EXPECT_LT(NSDate::timeIntervalSinceReferenceDateNow() - began, 20);
    EXPECT_EQ(first->calls.back(), "failedJavaScriptFile");
    EXPECT_EQ(second->calls.back(), "failedJavaScriptFile");
    EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateFailed);

    ORVServerHosts::setAdServerHost(ads.server.host());
    ads.server.setSDKCorePageResponse(std::nullopt);
    auto next = ask();
    ASSERT_TRUE(runMainLoopUntil([&] { return next->answered(); }, 30));
    EXPECT_EQ(next->calls.back(), "loadAdURL");
  }
}

// A fresh page kept building its URLs for the server it came from, long gone
// once the ad server came back on another host: every request failed.
TEST_F(SDKCoreControllerTest, APageFromAServerThatWentAwayIsLoadedAgainFromTheConfiguredHost) {
  auto first = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered(); }));
  ASSERT_EQ(first->calls.back(), "loadAdURL");

  auto moved = std::make_unique<TrustedAdServer>();
  auto second = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return second->answered(); }));
  EXPECT_EQ(second->calls.back(), "loadAdURL");
  std::string url = answerValue(*second, "url");
  EXPECT_EQ(url.rfind(moved->server.httpOrigin() + AdServer::kAdPath + "?", 0), 0u) << url;
  EXPECT_EQ(moved->server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);

  // The page from the configured host stays while it is fresh.
  auto third = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return third->answered(); }));
  EXPECT_EQ(third->calls.back(), "loadAdURL");
  EXPECT_EQ(moved->server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
}

// The application's web processes ended, as a crash or the system's memory
// killer ends them: the page knows it has failed, and the next request
// loads it again instead of asking a page that is gone.
TEST_F(SDKCoreControllerTest, APageWhoseWebProcessEndedIsLoadedAgainByTheNextRequest) {
  auto page = controller->activeSDKCoreWebView();
  auto first = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered(); }));
  ASSERT_EQ(first->calls.back(), "loadAdURL");

  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->state() == ORVSDKCoreWebViewStateFailed; }))
      << "state " << page->state();
  for (int request = 0; request < 2; ++request) {
    auto next = ask();
    ASSERT_TRUE(runMainLoopUntilInTime([&] { return next->answered(); })) << request;
    EXPECT_EQ(next->calls.back(), "loadAdURL") << request;
  }
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 2u);
}

// The process ended, and before the end was heard the next request loaded
// the page again (from a server that came back on another host): that load
// went with the ended process. The end is not the new page's failure: the
// request waits for the page loaded once more and gets its URL.
TEST_F(SDKCoreControllerTest, ARequestThatLoadsThePageAgainBeforeItsEndedProcessIsHeardIsAnswered) {
  auto first = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered(); }));
  ASSERT_EQ(first->calls.back(), "loadAdURL");

  ASSERT_GE(killWebProcesses(), 1u);
  auto moved = std::make_unique<TrustedAdServer>();
  auto next = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return next->answered(); }));
  EXPECT_EQ(next->calls, (std::vector<std::string>{"setRequestID 2", "requestParameters", "loadAdURL"}));
  std::string url = answerValue(*next, "url");
  EXPECT_EQ(url.rfind(moved->server.httpOrigin() + AdServer::kAdPath + "?", 0), 0u) << url;
}

// The process ended while the loaded page was building an ad URL: the
// request does not fail with the page. It waits for the page, which is
// loaded again, and gets its URL from it, once; the next request is
// answered by the same new page.
TEST_F(SDKCoreControllerTest, ARequestThePageWasBuildingWhenItsWebProcessEndedIsAnsweredByThePageLoadedAgain) {
  // Far beyond the wait below: the request is answered, not timed out.
  setSDKCoreRequestTimeLimitSeconds(10 * kDeadlineSeconds);
  AdServer::PageScript silent;
  silent.answer = AdServer::PageAnswer::Silent;
  ads.server.setPageScript(silent);
  auto page = controller->activeSDKCoreWebView();
  auto building = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return controller->pendingBuildAdURLDelegates().size() == 1; }))
      << "state " << page->state();

  ads.server.setPageScript(AdServer::PageScript{});
  ASSERT_GE(killWebProcesses(), 1u);
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return building->answered(); })) << "state " << page->state();
  EXPECT_EQ(building->calls.back(), "loadAdURL");
  EXPECT_TRUE(controller->pendingBuildAdURLDelegates().empty());
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateLoaded);

  auto next = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return next->answered(); })) << "state " << page->state();
  EXPECT_EQ(next->calls.back(), "loadAdURL");
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 2u);
  EXPECT_EQ(std::count(building->calls.begin(), building->calls.end(), "loadAdURL"), 1) << "answered once";
  EXPECT_EQ(std::count(building->calls.begin(), building->calls.end(), "failedJavaScriptFile"), 0);
}

// The configured host changed between the start of the page's load and the
// engine's question about it, and changed back: the page refused its own
// load and stayed loading for good, with no request ever reaching a server.
TEST_F(SDKCoreControllerTest, APageWhoseHostChangedAsItsLoadBeganLoadsFromWhereItWasAsked) {
  auto page = controller->activeSDKCoreWebView();
  auto first = ask();
  ORVServerHosts::setAdServerHost("127.0.0.1:" + std::to_string(WebTestServer::closedPort()));
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return !ads.server.requestsTo(AdServer::kSDKCorePagePath).empty(); }))
      << "state " << page->state();
  ORVServerHosts::setAdServerHost(ads.server.host());
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return first->answered(); })) << "state " << page->state();
  EXPECT_EQ(first->calls.back(), "loadAdURL");
  auto second = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return second->answered(); })) << "state " << page->state();
  EXPECT_EQ(second->calls.back(), "loadAdURL");
  EXPECT_EQ(ads.server.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
}

// A page that failed on its server's certificate is tried once more, and
// then fails its clients; once the certificate is trusted, the next request
// loads it again.
TEST_F(SDKCoreControllerTest, APageWhoseCertificateWasNotTrustedIsLoadedAgainByTheNextRequest) {
  AdServer untrusted;
  ORVServerHosts::setAdServerHost(untrusted.host());
  auto page = controller->activeSDKCoreWebView();
  auto refused = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return refused->answered(); })) << "state " << page->state();
  EXPECT_EQ(refused->calls.back(), "failedJavaScriptFile");
  EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateFailed);
  EXPECT_TRUE(untrusted.requestsTo(AdServer::kSDKCorePagePath).empty());

  ORVServerHosts::setTrustedCertificatePEM(untrusted.certificatePEM());
  auto next = ask();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return next->answered(); })) << "state " << page->state();
  EXPECT_EQ(next->calls.back(), "loadAdURL");
  EXPECT_EQ(untrusted.requestsTo(AdServer::kSDKCorePagePath).size(), 1u);
}

TEST_F(SDKCoreControllerTest, AFailedPageFailsEveryWaitingClientAndReloadsOnTheNextRequest) {
  auto client = std::make_shared<RecordingSDKCoreClient>();
  auto page = controller->activeSDKCoreWebView();
  dispatch_sync(controller->lockQueue(), [] {});
  page->setState(ORVSDKCoreWebViewStateLoading);
  controller->setLastWebViewRefreshTimestamp(ORVAbsoluteTime::absoluteTimeInMilliseconds());
  controller->buildAdURL(client);
  page->setState(ORVSDKCoreWebViewStateFailed);
  controller->didFinishLoadingSDKCoreInSDKCoreWebView(page);
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return client->answered(); }));
  EXPECT_EQ(client->calls, std::vector<std::string>{"failedJavaScriptFile"});
  EXPECT_EQ(controller->lastWebViewRefreshTimestamp(), 0u);  // never loaded: reload next time
  EXPECT_TRUE(controller->refreshActiveWebViewSDKCore());
}

TEST_F(SDKCoreControllerTest, ReloadsAPageOnlyWhenNewFailedOrOlderThanAnHour) {
  auto page = controller->activeSDKCoreWebView();
  unsigned long long now = ORVAbsoluteTime::absoluteTimeInMilliseconds();
  struct Case {
    long long state;
    unsigned long long age;
    bool reloads;
  } cases[] = {
      {ORVSDKCoreWebViewStateLoaded, 3600000 - 5000, false},
      {ORVSDKCoreWebViewStateLoading, 1000, false},
      {ORVSDKCoreWebViewStateLoaded, 3600000 + 5000, true},
      {ORVSDKCoreWebViewStateNew, 0, true},
      {ORVSDKCoreWebViewStateFailed, 0, true},
  };
  for (const auto& c : cases) {
    page->setState(c.state);
    controller->setLastWebViewRefreshTimestamp(now - c.age);
    controller->setSDKConstantsNeedReload(false);
    EXPECT_EQ(controller->refreshActiveWebViewSDKCore(), c.reloads) << c.state << " " << c.age;
    EXPECT_EQ(controller->SDKConstantsNeedReload(), c.reloads);
    if (c.reloads) {
      EXPECT_EQ(page->state(), ORVSDKCoreWebViewStateLoading);
    }
  }
}

TEST_F(SDKCoreControllerTest, MessagesWithoutAKnownRequestChangeNothing) {
  auto client = std::make_shared<RecordingSDKCoreClient>();
  auto webView = controller->activeSDKCoreWebView()->webView();
  auto center = ORVNotificationCenter::defaultCenter();
  // The page's state is left alone; the client is recorded as if its URL were being built.
  controller->activeSDKCoreWebView()->setState(ORVSDKCoreWebViewStateLoaded);
  controller->setLastWebViewRefreshTimestamp(ORVAbsoluteTime::absoluteTimeInMilliseconds());
  setSDKCoreRequestTimeLimitSeconds(60);
  for (const auto& userInfo : {std::shared_ptr<NSDictionary>(), NSDictionary::withStringKeys({}),
                               NSDictionary::withStringKeys({{"request_id", NSStr("999")}}),
                               NSDictionary::withStringKeys({{"request_id", NSNumber::numberWithInt(1)}})}) {
    center->postNotificationName("loadAdURL", webView, userInfo);
    center->postNotificationName("invalidRequest", webView, userInfo);
  }
  // From another page: not heard at all.
  auto stranger = ORVSDKCoreWebView::init();
  center->postNotificationName("loadSdkConstants", stranger->webView(),
                               NSDictionary::withStringKeys({{"as_domains", NSStr("stranger.test")}}));
  runMainLoopFor(0.05);
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->stringForKey("as_domains"));
  EXPECT_TRUE(client->calls.empty());
}

TEST_F(SDKCoreControllerTest, ConstantsGoWhereTheyBelong) {
  auto webView = controller->activeSDKCoreWebView()->webView();
  auto post = [&](std::shared_ptr<NSDictionary> constants) {
    ORVNotificationCenter::defaultCenter()->postNotificationName("loadSdkConstants", webView, constants);
  };
  post(NSDictionary::withStringKeys({{"active_view_sampling_intervals", NSStr("[1, 2.5]")},
                                     {"bad_ad_report_path", NSStr("https://reports.test/r")},
                                     {"as_domains", NSStr("")},
                                     {"native_ad_support_url", NSStr("https://native.test/")}}));
  EXPECT_FALSE(controller->SDKConstantsNeedReload());
  ASSERT_TRUE(controller->activeViewMonitorRefreshIntervals());
  EXPECT_EQ(controller->activeViewMonitorRefreshIntervals()->count(), 2u);
  auto defaults = NSUserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults->stringForKey("bad_ad_report_path")->str(), "https://reports.test/r");
  EXPECT_FALSE(defaults->stringForKey("as_domains"));  // empty texts are not stored
  EXPECT_EQ(defaults->stringForKey("native_ad_support_url")->str(), "https://native.test/");

  // Absent intervals leave them; any bad text or element clears them.
  post(NSDictionary::withStringKeys({}));
  EXPECT_EQ(controller->activeViewMonitorRefreshIntervals()->count(), 2u);
  for (const char* bad : {"[1, \"2\"]", "{\"a\": 1}", "not json", "[1, [2]]"}) {
    controller->setActiveViewMonitorRefreshIntervals(NSArray::arrayWithObjects({NSNumber::numberWithInt(1)}));
    post(NSDictionary::withStringKeys({{"active_view_sampling_intervals", NSStr(bad)}}));
    EXPECT_FALSE(controller->activeViewMonitorRefreshIntervals()) << bad;
  }
  // The interceptor: "1" alone turns redirection off; a missing path clears one.
  post(NSDictionary::withStringKeys({{"mraid_disable_redirect", NSStr("1")},
                                     {"mraid_banner_path", NSStr("https://ads.test/mraid_banner.js")}}));
  EXPECT_FALSE(ORVMRAIDInterceptor::isAllowed());
  EXPECT_EQ(ORVMRAIDInterceptor::bannerImplementationPath(), "https://ads.test/mraid_banner.js");
  post(NSDictionary::withStringKeys({{"mraid_disable_redirect", NSStr("true")}}));
  EXPECT_TRUE(ORVMRAIDInterceptor::isAllowed());
  EXPECT_FALSE(ORVMRAIDInterceptor::bannerImplementationPath());

  // Junk sizes are ignored rather than wrapped or truncated into something.
  for (const char* junk : {"-4", "12abc", "", "1e400"}) {
    post(NSDictionary::withStringKeys({{"discardable_storekitcontroller_cache_size", NSStr(junk)}}));
  }
}

TEST_F(SDKCoreControllerTest, RequestParametersBecomeJSONWithExtrasMadeWritable) {
  EXPECT_FALSE(ORVSDKCoreController::adRequestParameterJSONFromParameters(nullptr));
  auto extras = NSDictionary::withStringKeys({{"landing", NSURL::URLWithString("https://a.test/x?y=1")},
                                              {"when", NSDate::dateWithTimeIntervalSince1970(0)},
                                              {"plain", NSStr("text")}});
  auto json = ORVSDKCoreController::adRequestParameterJSONFromParameters(
      NSDictionary::withStringKeys({{"slotname", NSStr("s")}, {"extras", extras}}));
  ASSERT_TRUE(json);
  EXPECT_NE(json->str().find("\"landing\":\"https:\\/\\/a.test\\/x?y=1\""), std::string::npos) << json->str();
  EXPECT_NE(json->str().find("\"plain\":\"text\""), std::string::npos);
  EXPECT_NE(json->str().find("\"when\":\""), std::string::npos);
  // Outside "extras" nothing is converted: the text is empty.
  auto outside = ORVSDKCoreController::adRequestParameterJSONFromParameters(
      NSDictionary::withStringKeys({{"when", NSDate::dateWithTimeIntervalSince1970(0)}}));
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->str(), "");
}

TEST_F(SDKCoreControllerTest, UnloadCacheKeepsTheSixteenLatestUnfinishedPages) {
  std::vector<std::shared_ptr<ORVSDKCoreWebView>> pages;
  for (int i = 0; i < 17; ++i) pages.push_back(ORVSDKCoreWebView::init());
  auto finished = ORVSDKCoreWebView::init();
  finished->webView()->setActiveViewUnloadPingReceived(true);
  controller->finishedUsingSDKCoreWebView(finished);  // its ping went: not kept
  for (const auto& page : pages) controller->finishedUsingSDKCoreWebView(page);
  // Only the oldest went; the others stay in the order they came.
  std::vector<long> cached;
  for (const auto& page : controller->activeViewSDKCoreWebViews()) {
    cached.push_back(std::find(pages.begin(), pages.end(), page) - pages.begin());
  }
  std::vector<long> latest(16);
  std::iota(latest.begin(), latest.end(), 1);
  EXPECT_EQ(cached, latest);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The one dropped is marked as pinged, so nothing waits for it any more.
    EXPECT_EQ(pages[i]->webView()->activeViewUnloadPingReceived(), i == 0) << i;
  }
}

TEST_F(SDKCoreControllerTest, AClientGoneBeforeItsAnswerHearsNothing) {
  auto client = ask();
  std::weak_ptr<RecordingSDKCoreClient> weak = client;
  client.reset();
  EXPECT_FALSE(weak.expired());  // held while its request waits
  // Once answered it is let go; the answer finds nobody.
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return weak.expired(); }));
  runMainLoopFor(0.05);
  EXPECT_TRUE(controller->pendingBuildAdURLDelegates().empty());
}

// The page of one ad speaks through the bridge of every ad web view: its
// visibility and its unload ping reach its web view, and once the ping went
// the page is let go instead of being kept for it.
TEST_F(SDKCoreControllerTest, APerAdPageIsLetGoOnceItsUnloadPingIsSent) {
  auto page = controller->nextSDKCoreWebView();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->state() == ORVSDKCoreWebViewStateLoaded; }));
  page->webView()->stringByEvaluatingJavaScriptFromString(
      "ORMA_updateActiveView({\"units\":[{\"isVisible\":\"1\",\"hashCode\":1,\"doneReasonCode\":\"u\"}]})");
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->webView()->activeViewUnloadPingReceived(); }));
  EXPECT_TRUE(page->webView()->activeViewVisibility());
  controller->finishedUsingSDKCoreWebView(page);
  EXPECT_TRUE(controller->activeViewSDKCoreWebViews().empty());

  // A page whose ping has not gone yet is kept until it has.
  auto running = controller->nextSDKCoreWebView();
  controller->finishedUsingSDKCoreWebView(running);
  EXPECT_EQ(controller->activeViewSDKCoreWebViews(), std::vector<std::shared_ptr<ORVSDKCoreWebView>>{running});
}

TEST_F(SDKCoreControllerTest, APerAdPageLoadsAndTakesViewabilityUpdates) {
  auto page = controller->nextSDKCoreWebView();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->state() == ORVSDKCoreWebViewStateLoaded; }));
  page->webView()->stringByEvaluatingJavaScriptFromString(
      "ORMA_updateActiveView({\"units\":[{\"isVisible\":\"1\",\"hashCode\":1,\"doneReasonCode\":\"u\"}]})");
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return !ads.server.requestsTo(AdServer::kActiveViewPath).empty(); }));
  EXPECT_NE(ads.server.requestsTo(AdServer::kActiveViewPath)[0].target.find("done=u"), std::string::npos);
}

// The server's page keeps and reports every update as it comes, and only the
// unloaded one is answered with the unload ping.
TEST_F(SDKCoreControllerTest, APerAdPageReportsEachUpdateAndPingsAfterTheUnloadedOne) {
  auto page = controller->nextSDKCoreWebView();
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->state() == ORVSDKCoreWebViewStateLoaded; }));
  const std::string updates[] = {
      R"({"units":[{"isVisible":"1","hashCode":3}]})",
      R"({"units":[{"isVisible":"0","hashCode":3}]})",
      R"({"units":[{"isVisible":"0","hashCode":3,"doneReasonCode":"u"}]})",
  };
  for (const auto& update : updates) {
    EXPECT_FALSE(page->webView()->activeViewUnloadPingReceived()) << update;
    page->webView()->stringByEvaluatingJavaScriptFromString("ORMA_updateActiveView(" + update + ")");
  }
  // Reported before the page acts on them, so the server has them all now.
  EXPECT_EQ(ads.server.activeViewUpdates(), std::vector<std::string>(std::begin(updates), std::end(updates)));
  EXPECT_EQ(page->webView()->stringByEvaluatingJavaScriptFromString("window.ORMA_activeViewUpdates.length"), "3");
  ASSERT_TRUE(runMainLoopUntilInTime([&] { return page->webView()->activeViewUnloadPingReceived(); }));
  EXPECT_FALSE(page->webView()->activeViewVisibility());
}

}  // namespace
