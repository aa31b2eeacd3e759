#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/foundation/NSThread.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLError.h"
#include "tests/support/servers/AuthenticationRoutes.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/Compressed.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/WebTestServer.h"

namespace {

// Writes down every callback as one line.
class Recorder : public NSURLConnectionDataDelegate {
 public:
  std::shared_ptr<NSURLRequest> connectionWillSendRequestRedirectResponse(
      NSURLConnection& connection, const std::shared_ptr<NSURLRequest>& request,
      const std::shared_ptr<NSURLResponse>& redirectResponse) override {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(redirectResponse);
    log.push_back("send " + request->HTTPMethod() + " " + request->URL()->path() +
                  (http ? " after " + std::to_string(http->statusCode()) : ""));
    if (onSend) return onSend(connection, request, redirectResponse);
    return request;
  }
  void connectionDidReceiveResponse(NSURLConnection&, const std::shared_ptr<NSURLResponse>& response) override {
    this->response = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    log.push_back("response " + std::to_string(this->response->statusCode()));
  }
  void connectionDidReceiveData(NSURLConnection& connection, const std::shared_ptr<NSData>& data) override {
    body += data->toString();
    if (onData) onData(connection);
  }
  void connectionDidFinishLoading(NSURLConnection&) override {
    log.push_back("finish");
    ended = true;
  }
  void connectionDidFailWithError(NSURLConnection&, const NSErrorPtr& error) override {
    log.push_back("fail " + std::to_string(error->code()));
    this->error = error;
    ended = true;
  }

  std::vector<std::string> log;
  std::string body;
  std::shared_ptr<NSHTTPURLResponse> response;
  NSErrorPtr error;
  bool ended = false;
  std::function<std::shared_ptr<NSURLRequest>(NSURLConnection&, const std::shared_ptr<NSURLRequest>&,
                                              const std::shared_ptr<NSURLResponse>&)>
      onSend;
  std::function<void(NSURLConnection&)> onData;
};

class URLConnectionTest : public testing::Test {
 protected:
  std::shared_ptr<NSURLConnection> load(const std::shared_ptr<NSURLRequest>& request,
                                        const NSRunLoopMode& runMode = NSDefaultRunLoopMode) {
    auto connection = NSURLConnection::connectionWithRequest(request, recorder, false);
    connection->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
    connection->start();
    EXPECT_TRUE(runMainLoopUntil([&] { return recorder->ended; }, 20, runMode));
    return connection;
  }
  std::shared_ptr<NSMutableURLRequest> request(const std::string& path) {
    return NSMutableURLRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }
  void TearDown() override {
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    auto all = storage->cookies();
    for (std::size_t i = 0; i < all->count(); ++i) storage->deleteCookie(*as<NSHTTPCookie>(all->objectAtIndex(i)));
  }

  HTTPTestServer server;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(URLConnectionTest, LoadsWithHeadersCookiesAndDecodedBody) {
  NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(
      *NSHTTPCookie::cookiesWithResponseHeaderFields(*NSDictionary::withStringKeys({{"Set-Cookie", NSStr("k=v")}}),
                                                     NSURL::URLWithString(server.url("/"))),
      NSURL::URLWithString(server.url("/")));
  const std::string text(20000, 'g');
  server.route("/page", [&](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text(gzipped(text), "text/html; charset=utf-8");
    response.headers.emplace_back("Content-Encoding", "gzip");
    response.headers.emplace_back("Set-Cookie", "fresh=1");
    response.headers.emplace_back("X-Orma-Refresh-Rate", "30");
    return response;
  });
  auto req = request("/page");
  req->setValueForHTTPHeaderField("Quorlin Test", "User-Agent");
  load(req);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"send GET /page", "response 200", "finish"}));
  EXPECT_TRUE(recorder->body == text) << recorder->body.size();
  ASSERT_TRUE(recorder->response);
  EXPECT_EQ(recorder->response->MIMEType(), "text/html");
  EXPECT_EQ(recorder->response->textEncodingName(), "utf-8");
  EXPECT_EQ(recorder->response->valueForHTTPHeaderField("x-orma-refresh-rate"), "30");

  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.headers["user-agent"], "Quorlin Test");
  EXPECT_EQ(sent.headers["cookie"], "k=v");
  EXPECT_EQ(sent.headers["accept-encoding"], "gzip, deflate");
  auto stored = NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(NSURL::URLWithString(server.url("/")));
  EXPECT_EQ(stored->count(), 2u);
}

// The connection asks for the codings it undoes and undoes every one a
// response lists, in order; one it cannot undo fails the load, unless the
// request chose its own codings and so takes the body as sent.
TEST_F(URLConnectionTest, EveryContentCodingIsUndoneAndAnUnknownOneFails) {
  const std::string text(20000, 'q');
  struct Case {
    const char* contentEncoding;
    std::string body;
    const char* acceptEncoding;  // the request's own, or nothing
    std::string expected;        // the body handed over; empty: the load fails
  } cases[] = {
      {"gzip, gzip", gzipped(gzipped(text)), nullptr, text},
      {"GZIP", gzipped(text), nullptr, text},
      {"deflate", deflatedWithWindow(text, 15), nullptr, text},
      {"deflate", deflatedWithWindow(text, -15), nullptr, text},
      {"br", "brotli bytes", nullptr, ""},
      {"gzip, br", "brotli bytes", nullptr, ""},
      {"br", "brotli bytes", "br", "brotli bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.contentEncoding) + (c.acceptEncoding ? " asked for" : ""));
    recorder = std::make_shared<Recorder>();
    server.route("/coded", [&c](const HTTPTestServer::Request&) {
      auto response = HTTPTestServer::Response::text(c.body);
      response.headers.emplace_back("Content-Encoding", c.contentEncoding);
      return response;
    });
    auto req = request("/coded");
    if (c.acceptEncoding) req->setValueForHTTPHeaderField(std::string(c.acceptEncoding), "Accept-Encoding");
    load(req);
    EXPECT_EQ(server.requests().back().headers["accept-encoding"],
              c.acceptEncoding ? c.acceptEncoding : "gzip, deflate");
    if (c.expected.empty()) {
      ASSERT_TRUE(recorder->error);
      EXPECT_EQ(recorder->error->code(), NSURLErrorCannotDecodeContentData);
      EXPECT_TRUE(recorder->body.empty());
    } else {
      EXPECT_FALSE(recorder->error) << recorder->error->description();
      EXPECT_TRUE(recorder->body == c.expected);
      EXPECT_EQ(recorder->response->valueForHTTPHeaderField("Content-Encoding").value_or(""), c.contentEncoding);
    }
  }
}

TEST_F(URLConnectionTest, APasswordInTheURLAnswersTheChallengeAndIsNeverSentBefore) {
  using AuthenticationRoutes::Scheme;
  auto withPassword = [&](const std::string& path) {
    std::string url = server.url(path);
    url.insert(url.find("://") + 3, "aladdin:open%20sesame@");
    return NSURLRequest::requestWithURL(NSURL::URLWithString(url));
  };
  for (Scheme scheme : {Scheme::Basic, Scheme::Digest}) {
    AuthenticationRoutes::Account asked;
    asked.scheme = scheme;
    asked.username = "aladdin";
    asked.password = "open sesame";
    const std::string path = scheme == Scheme::Basic ? "/basic" : "/digest";
    AuthenticationRoutes::routeProtected(server, path, asked);
    recorder = std::make_shared<Recorder>();
    load(withPassword(path));
    EXPECT_EQ(recorder->body, "welcome") << path;
    std::vector<std::string> sent;
    for (const auto& received : server.requests()) {
      if (received.path == path) sent.push_back(AuthenticationRoutes::credentialsHeader(received, asked));
    }
    ASSERT_EQ(sent.size(), 2u) << path;
    EXPECT_EQ(sent[0], "") << path << ": sent before the challenge";
    EXPECT_TRUE(AuthenticationRoutes::authorizes(server.requests().back(), asked)) << path;
  }

  // A server that never asks never learns the password; one that refuses it
  // is answered once, and its refusal is the response.
  server.route("/open", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("open"); });
  AuthenticationRoutes::Account other;
  other.username = "someone";
  other.password = "else";
  AuthenticationRoutes::routeProtected(server, "/refusing", other);
  for (const char* path : {"/open", "/refusing"}) {
    recorder = std::make_shared<Recorder>();
    load(withPassword(path));
  }
  EXPECT_EQ(recorder->response->statusCode(), 401);
  std::vector<std::string> authorizations;
  for (const auto& received : server.requests()) {
    if (received.path != "/open" && received.path != "/refusing") continue;
    auto header = received.headers.find("authorization");
    authorizations.push_back(received.path + " " + (header == received.headers.end() ? "" : "answered"));
  }
  EXPECT_EQ(authorizations, (std::vector<std::string>{"/open ", "/refusing ", "/refusing answered"}));
}

TEST_F(URLConnectionTest, FollowsRedirectsAfterAskingAndRewritesMethods) {
  auto redirect = [](int status, std::string to) {
    return [status, to](const HTTPTestServer::Request&) {
      auto response = HTTPTestServer::Response::text("redirect body");
      response.status = status;
      response.reason = "Redirect";
      response.headers.emplace_back("Location", to);
      return response;
    };
  };
  server.route("/post-302", redirect(302, "/landing"));
  server.route("/post-307", redirect(307, "/landing"));
  server.route("/landing", [](const HTTPTestServer::Request& request) {
    return HTTPTestServer::Response::text(request.method + ":" + request.body);
  });
  struct Case {
    const char* path;
    const char* expectedBody;
    const char* expectedSend;
  } cases[] = {{"/post-302", "GET:", "send GET /landing after 302"},
               {"/post-307", "POST:payload", "send POST /landing after 307"}};
  for (const auto& c : cases) {
    recorder = std::make_shared<Recorder>();
    auto req = request(c.path);
    req->setHTTPMethod("POST");
    req->setHTTPBody(NSData::dataWithString("payload"));
    load(req);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{std::string("send POST ") + c.path, c.expectedSend,
                                                       "response 200", "finish"}));
    EXPECT_EQ(recorder->body, c.expectedBody);
  }
}

// Blanks and UTF-8 in "Location" are percent-encoded and followed; a
// target that still is no URL fails the load rather than making the
// redirect the response.
TEST_F(URLConnectionTest, LocationWithBytesAURLMayNotHoldIsEncodedAndFollowed) {
  struct Case {
    const char* location;
    const char* arrivesAt;  // as sent; nothing when the load fails
  } cases[] = {{"/a b.txt", "/a%20b.txt"},
               {"/\xC3\xBC.txt", "/%C3%BC.txt"},
               {"http://127.0.0.1:port-of-nowhere/x", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    recorder = std::make_shared<Recorder>();
    server.route("/odd-location", [c](const HTTPTestServer::Request&) {
      auto response = HTTPTestServer::Response::text("moved");
      response.status = 302;
      response.reason = "Found";
      response.headers.emplace_back("Location", c.location);
      return response;
    });
    if (c.arrivesAt) {
      server.route(c.arrivesAt, [](const HTTPTestServer::Request& request) {
        return HTTPTestServer::Response::text("arrived at " + request.target);
      });
    }
    load(request("/odd-location"));
    if (c.arrivesAt) {
      EXPECT_FALSE(recorder->error);
      EXPECT_EQ(recorder->body, std::string("arrived at ") + c.arrivesAt);
    } else {
      ASSERT_TRUE(recorder->error);
      EXPECT_EQ(recorder->error->code(), NSURLErrorRedirectToNonExistentLocation);
      EXPECT_EQ(recorder->log, (std::vector<std::string>{"send GET /odd-location", "fail -1010"}));
    }
  }
}

TEST_F(URLConnectionTest, RefusedRedirectMakesTheRedirectTheResponse) {
  server.route("/moved", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("see elsewhere");
    response.status = 301;
    response.headers.emplace_back("Location", "http://elsewhere.invalid/");
    return response;
  });
  recorder->onSend = [](NSURLConnection&, const std::shared_ptr<NSURLRequest>& request,
                        const std::shared_ptr<NSURLResponse>& redirect) {
    return redirect ? nullptr : request;
  };
  load(request("/moved"));
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"send GET /moved", "send GET / after 301", "response 301", "finish"}));
  EXPECT_EQ(recorder->body, "see elsewhere");
}

TEST_F(URLConnectionTest, CancelInsideACallbackStopsEverything) {
  server.route("/moved", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("");
    response.status = 302;
    response.headers.emplace_back("Location", "/next");
    return response;
  });
  recorder->onSend = [](NSURLConnection& connection, const std::shared_ptr<NSURLRequest>& request,
                        const std::shared_ptr<NSURLResponse>& redirect) {
    if (redirect) connection.cancel();
    return request;
  };
  auto connection = NSURLConnection::connectionWithRequest(request("/moved"), recorder, false);
  connection->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  connection->start();
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->log.size() == 2; }));
  runMainLoopFor(0.2);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"send GET /moved", "send GET /next after 302"}));
  EXPECT_EQ(server.requests().size(), 1u);

  // Cancelling in the middle of a body.
  recorder = std::make_shared<Recorder>();
  server.route("/slow", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("");
    response.pieces = {"one", "two", "three"};
    response.pauseBetweenPiecesMs = 100;
    return response;
  });
  recorder->onData = [](NSURLConnection& c) { c.cancel(); };
  auto slow = NSURLConnection::connectionWithRequest(request("/slow"), recorder, false);
  slow->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
  slow->start();
  ASSERT_TRUE(runMainLoopUntil([&] { return !recorder->body.empty(); }));
  runMainLoopFor(0.4);
  EXPECT_EQ(recorder->body, "one");
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"send GET /slow", "response 200"}));
}

TEST_F(URLConnectionTest, FailuresAreURLErrors) {
  HTTPTestServer secure(HTTPTestServer::Security::TLS);
  secure.route("/", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("x"); });
  server.route("/silent", [](const HTTPTestServer::Request&) {
    auto response = HTTPTestServer::Response::text("");
    response.pieces = {"a", "b"};
    response.pauseBetweenPiecesMs = 3000;
    return response;
  });
  auto timingOut = request("/silent");
  timingOut->setTimeoutInterval(0.2);
  struct Case {
    std::shared_ptr<NSURLRequest> request;
    long code;
  } cases[] = {
      {NSURLRequest::requestWithURL(
           NSURL::URLWithString("http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/")),
       NSURLErrorCannotConnectToHost},
      {NSURLRequest::requestWithURL(NSURL::URLWithString(secure.url("/"))), NSURLErrorServerCertificateUntrusted},
      {NSURLRequest::requestWithURL(NSURL::URLWithString("ftp://127.0.0.1/file")), NSURLErrorUnsupportedURL},
      {timingOut, NSURLErrorTimedOut},
  };
  for (const auto& c : cases) {
    recorder = std::make_shared<Recorder>();
    load(c.request);
    ASSERT_TRUE(recorder->error) << c.request->URL()->absoluteString();
    EXPECT_EQ(recorder->error->domain(), NSURLErrorDomain);
    EXPECT_EQ(recorder->error->code(), c.code) << c.request->URL()->absoluteString();
    EXPECT_EQ(recorder->error->userInfo()->objectForKey(NSURLErrorFailingURLStringErrorKey)->description(),
              c.request->URL()->absoluteString());
  }
}

TEST_F(URLConnectionTest, RunningLoadNeedsNoOwnerAndReleasesItsDelegate) {
  server.route("/t", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("unowned"); });
  std::weak_ptr<NSURLConnection> connection = NSURLConnection::connectionWithRequest(request("/t"), recorder);
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->ended; }));
  EXPECT_EQ(recorder->body, "unowned");
  EXPECT_TRUE(connection.expired());
  EXPECT_EQ(recorder.use_count(), 1);
}

TEST_F(URLConnectionTest, DeliversWhileTheMainLoopTracks) {
  server.route("/t", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("tracked"); });
  load(request("/t"), UITrackingRunLoopMode);
  EXPECT_EQ(recorder->body, "tracked");
}

TEST_F(URLConnectionTest, AsynchronousRequestCompletesOnTheMainQueue) {
  server.route("/async", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("async body"); });
  bool done = false;
  bool onMain = false;
  std::string body;
  int status = 0;
  NSURLConnection::sendAsynchronousRequest(
      request("/async"), NSOperationQueue::mainQueue(),
      [&](const std::shared_ptr<NSURLResponse>& response, const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
        onMain = NSThread::isMainThread();
        body = data ? data->toString() : "<none>";
        status = std::dynamic_pointer_cast<NSHTTPURLResponse>(response)->statusCode();
        done = !error;
      });
  ASSERT_TRUE(runMainLoopUntil([&] { return done; }));
  EXPECT_TRUE(onMain);
  EXPECT_EQ(body, "async body");
  EXPECT_EQ(status, 200);

  NSErrorPtr failure;
  std::shared_ptr<NSData> failedData = NSData::dataWithString("not cleared");
  NSURLConnection::sendAsynchronousRequest(
      NSURLRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:" +
                                                        std::to_string(WebTestServer::closedPort()) + "/")),
      NSOperationQueue::mainQueue(),
      [&](const std::shared_ptr<NSURLResponse>&, const std::shared_ptr<NSData>& data, const NSErrorPtr& error) {
        failure = error;
        failedData = data;
      });
  ASSERT_TRUE(runMainLoopUntil([&] { return failure != nullptr; }));
  EXPECT_EQ(failure->code(), NSURLErrorCannotConnectToHost);
  EXPECT_FALSE(failedData);
}

// A completion handler often holds the last reference to a screen, which
// may only go on the main thread.
TEST_F(URLConnectionTest, AnAsynchronousRequestsHandlerIsLetGoOnItsQueuesThread) {
  server.route("/held", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text("held"); });
  struct Witness {
    std::atomic<bool>* ended;
    std::atomic<bool>* endedOnMain;
    ~Witness() {
      endedOnMain->store(NSThread::isMainThread());
      ended->store(true);
    }
  };
  for (int round = 0; round < 20; ++round) {
    std::atomic<bool> ended = false, endedOnMain = false, called = false;
    std::shared_ptr<Witness> witness(new Witness{&ended, &endedOnMain});
    NSURLConnection::sendAsynchronousRequest(
        request("/held"), NSOperationQueue::mainQueue(),
        [witness, &called](const std::shared_ptr<NSURLResponse>&, const std::shared_ptr<NSData>&,
                           const NSErrorPtr&) { called = true; });
    witness.reset();
    ASSERT_TRUE(runMainLoopUntil([&] { return called.load(); }));
    EXPECT_TRUE(ended) << "let go once it has run";
    EXPECT_TRUE(endedOnMain);
  }
}

// The synchronous load, from a thread that may block, as a URL protocol's
// loading thread does: a whole body, a body with its error status, and a
// failure without a body.
TEST_F(URLConnectionTest, SynchronousRequestWaitsForTheWholeAnswer) {
  server.route("/script.js", [](const HTTPTestServer::Request&) {
    return HTTPTestServer::Response::text("window.loaded = true;", "application/javascript");
  });
  struct Outcome {
    std::shared_ptr<NSData> data;
    std::shared_ptr<NSURLResponse> response;
    NSErrorPtr error;
  };
  auto load = [](const std::string& url) {
    Outcome outcome;
    std::thread([&] {
      outcome.data = NSURLConnection::sendSynchronousRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url)),
                                                             &outcome.response, &outcome.error);
    }).join();
    return outcome;
  };

  Outcome script = load(server.url("/script.js"));
  ASSERT_TRUE(script.data);
  EXPECT_EQ(script.data->toString(), "window.loaded = true;");
  EXPECT_FALSE(script.error);
  ASSERT_TRUE(std::dynamic_pointer_cast<NSHTTPURLResponse>(script.response));
  EXPECT_EQ(std::dynamic_pointer_cast<NSHTTPURLResponse>(script.response)->statusCode(), 200);

  Outcome missing = load(server.url("/nothing-here.js"));
  ASSERT_TRUE(std::dynamic_pointer_cast<NSHTTPURLResponse>(missing.response));
  EXPECT_EQ(std::dynamic_pointer_cast<NSHTTPURLResponse>(missing.response)->statusCode(), 404);
  EXPECT_TRUE(missing.data);

  Outcome refused = load("http://127.0.0.1:" + std::to_string(WebTestServer::closedPort()) + "/");
  EXPECT_FALSE(refused.data);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code(), NSURLErrorCannotConnectToHost);
}

}  // namespace
