/*
 * Checks when RQHTTPRequest keeps a connection for the next request and when it opens a new one.
 * The fixture's routes give responses that invite, limit or rule out reuse, and fetch() runs one
 * request to its end. The tests then compare the client's view, from connectionID() and
 * connectionCanBeReused(), with the connection the server noted for each request. What one request
 * leaves behind affects the next, so the order of fetches matters.
 */
#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"

namespace {

class PersistentConnections : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/plain", [](const Request&) { return Response::text("kept"); });
    server.route("/keep-alive", [](const Request& request) {
      auto response = Response::text("k");
      // The test chooses the response header through its own request header. at() throws when that
      // is absent, so this route needs fetch() to be given a value.
      response.headers.push_back({"Keep-Alive", request.headers.at("x-keep-alive")});
      return response;
    });
    server.route("/http10", [](const Request&) {
      auto response = Response::text("old");
      response.version = "HTTP/1.0";
      response.closeAfter = true;
      return response;
    });
    server.route("/close", [](const Request&) {
      auto response = Response::text("bye");
      response.headers.push_back({"Connection", "Close"});
      response.closeAfter = true;
      return response;
    });
    server.route("/silently-closing", [](const Request&) {
      // Looks reusable, but the server drops the connection afterwards.
      auto response = Response::text("once");
      response.headers.push_back({"Connection", "keep-alive"});
      response.closeAfter = true;
      return response;
    });
    server.route("/stall", [this](const Request&) {
      gate.wait(10);
      return Response::text("late");
    });
  }
  // Frees handlers still held in "/stall", so the server is not kept waiting for them.
  void TearDown() override { gate.open(); }

  std::shared_ptr<RQHTTPRequest> fetch(const std::string& path, const std::string& keepAlive = "") {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
    if (!keepAlive.empty()) request->addRequestHeader("X-Keep-Alive", keepAlive);
    EXPECT_TRUE(runUntilReported(request));
    EXPECT_FALSE(request->error()) << path;
    return request;
  }

  Gate gate;
  HTTPTestServer server;
};

}  // namespace

TEST_F(PersistentConnections, SecondRequestToTheSameServerTakesTheFirstOnesConnection) {
  auto first = fetch("/plain");
  auto second = fetch("/plain");
  ASSERT_TRUE(first->connectionID());
  EXPECT_TRUE(first->connectionCanBeReused());
  // The same record on the client side; the server's log below confirms that it was also the same
  // connection.
  EXPECT_TRUE(second->connectionID()->isEqual(first->connectionID().get()));
  EXPECT_NE(first->requestID()->unsignedLongLongValue(), second->requestID()->unsignedLongLongValue());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST_F(PersistentConnections, KeepAliveHeaderDecidesReuseAndTimeout) {
  struct Case {
    const char* keepAlive;
    bool reusable;
    double timeout;
  } cases[] = {{"timeout=5, max=100", true, 5},
               {"timeout=5, max=5", false, 60},
               {"max=100", true, 0},
               {"  timeout=7,max=6", true, 7}};
  for (const auto& c : cases) {
    auto request = fetch("/keep-alive", c.keepAlive);
    EXPECT_EQ(request->connectionCanBeReused(), c.reusable) << c.keepAlive;
    EXPECT_EQ(request->persistentConnectionTimeoutSeconds(), c.timeout) << c.keepAlive;
  }
}

TEST_F(PersistentConnections, ExpiredRecordIsDroppedAtTheNextStart) {
  auto first = fetch("/keep-alive", "max=100");  // reusable for 0 s
  auto second = fetch("/plain");
  EXPECT_FALSE(second->connectionID()->isEqual(first->connectionID().get()));
  auto requests = server.requests();
  EXPECT_NE(requests[0].connection, requests[1].connection);
}

TEST_F(PersistentConnections, ClosingResponsesAreNotReused) {
  for (const char* path : {"/http10", "/close"}) {
    auto closing = fetch(path);
    EXPECT_FALSE(closing->connectionCanBeReused()) << path;
    fetch("/plain");
    auto requests = server.requests();
    // The last two entries are the closing request and the "/plain" sent right after it.
    EXPECT_NE(requests[requests.size() - 2].connection, requests.back().connection) << path;
  }
}

TEST_F(PersistentConnections, PostNeverTakesARecord) {
  auto post = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/plain")));
  post->setRequestMethod("POST");
  post->appendPostData(*NSData::dataWithString("x"));
  ASSERT_TRUE(runUntilReported(post));
  EXPECT_FALSE(post->error());
  EXPECT_FALSE(post->connectionID());
  EXPECT_FALSE(post->requestID());
}

TEST_F(PersistentConnections, ConcurrentRequestsToOneServerUseTwoRecords) {
  auto first = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/stall")));
  auto second = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/stall")));
  first->startAsynchronous();
  second->startAsynchronous();
  // Both requests must be held at the server together; one after the other, they could share a
  // connection.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requests().size() == 2; }));
  ASSERT_TRUE(runMainLoopUntil([&] { return first->connectionID() && second->connectionID(); }));
  EXPECT_FALSE(first->connectionID()->isEqual(second->connectionID().get()));
  first->cancel();
  second->cancel();
  EXPECT_TRUE(runMainLoopUntil([&] { return first->isFinished() && second->isFinished(); }));
}

TEST_F(PersistentConnections, ConnectionTheServerDroppedIsReplaced) {
  fetch("/silently-closing");
  auto next = fetch("/plain");
  EXPECT_EQ(next->responseString()->str(), "kept");
  // One connection that the server dropped and one that replaced it. The second request succeeds
  // without the caller noticing.
  EXPECT_EQ(server.connectionsAccepted(), 2);
}
