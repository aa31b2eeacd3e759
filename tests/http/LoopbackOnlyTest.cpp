#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestError.h"
#include "platform/foundation/LogCapture.h"
#include "tests/support/LoopbackOnlyNetwork.h"

namespace {

// The test programs reach nothing beyond the loopback: a request that would
// fails at once as a connection failure (not after its time-out), and the
// log tells what was refused. Only documentation addresses and names are
// tried here.
TEST(LoopbackOnly, RequestsBeyondTheLoopbackAreRefusedAtOnce) {
  struct {
    const char* url;
    const char* refusal;
  } cases[] = {
      {"http://192.0.2.1/", "Refused a connection to 192.0.2.1:80: tests reach only the loopback."},
      {"http://[2001:db8::1]:8080/", "Refused a connection to [2001:db8::1]:8080: tests reach only the loopback."},
      {"http://ads.example/", "Refused to look up the host ads.example: tests reach only the loopback."},
  };
  LoopbackOnlyNetwork::RefusalsExpected expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    LogCapture log;
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(c.url));
    request->startSynchronous();
    ASSERT_TRUE(request->error());
    EXPECT_EQ(request->error()->code(), RQConnectionFailureErrorType);
    EXPECT_TRUE(log.contains(c.refusal));
  }
}

void requestADocumentationAddress() {
  RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://192.0.2.1/"))->startSynchronous();
}

// A test that reaches beyond the loopback is a faulty test, so it fails,
// whichever thread made the connection.
TEST(LoopbackOnly, ATestThatReachesOutFails) {
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(requestADocumentationAddress(),
                                         "Refused a connection to 192.0.2.1:80: tests reach only the loopback.");
}

}  // namespace
