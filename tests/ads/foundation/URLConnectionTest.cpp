/*
 * Runs URL connections against a local HTTP server and checks the delegate callbacks, the requests
 * the server saw and the shared response cache. A recording delegate logs each callback by name,
 * supplies the answers the connection asks for, and raises a flag when the load ends. Tests start
 * a connection and then run the main loop until that flag is up. The closing tests feed headers
 * and date strings straight to the parsing helpers that decide how long a response stays fresh,
 * with no network involved.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVHeaderParser.h"
#include "ads/foundation/ORVURLConnection.h"
#include "platform/net/HTTPDate.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/servers/WebTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Records callbacks in the order they arrive, so tests can compare whole sequences. Two fields
// steer the connection instead of recording: veto, which stops a redirect when set, and
// allowCache, which permits the use of a cached entry. Finishing and failing both raise the
// finished flag, since either one ends the wait.
struct RecordingConnectionDelegate : ORVURLConnectionDelegate {
  std::vector<std::string> events;
  std::optional<std::string> body;
  NSURLPtr baseURL;
  NSErrorPtr failure;
  long long status = 0;
  bool allowCache = false;
  NSErrorPtr veto;
  bool finished = false;

  NSErrorPtr connectionShouldRedirectToURL(ORVURLConnection&, const NSURLPtr& url) override {
    events.push_back("redirect " + url->path());
    // Null lets the redirect go ahead; an error stops it and becomes the failure that is reported.
    return veto;
  }
  void connectionLoadDidReceiveRedirectResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {
    events.push_back("redirected");
  }
  bool connectionLoadShouldUseCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {
    events.push_back("response");
    return allowCache;
  }
  void connectionLoadDidReceiveCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {
    events.push_back("cached");
  }
  void connectionLoadDidFinish(ORVURLConnection&, const std::optional<std::string>& text, const NSURLPtr& url) override {
    events.push_back("finish");
    body = text;
    baseURL = url;
    finished = true;
  }
  void connectionLoadDidFail(ORVURLConnection&, const NSErrorPtr& error, long long code) override {
    events.push_back("fail");
    failure = error;
    status = code;
    finished = true;
  }
};

using Response = HTTPTestServer::Response;

// Adds to whatever headers the text response already has instead of replacing them. Both arguments
// are taken by value so that their contents can be moved.
Response withHeaders(std::string body, std::vector<std::pair<std::string, std::string>> headers) {
  auto response = Response::text(std::move(body));
  for (auto& header : headers) response.headers.push_back(std::move(header));
  return response;
}

class URLConnectionTest : public ::testing::Test {
 protected:
  // The cache belongs to the class and not to a connection, so entries from one test would
  // otherwise answer requests in the next.
  void SetUp() override { ORVURLConnection::clearCache(); }
  // Returns false both when the connection refuses to start and when the wait gives up before the
  // load ends. It lowers the finished flag first, so a delegate can be used again, but it leaves
  // the event list alone; tests that reuse a delegate clear that themselves.
  bool load(const std::shared_ptr<ORVURLConnection>& connection, const std::string& path,
            const std::shared_ptr<RecordingConnectionDelegate>& delegate) {
    delegate->finished = false;
    if (!connection->startWithURL(NSURL::URLWithString(server.url(path)), delegate)) return false;
    return runMainLoopUntil([&] { return delegate->finished; });
  }
  HTTPTestServer server;
};

TEST_F(URLConnectionTest, LoadsWithTheUserAgentAndFinishesWithTheBody) {
  ORVDevice::currentDevice()->setUserAgentString(std::string("AdAgent/1"));
  server.route("/ad", [](const auto&) { return Response::text("<html>ad</html>"); });
  auto connection = std::make_shared<ORVURLConnection>();
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  ASSERT_TRUE(load(connection, "/ad", delegate));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"response", "finish"}));
  EXPECT_EQ(delegate->body, "<html>ad</html>");
  EXPECT_EQ(delegate->baseURL->absoluteString(), server.url("/ad"));
  // The server's header map is looked up with lower-case names.
  EXPECT_EQ(server.requests().at(0).headers.at("user-agent"), "AdAgent/1");
  EXPECT_EQ(server.requests().at(0).method, "GET");
  EXPECT_FALSE(connection->isInProgress());
}

// An HTTP error status is still a completed load, so 404 leads to finish and not to fail. The
// bytes 0xff 0xfe are not valid UTF-8, so the body arrives as no value instead of damaged text.
TEST_F(URLConnectionTest, ErrorStatusesFinishAndBadUTF8GivesNoBody) {
  server.route("/missing", [](const auto&) {
    auto response = Response::text("\xff\xfe");
    response.status = 404;
    return response;
  });
  auto connection = std::make_shared<ORVURLConnection>();
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  ASSERT_TRUE(load(connection, "/missing", delegate));
  EXPECT_EQ(delegate->events.back(), "finish");
  EXPECT_EQ(delegate->body, std::nullopt);
}

TEST_F(URLConnectionTest, SecondStartWhileLoadingIsRefused) {
  server.route("/slow", [](const auto&) {
    auto response = Response::text("done");
    // Two pieces with a 200 ms pause stretch the load, so the connection is still busy when the
    // second start is tried.
    response.pieces = {"do", "ne"};
    response.pauseBetweenPiecesMs = 200;
    return response;
  });
  auto connection = std::make_shared<ORVURLConnection>();
  auto first = std::make_shared<RecordingConnectionDelegate>();
  auto second = std::make_shared<RecordingConnectionDelegate>();
  ASSERT_TRUE(connection->startWithURL(NSURL::URLWithString(server.url("/slow")), first));
  NSErrorPtr error;
  // The refusal comes back at once through the error argument. The second delegate hears nothing,
  // and the first load carries on undisturbed.
  EXPECT_FALSE(connection->startWithURL(NSURL::URLWithString(server.url("/other")), second, &error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), "com.orvane.ads");
  EXPECT_EQ(error->code(), 2);
  EXPECT_EQ(error->localizedDescription(), "Ignoring -- Currently loading " + server.url("/slow"));
  ASSERT_TRUE(runMainLoopUntil([&] { return first->finished; }));
  EXPECT_EQ(first->body, "done");
  EXPECT_TRUE(second->events.empty());
}

TEST_F(URLConnectionTest, PostsCarryLengthAndTypeOnlyWithBoth) {
  server.route("/report", [](const auto&) { return Response::text("ok"); });
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  auto body = NSData::dataWithString("{\"debugHeader\":1}");
  ASSERT_EQ(body->length(), 17u);
  auto post = std::make_shared<ORVURLConnection>();
  post->startWithURL(NSURL::URLWithString(server.url("/report")), body, std::string("application/json"), delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->finished; }));
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.headers.at("content-length"), "17");
  EXPECT_EQ(sent.headers.at("content-type"), "application/json");
  EXPECT_EQ(sent.body, body->toString());

  // The delegate is reused, and a flag left raised would end the next wait before the request had
  // run.
  delegate->finished = false;
  auto get = std::make_shared<ORVURLConnection>();
  // A body without a content type is not sent: the request goes out as a plain GET with no length
  // header.
  get->startWithURL(NSURL::URLWithString(server.url("/report")), body, std::nullopt, delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->finished; }));
  EXPECT_EQ(server.requests().at(1).method, "GET");
  EXPECT_EQ(server.requests().at(1).headers.count("content-length"), 0u);
}

TEST_F(URLConnectionTest, RedirectsEndAtTheLastURLOrFailWithTheVeto) {
  // Captures the server by reference because the redirect target needs its address, which is known
  // only at run time.
  server.route("/hop", [&](const auto&) {
    Response response;
    response.status = 302;
    response.headers = {{"Location", server.url("/end")}};
    return response;
  });
  server.route("/end", [](const auto&) { return Response::text("end"); });
  auto connection = std::make_shared<ORVURLConnection>();
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  ASSERT_TRUE(load(connection, "/hop", delegate));
  // The delegate is asked about the new URL before it is told of the redirect, and only then does
  // the final response arrive.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect /end", "redirected", "response", "finish"}));
  EXPECT_EQ(delegate->baseURL->absoluteString(), server.url("/end"));

  auto vetoing = std::make_shared<RecordingConnectionDelegate>();
  vetoing->veto = NSError::errorWithDomain("veto", 9);
  ASSERT_TRUE(load(connection, "/hop", vetoing));
  // Waiting ends as soon as the failure arrives, but the redirect notice is recorded after it. The
  // extra 0.1 seconds lets such late callbacks in before the sequence is compared.
  runMainLoopFor(0.1);
  EXPECT_EQ(vetoing->events, (std::vector<std::string>{"redirect /end", "fail", "redirected"}));
  EXPECT_EQ(vetoing->failure->domain(), "veto");
  // A vetoed load has no final HTTP status to report, so the code is -1.
  EXPECT_EQ(vetoing->status, -1);
}

TEST_F(URLConnectionTest, FailuresReportTheError) {
  auto connection = std::make_shared<ORVURLConnection>();
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  // Nothing listens on this port, so the load fails before any response and the only event is the
  // failure.
  connection->startWithURL(NSURL::URLWithString("http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/"),
                           delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->finished; }));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail"}));
  EXPECT_TRUE(delegate->failure);
  EXPECT_EQ(delegate->status, -1);
}

TEST_F(URLConnectionTest, CachedAnswersByAdUnit) {
  int served = 0;
  server.route("/mads", [&](const auto&) {
    // Numbering the answers shows where a body came from: "ad 1" on a later load can only be the
    // cached entry.
    ++served;
    return withHeaders("ad " + std::to_string(served), {{"Cache-Control", "max-age=60"}});
  });
  auto connection = std::make_shared<ORVURLConnection>();
  auto delegate = std::make_shared<RecordingConnectionDelegate>();
  delegate->allowCache = true;
  ASSERT_TRUE(load(connection, "/mads?slotname=unit1&r=1", delegate));
  EXPECT_EQ(delegate->body, "ad 1");
  // On a connection whose cache is on, a fresh entry answers at start.
  delegate->events.clear();
  // The changed r parameter does not matter, because the entry is found by slotname. No response
  // event appears and the served count stays at 1, so the server was never asked.
  ASSERT_TRUE(load(connection, "/mads?slotname=unit1&r=2", delegate));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"cached", "finish"}));
  EXPECT_EQ(delegate->body, "ad 1");
  EXPECT_EQ(served, 1);
  // A new connection loads, and takes the entry once the delegate allows it.
  auto fresh = std::make_shared<ORVURLConnection>();
  auto other = std::make_shared<RecordingConnectionDelegate>();
  other->allowCache = true;
  ASSERT_TRUE(load(fresh, "/mads?slotname=unit1&r=3", other));
  // Here the response comes first and the delegate is consulted; its consent then swaps in the
  // cached "ad 1" for the body that was loaded.
  EXPECT_EQ(other->events, (std::vector<std::string>{"response", "cached", "finish"}));
  EXPECT_EQ(other->body, "ad 1");
  // Another ad unit has its own entry.
  other->events.clear();
  // The temporary connection lives until the full expression ends, which covers the whole wait
  // inside load.
  ASSERT_TRUE(load(std::make_shared<ORVURLConnection>(), "/mads?slotname=unit2", other));
  // Compared with the running count, so the test does not depend on how many requests the earlier
  // loads caused.
  EXPECT_EQ(other->body, "ad " + std::to_string(served));
  EXPECT_NE(ORVURLConnection::cacheKeyForURL(*NSURL::URLWithString("http://h/p?slotname=a")),
            ORVURLConnection::cacheKeyForURL(*NSURL::URLWithString("http://h/p?slotname=b")));
  // Neither the position of slotname nor the other parameters affect the key.
  EXPECT_EQ(ORVURLConnection::cacheKeyForURL(*NSURL::URLWithString("http://h/p?x=1&slotname=a")),
            ORVURLConnection::cacheKeyForURL(*NSURL::URLWithString("http://h/p?slotname=a&y=2")));
}

TEST(CachingHeaders, ExpiryRules) {
  auto now = NSDate::date();
  std::string date = HTTPDateString(*now);
  std::string later = HTTPDateString(*now->dateByAddingTimeInterval(120));
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    double expiresIn;  // < 0: no expiry
  } cases[] = {
      {{{"Pragma", "no-cache"}, {"Cache-Control", "max-age=60"}}, -1},
      {{{"Cache-Control", "private, no-store, max-age=60"}}, -1},
      {{{"Cache-Control", "max-age=0"}}, -1},
      {{{"Cache-Control", "max-age= 60"}}, 60},
      {{{"cache-control", "max-age=60"}, {"Date", date}}, 60},
      {{{"Date", date}, {"Expires", date}}, -1},
      {{{"Date", date}, {"Expires", later}}, 120},
      {{{"Cache-Control", "max-age=abc"}, {"Date", date}, {"Expires", later}}, 120},
      {{{"Date", date}, {"Expires", "not a date"}}, -1},
      {{}, -1},
  };
  for (const auto& c : cases) {
    auto response = std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString("http://h/"), 200, "HTTP/1.1", c.headers);
    auto expiry = orv_expirationDate(*response);
    if (c.expiresIn < 0) {
      // The last row has no headers, so the first one may be read only after the emptiness check.
      EXPECT_FALSE(expiry) << (c.headers.empty() ? "" : c.headers[0].second);
    } else {
      ASSERT_TRUE(expiry) << c.headers[0].second;
      // HTTP dates carry whole seconds and some time passes during the test, hence the tolerance
      // of two seconds.
      EXPECT_NEAR(expiry->timeIntervalSinceNow(), c.expiresIn, 2.0);
    }
  }
}

TEST(CachingHeaders, HTTPDateForms) {
  // The three date forms HTTP allows, all naming the same instant. The second has a two-digit
  // year, and 94 must be read as 1994 to give the same timestamp.
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"}) {
    auto date = orv_dateFromHttpDateString(text);
    ASSERT_TRUE(date) << text;
    EXPECT_EQ(date->timeIntervalSince1970(), 784111777) << text;
  }
  EXPECT_FALSE(orv_dateFromHttpDateString("yesterday"));
}

}  // namespace
