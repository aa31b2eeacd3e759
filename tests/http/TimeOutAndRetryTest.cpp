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

TEST_F(TimeOutsAndRetries, LostConnectionIsTriedOnceMoreOnANewOne) {
  struct Case {
    const char* name;
    bool onAReusedConnection;
    bool cutShort;
    int failures;
    bool fails;
  };
  const Case cases[] = {
      {"hang-up, then an answer", false, false, 1, false},
      {"hang-up twice", false, false, 2, true},
      {"answer cut short on a reused connection, then an answer", true, true, 1, false},
      {"answer cut short on a reused connection and on the new one", true, true, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own: a connection kept from an earlier case would be
    // reused, and one that dies before answering is retried by the
    // transport itself.
    HTTPTestServer own;
    own.route("/warm-up", [](const Request&) { return Response::text("warm"); });
    routeFailing(own, "/failing", c.failures, c.cutShort);
    if (c.onAReusedConnection) {
      ASSERT_TRUE(runUntilReported(RQHTTPRequest::requestWithURL(NSURL::URLWithString(own.url("/warm-up")))));
    }
    auto get = RQHTTPRequest::requestWithURL(NSURL::URLWithString(own.url("/failing")));
    ASSERT_TRUE(runUntilReported(get));

    auto sent = own.requests();
    ASSERT_EQ(sent.size(), c.onAReusedConnection ? 3u : 2u);
    const auto& firstTry = sent[sent.size() - 2];
    const auto& secondTry = sent.back();
    if (c.onAReusedConnection) EXPECT_EQ(firstTry.connection, sent.front().connection);
    EXPECT_NE(secondTry.connection, firstTry.connection);
    EXPECT_EQ(get->retryCount(), 1);
    if (c.fails) {
      ASSERT_TRUE(get->error());
      EXPECT_EQ(get->error()->code(), RQConnectionFailureErrorType);
      EXPECT_EQ(get->error()->localizedDescription(), "A connection failure occurred");
      EXPECT_TRUE(get->error()->underlyingError());
    } else {
      ASSERT_FALSE(get->error());
      EXPECT_EQ(get->responseString()->str(), "answered");
    }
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
