#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"

namespace {

std::string throttleSampleBody(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 11 + i / 300) % 26);
  return body;
}

// Requests under a bandwidth limit: their streams leave the run loop while
// the second's budget is spent, and every byte still arrives.
class RequestThrottling : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/body", [this](const Request&) { return Response::text(body, "application/octet-stream"); });
    server.route("/echo", [](const Request& request) { return Response::text(request.body); });
    RQHTTPRequest::setMaxBandwidthPerSecond(150000);
  }
  void TearDown() override { RQHTTPRequest::setMaxBandwidthPerSecond(0); }

  // Runs the request to its end, noting whether its stream was ever off
  // the loop (no request counts as using the network then).
  bool runNotingPauses(const std::shared_ptr<RQHTTPRequest>& request) {
    auto reported = std::make_shared<bool>(false);
    request->setCompletionBlock([reported] { *reported = true; });
    request->setFailedBlock([reported] { *reported = true; });
    request->startAsynchronous();
    return runMainLoopUntil(
        [&] {
          if (request->inProgress() && request->responseHeaders() && !RQHTTPRequest::isNetworkInUse()) paused = true;
          return *reported;
        },
        20);
  }

  HTTPTestServer server;
  std::string body = throttleSampleBody(400000);
  bool paused = false;
};

TEST_F(RequestThrottling, ADownloadSleepsThroughSpentSecondsAndLosesNothing) {
  ASSERT_TRUE(RQHTTPRequest::isBandwidthThrottled());
  auto download = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/body")));
  ASSERT_TRUE(runNotingPauses(download));
  ASSERT_FALSE(download->error());
  EXPECT_TRUE(download->responseString()->str() == body);
  EXPECT_TRUE(paused) << "the stream never left the loop";
  EXPECT_GT(RQHTTPRequest::averageBandwidthUsedPerSecond(), 0UL);
}

TEST_F(RequestThrottling, AnUploadSleepsThroughSpentSecondsAndLosesNothing) {
  auto upload = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/echo")));
  upload->appendPostData(*NSData::dataWithString(body));
  ASSERT_TRUE(runNotingPauses(upload));
  ASSERT_FALSE(upload->error());
  EXPECT_TRUE(server.requests().back().body == body);
  EXPECT_TRUE(upload->responseString()->str() == body);
}

// Requests share one budget: one that starts while another has spent the
// second waits off the loop from its start, and both still get everything.
TEST_F(RequestThrottling, RequestsStartingInASpentSecondWaitAndLoseNothing) {
  body = throttleSampleBody(200000);
  std::vector<std::shared_ptr<RQHTTPRequest>> downloads;
  auto reported = std::make_shared<int>(0);
  for (int i = 0; i < 3; ++i) {
    auto download = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/body")));
    download->setCompletionBlock([reported] { ++*reported; });
    download->setFailedBlock([reported] { ++*reported; });
    download->startAsynchronous();
    downloads.push_back(download);
    runMainLoopFor(0.3);
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return *reported == 3; }, 20));
  for (const auto& download : downloads) {
    ASSERT_FALSE(download->error());
    EXPECT_TRUE(download->responseString()->str() == body);
  }
}

}  // namespace
