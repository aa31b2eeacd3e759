// A request asked to continue in the background holds a background task of
// the application while it runs; when the background time runs out the
// request is cancelled.

#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"
#include "platform/ui/UIApplication.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// Runs each case against a local server whose "/stall" reply waits at the gate, so a test decides
// how long its request stays in flight. The route handler captures the fixture and uses the gate,
// so the gate must outlive the server.
class RequestBackgroundTask : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/text", [](const Request&) { return Response::text("done"); });
    server.route("/stall", [this](const Request&) {
      gate.wait(10);
      return Response::text("late");
    });
  }
  // Also runs when an ASSERT ends a test early, so a handler still waiting at the gate is let go
  // before the server is destroyed.
  void TearDown() override { gate.open(); }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path, bool continueInBackground) {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
    request->setShouldContinueWhenAppEntersBackground(continueInBackground);
    return request;
  }

  // The application object is shared, so tests compare this with the count they took at the start,
  // not with zero.
  std::size_t runningTasks() const { return application->runningBackgroundTaskCount(); }

  std::shared_ptr<UIApplication> application = UIApplication::sharedApplication();
  // Members are destroyed in reverse order, so standing before the server keeps the gate alive
  // until the server is gone.
  Gate gate;
  HTTPTestServer server;
};

}  // namespace

TEST_F(RequestBackgroundTask, RunningRequestHoldsATaskUntilItEnds) {
  const std::size_t before = runningTasks();
  auto running = request("/stall", true);
  bool finished = false;
  running->setCompletionBlock([&] { finished = true; });
  running->startAsynchronous();
  // Once the server has recorded the request, it is surely under way and the count can be read.
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  EXPECT_EQ(runningTasks(), before + 1);

  gate.open();
  ASSERT_TRUE(runMainLoopUntil([&] { return finished; }));
  EXPECT_FALSE(running->error());
  // Polled, so the test does not depend on the task being given back before the completion block
  // runs.
  EXPECT_TRUE(runMainLoopUntil([&] { return runningTasks() == before; }));
}

TEST_F(RequestBackgroundTask, RequestOutsideTheBackgroundHoldsNoTask) {
  const std::size_t before = runningTasks();
  auto running = request("/stall", false);
  running->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  EXPECT_EQ(runningTasks(), before);
  gate.open();
  ASSERT_TRUE(runMainLoopUntil([&] { return running->isFinished(); }));
}

TEST_F(RequestBackgroundTask, ExpiredBackgroundTimeCancelsTheRequest) {
  const std::size_t before = runningTasks();
  auto running = request("/stall", true);
  bool failed = false;
  running->setFailedBlock([&] { failed = true; });
  running->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  ASSERT_EQ(runningTasks(), before + 1);

  // The gate is still closed here, so the request is waiting for its reply when the background
  // time runs out.
  application->expireBackgroundTasks();
  ASSERT_TRUE(runMainLoopUntil([&] { return failed; }));
  ASSERT_TRUE(running->error());
  EXPECT_EQ(running->error()->code(), RQRequestCancelledErrorType);
  EXPECT_TRUE(running->isCancelled());
  EXPECT_TRUE(runMainLoopUntil([&] { return runningTasks() == before; }));
}
