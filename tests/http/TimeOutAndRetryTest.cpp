// When a silent connection times out, and when a failed connection is tried
// once more, against loopback servers that wait, or hang up without
// answering.

#include <gtest/gtest.h>

#include <atomic>

#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"

namespace {

class TimeOutsAndRetries : public ::testing::Test {
 protected:
  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // The route answers "answered" after waiting the given time.
  void routeSlowAnswer(const std::string& path, int delayMs) {
    server.route(path, [delayMs](const Request&) {
      auto answer = Response::text("answered");
      answer.delayMs = delayMs;
      return answer;
    });
  }

  // The first `failures` requests of the route are met by a hang-up
  // before any answer, or by an answer cut short; the others by
  // "answered".
  static void routeFailing(HTTPTestServer& target, const std::string& path, int failures, bool cutShort) {
    auto count = std::make_shared<std::atomic<int>>(0);
    target.route(path, [count, failures, cutShort](const Request&) {
      auto answer = Response::text("answered");
      if (++*count <= failures) {
        answer.dropConnection = !cutShort;
        answer.cutShortBy = cutShort ? 3 : 0;
      }
      return answer;
    });
  }

  static int requestsTo(const HTTPTestServer& target, const std::string& path) {
    int count = 0;
    for (const auto& sent : target.requests()) count += sent.path == path;
    return count;
  }

  HTTPTestServer server;
};

}  // namespace

TEST_F(TimeOutsAndRetries, TimeOutOfZeroOrLessNeverFires) {
  struct Case {
    double timeOutSeconds;
    bool timesOut;
  };
  const Case cases[] = {{0, false}, {-1, false}, {0.3, true}};
  routeSlowAnswer("/slow", 900);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeOutSeconds);
    auto get = request("/slow");
    get->setTimeOutSeconds(c.timeOutSeconds);
    ASSERT_TRUE(runUntilReported(get));
    if (c.timesOut) {
      ASSERT_TRUE(get->error());
      EXPECT_EQ(get->error()->code(), RQRequestTimedOutErrorType);
    } else {
      ASSERT_FALSE(get->error());
      EXPECT_EQ(get->responseString()->str(), "answered");
    }
  }
}

// The server answers after a silence longer than the time-out but shorter
// than one and a half times it: a request without a body gives up, one
// whose small body went out in its first buffer waits for the answer.
TEST_F(TimeOutsAndRetries, BodyStillInItsFirstBufferGetsHalfAsLongAgain) {
  routeSlowAnswer("/deliberate", 3250);
  auto post = request("/deliberate");
  post->appendPostData(*NSData::dataWithString("small body"));
  post->setTimeOutSeconds(2.4);
  auto get = request("/deliberate");
  get->setTimeOutSeconds(2.4);

  ASSERT_TRUE(runUntilReported(post));
  ASSERT_FALSE(post->error());
  EXPECT_EQ(post->responseString()->str(), "answered");
  ASSERT_TRUE(runUntilReported(get));
  ASSERT_TRUE(get->error());
  EXPECT_EQ(get->error()->code(), RQRequestTimedOutErrorType);
}

// Only a request that a kept connection lost before any byte of its answer
// came goes out again, on a new connection, and only when the server may
// get it twice without harm; every other lost connection fails the request
// with the connection's error.
TEST_F(TimeOutsAndRetries, OnlyARequestLostBeforeItsAnswerOnAKeptConnectionGoesOutAgain) {
  struct Case {
    const char* name;
    const char* method;
    bool onAReusedConnection;
    bool cutShort;
    int failures;
    int sent;
    bool fails;
  };
  const Case cases[] = {
      {"GET hung up on a kept connection, then answered", "GET", true, false, 1, 2, false},
      {"GET hung up on a kept connection and on the new one", "GET", true, false, 2, 2, true},
      {"GET hung up on a new connection", "GET", false, false, 1, 1, true},
      {"GET whose answer a kept connection cut short", "GET", true, true, 1, 1, true},
      {"GET whose answer a new connection cut short", "GET", false, true, 1, 1, true},
      {"POST whose answer was cut short", "POST", false, true, 1, 1, true},
      {"POST hung up before any answer", "POST", false, false, 1, 1, true},
      {"PATCH hung up before any answer while a kept connection was open", "PATCH", true, false, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own: a connection kept from an earlier case would be
    // reused.
    HTTPTestServer own;
    own.route("/warm-up", [](const Request&) { return Response::text("warm"); });
    routeFailing(own, "/failing", c.failures, c.cutShort);
    if (c.onAReusedConnection) {
      ASSERT_TRUE(runUntilReported(RQHTTPRequest::requestWithURL(NSURL::URLWithString(own.url("/warm-up")))));
    }
    auto sending = RQHTTPRequest::requestWithURL(NSURL::URLWithString(own.url("/failing")));
    sending->setRequestMethod(c.method);
    if (std::string(c.method) == "POST") sending->appendPostData(*NSData::dataWithString(std::string(1000, 'p')));
    ASSERT_TRUE(runUntilReported(sending));

    EXPECT_EQ(requestsTo(own, "/failing"), c.sent);
    auto sent = own.requests();
    // Only a request the server may get twice takes a kept connection.
    bool idempotent = std::string(c.method) == "GET";
    if (c.onAReusedConnection) {
      EXPECT_EQ(sent[1].connection == sent.front().connection, idempotent);
    }
    if (c.sent == 2) {
      EXPECT_NE(sent.back().connection, sent[sent.size() - 2].connection);
    }
    if (c.fails) {
      ASSERT_TRUE(sending->error());
      EXPECT_EQ(sending->error()->code(), RQConnectionFailureErrorType);
      EXPECT_EQ(sending->error()->localizedDescription(), "A connection failure occurred");
      EXPECT_TRUE(sending->error()->underlyingError());
    } else {
      ASSERT_FALSE(sending->error());
      EXPECT_EQ(sending->responseString()->str(), "answered");
    }
  }
}

// A caller that takes the body itself never gets a byte twice: once part of
// the answer reached it, a lost or silent connection fails the request
// instead of starting the answer over.
TEST_F(TimeOutsAndRetries, ACallerTakingTheBodyIsNeverHandedABytesTwice) {
  struct Case {
    const char* name;
    bool stalls;
    int errorCode;
  };
  const Case cases[] = {
      {"answer cut short", false, RQConnectionFailureErrorType},
      {"answer stalls past the time-out", true, RQRequestTimedOutErrorType},
  };
  const std::string first(50000, 'a');
  const std::string rest(50000, 'b');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HTTPTestServer own;
    own.route("/half", [&](const Request&) {
      Response answer;
      answer.headers = {{"Content-Type", "application/octet-stream"}};
      answer.pieces = {first, rest};
      if (c.stalls) {
        answer.stallAfterPieces = 1;
      } else {
        answer.cutShortBy = rest.size();
      }
      return answer;
    });
    auto taker = std::make_shared<DataTakingDelegate>();
    auto get = RQHTTPRequest::requestWithURL(NSURL::URLWithString(own.url("/half")));
    get->setDelegate(taker.get());
    get->setTimeOutSeconds(1);
    get->setNumberOfTimesToRetryOnTimeout(1);
    ASSERT_TRUE(runUntilReported(get));
    ASSERT_TRUE(get->error());
    EXPECT_EQ(get->error()->code(), c.errorCode);
    EXPECT_TRUE(taker->failed);
    EXPECT_FALSE(taker->finished);
    EXPECT_EQ(taker->received.size(), first.size());
    EXPECT_EQ(taker->received, first);
    EXPECT_EQ(requestsTo(own, "/half"), 1);
  }
}

TEST_F(TimeOutsAndRetries, AfterATimeOutRetryAHangUpIsNotRetried) {
  auto count = std::make_shared<std::atomic<int>>(0);
  server.route("/silent-then-hangs-up", [count](const Request&) {
    auto answer = Response::text("answered");
    if (++*count == 1) {
      answer.neverAnswer = true;
    } else {
      answer.dropConnection = true;
    }
    return answer;
  });
  auto get = request("/silent-then-hangs-up");
  get->setTimeOutSeconds(0.3);
  get->setNumberOfTimesToRetryOnTimeout(1);
  ASSERT_TRUE(runUntilReported(get));
  ASSERT_TRUE(get->error());
  EXPECT_EQ(get->error()->code(), RQConnectionFailureErrorType);
  EXPECT_EQ(requestsTo(server, "/silent-then-hangs-up"), 2);
}
