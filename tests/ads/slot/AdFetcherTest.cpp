/*
 * Runs an ORVAdFetcher against a local HTTP server and checks what reaches its delegate and the
 * ORVAd it fills. A typical test sets a route, points an ad's URL at it and calls fetch(), which
 * starts the fetcher and turns the main loop until the delegate has recorded an event. The checks
 * then read the recorded events, the error and the ad's properties. A fetcher serves for one start
 * only, so a test that fetches again first replaces both the fetcher and the delegate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVResponseLimits.h"
#include "ads/slot/ORVAdFetcher.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

namespace {

using Response = HTTPTestServer::Response;
using Headers = std::vector<std::pair<std::string, std::string>>;

// Keeps the reports in order of arrival, so comparing the whole vector with a single entry proves
// both which report came and that no second one followed. ad and error stay null until a report of
// their kind arrives.
struct RecordingFetcherDelegate : ORVAdFetcherDelegate {
  std::vector<std::string> events;
  std::shared_ptr<ORVAd> ad;
  NSErrorPtr error;

  void adFetcherDidFetchAd(ORVAdFetcher*, const std::shared_ptr<ORVAd>& fetched) override {
    events.push_back("fetched");
    ad = fetched;
  }
  void adFetcherDidFailToFetchAdWithError(ORVAdFetcher*, const NSErrorPtr& failure) override {
    events.push_back("failed");
    error = failure;
  }
};

// The given headers are appended to those that Response::text has already set. They are a list of
// pairs, so their order is kept and a name could occur twice.
Response adResponse(const std::string& body, const Headers& headers, const std::string& type = "text/html") {
  auto response = Response::text(body, type);
  for (const auto& header : headers) response.headers.push_back(header);
  return response;
}

// Starts from an ordinary text response and overwrites status and reason. The body is kept, so a
// failing answer can still carry an error page that must not end up as the ad's HTML.
Response statusResponse(int status, const std::string& reason, const std::string& body) {
  auto response = Response::text(body, "text/html");
  response.status = status;
  response.reason = reason;
  return response;
}

class AdFetcherTest : public ::testing::Test {
 protected:
  // The cache belongs to the class, not to a fetcher. It is emptied before each test, since an
  // answer left by one test could otherwise stand in for a request that the next one expects its
  // server to receive.
  void SetUp() override { ORVURLConnection::clearCache(); }

  std::shared_ptr<ORVAd> adFor(const std::string& path) {
    auto ad = std::make_shared<ORVAd>();
    ad->setAdURL(NSURL::URLWithString(server.url(path)));
    return ad;
  }
  // Starts the fetch and runs until the delegate hears of it, then a little
  // longer so that a second report would show.
  void fetch(const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<NSDictionary>& headers = nullptr) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. Tests that read
    // delegate->error afterwards therefore assert on the recorded events or on the error first.
    ASSERT_TRUE(fetcher->fetchRemainingContentForAdHeadersDelegateRequestError(ad, headers, delegate, request));
    // The outcome must come from a later turn of the main loop, even for an ad that needs no
    // network. A caller can thus finish its own setup after the start without being called back in
    // the middle of it.
    EXPECT_TRUE(delegate->events.empty()) << "told before the start returned";
    ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->events.empty(); }));
    runMainLoopFor(0.05);
  }

  // Members are built in this order and destroyed in reverse. The fixture lets go of its fetcher
  // before the server stops, and the temporary home outlasts all the others.
  TemporaryHome home;
  HTTPTestServer server;
  std::shared_ptr<ORVRequest> request = ORVRequest::request();
  std::shared_ptr<ORVAdFetcher> fetcher = ORVAdFetcher::init();
  std::shared_ptr<RecordingFetcherDelegate> delegate = std::make_shared<RecordingFetcherDelegate>();
};

TEST_F(AdFetcherTest, FetchesTheBodyAndAppliesTheResponseHeaders) {
  server.route("/ad", [&](const auto&) {
    return adResponse("<html>creative</html>",
                      {{"X-Orma-Click-Tracking-Urls", "http://t.example/c1 http://t.example/c2"},
                       {"X-Orma-Tracking-Urls", "http://t.example/i1\thttp://t.example/i1 not-a-url%"},
                       {"X-Orma-Manual-Tracking-Urls", "http://t.example/m1"},
                       {"X-Orma-ActiveView", R"({"interval":200})"},
                       {"X-Orma-Orientation", "landscape"},
                       {"X-Orma-Refresh-Rate", "30"},
                       {"X-Orma-Debug-Dialog", "debug text"},
                       {"X-Orma-Ad-Size", "320x50"},
                       {"X-Orma-Swipe-To-View-Controller", R"({"app_store_product_id":42})"}});
  });
  // The route is registered as "/ad", so it has to match without the query, while the base URL
  // checked below keeps the query.
  auto ad = adFor("/ad?slotname=unit");
  fetch(ad);
  ASSERT_EQ(delegate->events, std::vector<std::string>{"fetched"});
  EXPECT_EQ(delegate->ad, ad);
  EXPECT_EQ(ad->responseType(), ORVAdResponseTypeHTML);
  EXPECT_EQ(ad->adHTML(), "<html>creative</html>");
  EXPECT_EQ(ad->adBaseURL()->absoluteString(), server.url("/ad?slotname=unit"));
  // One header value holds several URLs separated by white space; here a space gives two entries.
  EXPECT_EQ(ad->clickURLs().count(), 2u);
  // The header holds the same URL twice, split by a tab, and a word that is not a valid URL. The
  // repeat is merged and the bad word dropped, which leaves 1.
  EXPECT_EQ(ad->impressionURLs().count(), 1u);
  EXPECT_EQ(ad->manualImpressionURLs().count(), 1u);
  ASSERT_TRUE(ad->activeViewConfigurations());
  EXPECT_EQ(ad->activeViewConfigurations()->objectForKey("interval")->description(), "200");
  EXPECT_EQ(ad->supportedOrientations(), ORVAdOrientationLandscape);
  EXPECT_EQ(ad->reloadInterval(), 30);
  EXPECT_EQ(ad->debugDialog(), "debug text");
  EXPECT_EQ(ad->customAdSizeString(), "320x50");
  // No header of this response touches scrolling, so the ad keeps its default of true.
  EXPECT_TRUE(ad->scrollEnabled());
  ASSERT_TRUE(ad->swipeToViewControllerConfigurations());
  EXPECT_EQ(ad->swipeToViewControllerConfigurations()->swipeableInAppStoreProductID()->description(), "42");
  EXPECT_TRUE(fetcher->adConnectionHasCompleted());
  EXPECT_TRUE(fetcher->hasNotifiedDelegate());
}

// One header at a time, on an ad whose values were set before the fetch.
TEST_F(AdFetcherTest, EachHeaderChangesOnlyWhatItNames) {
  // check may be null and runs only when outcome is "fetched". For a failure, outcome holds the
  // expected error code as decimal text and is compared with std::to_string of the real one.
  struct Case {
    const char* name;
    Headers headers;
    std::string contentType;
    std::string outcome;  // "fetched" or the failure's code
    std::function<void(const ORVAd&)> check;
  };
  // The last case has headers that change process-wide defaults instead of the ad, so its check
  // reads them here and ignores the ad.
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The mediation and native flags succeed only with a JSON content type, where a charset suffix
  // does no harm. "1", "true" and "YES" all switch a flag on; "0" and "no" leave the ad as plain
  // HTML, so the mere presence of the header is not enough.
  const std::vector<Case> cases = {
      {"mediation needs JSON", {{"X-Orma-Mediation", "1"}}, "text/html", "3", nullptr},
      {"native needs JSON", {{"X-Orma-Native", "true"}}, "text/html", "3", nullptr},
      {"mediation", {{"X-Orma-Mediation", "1"}}, "application/json", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.responseType(), ORVAdResponseTypeMediation); }},
      {"native", {{"X-Orma-Native", "YES"}}, "application/json; charset=utf-8", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.responseType(), ORVAdResponseTypeNative); }},
      {"custom rendering", {{"X-Orma-Custom-Rendering-Allowed", "1"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.responseType(), ORVAdResponseTypeCustomRendering); }},
      {"false flags", {{"X-Orma-Mediation", "0"}, {"X-Orma-Native", "no"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.responseType(), ORVAdResponseTypeHTML); }},
      {"negative refresh rate", {{"X-Orma-Refresh-Rate", "-5"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.reloadInterval(), 7); }},
      {"zero refresh rate", {{"X-Orma-Refresh-Rate", "0"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.reloadInterval(), 0); }},
      {"unknown orientation", {{"X-Orma-Orientation", "Portrait"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.supportedOrientations(), ORVAdOrientationPortrait); }},
      {"no scrolling", {{"X-Orma-Disable-Activation-And-Scroll", "1"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_FALSE(ad.scrollEnabled()); }},
      {"broken JSON", {{"X-Orma-ActiveView", "{"}, {"X-Orma-Swipe-To-View-Controller", "{"}}, "text/html", "fetched",
       [](const ORVAd& ad) {
         // A header whose JSON does not parse costs only its own setting: both objects are null,
         // yet the fetch still succeeds.
         EXPECT_FALSE(ad.activeViewConfigurations());
         EXPECT_FALSE(ad.swipeToViewControllerConfigurations());
       }},
      {"header names in another case", {{"x-orma-refresh-rate", "12"}}, "text/html", "fetched",
       [](const ORVAd& ad) { EXPECT_EQ(ad.reloadInterval(), 12); }},
      {"process-wide settings", {{"X-Orma-Use-HTTPS", "true"}, {"X-Orma-Interstitial-Timeout", "12.5"}}, "text/html",
       "fetched",
       [&](const ORVAd&) {
         EXPECT_TRUE(defaults->boolForKey(ORVAdFetcher::kUseHTTPSKey));
         EXPECT_EQ(defaults->doubleForKey(ORVAdFetcher::kApplicationTimeoutKey), 12.5);
       }},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The same JSON body goes out in each case, even as text/html, so differences in outcome come
    // from the headers and the content type alone. The handler refers to the loop variable, so the
    // fetch has to end within the same pass.
    server.route("/ad", [&](const auto&) { return adResponse("{\"body\":1}", each.headers, each.contentType); });
    // A used fetcher refuses another start, and the old delegate would still hold the previous
    // case's events, so both are made anew.
    fetcher = ORVAdFetcher::init();
    delegate = std::make_shared<RecordingFetcherDelegate>();
    auto ad = adFor("/ad");
    // These start values show whether a header was applied or ignored. A rate of -5 leaves the 7
    // in place, while 0 and 12 replace it. The word "Portrait" with a capital is not recognised,
    // so the orientation set here remains.
    ad->setReloadInterval(7);
    ad->setSupportedOrientations(ORVAdOrientationPortrait);
    fetch(ad);
    ASSERT_EQ(delegate->events.size(), 1u);
    if (each.outcome == "fetched") {
      EXPECT_EQ(delegate->events[0], "fetched");
      if (each.check) each.check(*ad);
    } else {
      ASSERT_TRUE(delegate->error);
      EXPECT_EQ(std::to_string(delegate->error->code()), each.outcome);
    }
  }
}

// The road to the slot's "Failed to receive ad" for each way a server fails.
TEST_F(AdFetcherTest, FailuresMapToTheClientsErrorCodes) {
  // The error pages have bodies on purpose: the check on adHTML below would prove little if there
  // were no text that could be taken for an ad.
  server.route("/bad-request", [](const auto&) { return statusResponse(400, "Bad Request", "<h1>bad</h1>"); });
  server.route("/not-found", [](const auto&) { return statusResponse(404, "Not Found", "<h1>missing</h1>"); });
  // The body is empty here as well, but the result is a server error and not "no fill", so the
  // status is judged before the missing content.
  server.route("/server-error", [](const auto&) { return statusResponse(500, "Server Error", ""); });
  server.route("/empty", [](const auto&) { return Response::text("", "text/html"); });
  server.route("/broken", [](const auto&) {
    auto response = Response::text("<html>never whole</html>", "text/html");
    // The connection ends before the whole body has arrived. That has to count as a network
    // failure, not as a shorter ad.
    response.cutShortBy = 5;
    return response;
  });
  server.route("/huge", [](const auto&) {
    // One character above the maximum is the smallest body that must be refused.
    return Response::text(std::string(kORVMaximumResponseBodyLength + 1, 'x'), "text/html");
  });
  // Each answer sends the client back to the same path, so the fetch can end only because the
  // client stops following.
  server.route("/loop", [&](const auto&) {
    Response response;
    response.status = 302;
    response.reason = "Found";
    response.headers.emplace_back("Location", server.url("/loop"));
    return response;
  });
  struct Case {
    std::string url;
    long long code;
  };
  // Of the statuses tried, only 400 maps to an invalid request; 404 and 500 share the server
  // error. A successful answer without a body means no fill, and trouble in the transfer itself is
  // a network error. The last URL bypasses the test server, to meet a connection that is not
  // accepted.
  const std::vector<Case> cases = {
      {server.url("/bad-request"), kORVErrorInvalidRequest},
      {server.url("/not-found"), kORVErrorServerError},
      {server.url("/server-error"), kORVErrorServerError},
      {server.url("/empty"), kORVErrorNoFill},
      {server.url("/broken"), kORVErrorNetworkError},
      {server.url("/huge"), kORVErrorNetworkError},
      {server.url("/loop"), kORVErrorNetworkError},
      {"http://127.0.0.1:1/refused", kORVErrorNetworkError},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.url);
    // Created anew for each case, so the lines counted below belong to this fetch alone.
    LogCapture log;
    fetcher = ORVAdFetcher::init();
    delegate = std::make_shared<RecordingFetcherDelegate>();
    auto ad = std::make_shared<ORVAd>();
    ad->setAdURL(NSURL::URLWithString(each.url));
    fetch(ad);
    ASSERT_EQ(delegate->events, std::vector<std::string>{"failed"});
    EXPECT_EQ(delegate->error->domain(), ORVRequestErrorDomain);
    EXPECT_EQ(delegate->error->code(), each.code);
    // Both a missing and an empty HTML string pass; the text of an error page or a partial body
    // does not.
    EXPECT_FALSE(ad->adHTML() && !ad->adHTML()->empty());
    // The hint about a wrong ad unit ID must be logged exactly once for a 400 and not at all for
    // the other failures. The search is for a part of the line, so text around the message does
    // not matter.
    std::size_t rejections = 0;
    for (const auto& line : log.lines()) {
      if (line.find("<Orvane> Server rejected ad parameters. Typically this is because the ad unit ID is incorrect.") !=
          std::string::npos) {
        ++rejections;
      }
    }
    EXPECT_EQ(rejections, each.code == kORVErrorInvalidRequest ? 1u : 0u);
  }
}

TEST_F(AdFetcherTest, AServerThatTricklesItsAnswerRunsOutOfTime) {
  server.route("/trickle", [](const auto&) {
    auto response = Response::text(std::string(40, 'x'), "text/html");
    // 40 pieces with pauses of 50 ms take about 2 seconds, against a limit of 0.3 seconds. Each
    // pause alone is far below the limit, so the test passes only if the limit covers the whole
    // fetch and is not restarted by arriving data.
    response.pieces.assign(40, "x");
    response.pauseBetweenPiecesMs = 50;
    return response;
  });
  fetcher->setFetchTimeLimit(0.3);
  auto ad = adFor("/trickle");
  fetch(ad);
  ASSERT_EQ(delegate->events, std::vector<std::string>{"failed"});
  EXPECT_EQ(delegate->error->code(), kORVErrorNetworkError);
  // Reporting the failure is not enough: the connection must have been stopped too, or it would go
  // on receiving the remaining pieces.
  EXPECT_FALSE(fetcher->adConnection()->isInProgress());
}

TEST_F(AdFetcherTest, AnAdWithItsHTMLCompletesWithoutTheNetworkAfterTheStartReturns) {
  auto ad = std::make_shared<ORVAd>();
  ad->setAdHTML("<html>ready</html>");
  // The URL is set although the HTML is already there, so the empty request list below proves that
  // the HTML takes precedence.
  ad->setAdURL(NSURL::URLWithString(server.url("/never")));
  fetch(ad);
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fetched"});
  EXPECT_EQ(ad->responseType(), ORVAdResponseTypeHTML);
  EXPECT_TRUE(server.requests().empty());

  fetcher = ORVAdFetcher::init();
  delegate = std::make_shared<RecordingFetcherDelegate>();
  // Headers passed to the start are applied even though no response arrives. The same ad is used
  // again, and its type changes from HTML to custom rendering.
  auto headers = NSDictionary::withStringKeys({{"X-Orma-Custom-Rendering-Allowed", NSStr("1")}});
  fetch(ad, headers);
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fetched"});
  EXPECT_EQ(ad->responseType(), ORVAdResponseTypeCustomRendering);
}

TEST_F(AdFetcherTest, AnAdWithNeitherHTMLNorURLIsNoFill) {
  // The start itself still succeeds, as fetch() asserts; the lack of content is reported later
  // through the delegate.
  fetch(std::make_shared<ORVAd>());
  ASSERT_EQ(delegate->events, std::vector<std::string>{"failed"});
  EXPECT_EQ(delegate->error->code(), kORVErrorNoFill);
}

TEST_F(AdFetcherTest, ASecondStartIsRefusedAndTheFirstFetchGoesOn) {
  server.route("/ad", [](const auto&) { return Response::text("<html>ad</html>", "text/html"); });
  auto ad = adFor("/ad");
  // Called directly and not through fetch(), because the second start has to come while the first
  // is still under way.
  ASSERT_TRUE(fetcher->fetchRemainingContentForAdHeadersDelegateRequestError(ad, nullptr, delegate, request));
  // The refusal is told by the return value and this out parameter only. The delegate, which is
  // the same for both starts, hears just the result of the first.
  NSErrorPtr error;
  EXPECT_FALSE(fetcher->fetchRemainingContentForAdHeadersDelegateRequestError(ad, nullptr, delegate, request, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code(), kORVErrorNetworkError);
  EXPECT_EQ(error->localizedDescription(), "Could not start fetch. This object has already been used to fetch.");
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->events.empty(); }));
  EXPECT_EQ(delegate->events, std::vector<std::string>{"fetched"});
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(AdFetcherTest, CancelAndDestructionReportNothing) {
  server.route("/slow", [](const auto&) {
    // The pause between the two pieces keeps the answer incomplete for about 100 ms, so that
    // cancelling and destroying happen in the middle of a fetch.
    auto response = Response::text("<html>slow</html>", "text/html");
    response.pieces = {"<html>", "slow</html>"};
    response.pauseBetweenPiecesMs = 100;
    return response;
  });
  ASSERT_TRUE(fetcher->fetchRemainingContentForAdHeadersDelegateRequestError(adFor("/slow"), nullptr, delegate, request));
  fetcher->cancel();
  auto second = ORVAdFetcher::init();
  bool destroyed = false;
  second->setWasDeallocated(&destroyed);
  ASSERT_TRUE(second->fetchRemainingContentForAdHeadersDelegateRequestError(adFor("/slow"), nullptr, delegate, request));
  // Drops the test's only reference. The flag shows that the fetcher is destroyed at once, so a
  // running connection must not keep it alive.
  second.reset();
  EXPECT_TRUE(destroyed);
  // Well beyond the 100 ms that the answer needs, so a late report from either fetcher would have
  // arrived by now.
  runMainLoopFor(0.4);
  EXPECT_TRUE(delegate->events.empty());
}

TEST_F(AdFetcherTest, RedirectHeadersAddTheirURLsAndTheBaseURLIsTheLastOne) {
  server.route("/hop", [&](const auto&) {
    Response response;
    response.status = 302;
    response.reason = "Found";
    response.headers = {{"Location", server.url("/final")}, {"X-Orma-Tracking-Urls", "http://t.example/hop"}};
    return response;
  });
  server.route("/final", [](const auto&) {
    return adResponse("<html>final</html>", {{"X-Orma-Tracking-Urls", "http://t.example/final"}});
  });
  auto ad = adFor("/hop");
  fetch(ad);
  ASSERT_EQ(delegate->events, std::vector<std::string>{"fetched"});
  // One URL comes from the redirect answer and one from the final answer. Later headers add to the
  // list and do not replace it.
  EXPECT_EQ(ad->impressionURLs().count(), 2u);
  EXPECT_EQ(ad->adBaseURL()->absoluteString(), server.url("/final"));
}

}  // namespace
