/*
 * Follows requests from their start to success, failure, cancellation or time-out and checks who
 * is told what, in which order and on which thread. The fixture runs a local server with a route
 * that answers at once and one that holds its answer back; receivers and blocks write into one log
 * that tests compare as a whole. Reports arrive through the main loop, so most tests have to run
 * that loop before they can see anything. Several run it a little longer after the expected event,
 * so that a surplus report would show up.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http/RQHTTPRequest.h"
#include "platform/ui/UIApplication.h"
#include "tests/http/RequestTestSupport.h"

namespace {

class RequestLifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/hello", [](const Request&) { return Response::text("hello", "text/plain; charset=utf-8"); });
    server.route("/stall", [this](const Request&) {
      // Holds the answer at the gate, so a test can cancel or time out a request that was sent but
      // not answered.
      gate.wait(10);
      return Response::text("late");
    });
  }
  // Releases handlers still waiting in /stall before the server is destroyed.
  void TearDown() override { gate.open(); }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // Cancels a request that is still running and waits until it has left
  // the shared queue.
  void finish(const std::shared_ptr<RQHTTPRequest>& running) {
    running->cancel();
    runMainLoopUntil([&] { return running->isFinished(); });
  }

  // Declared before the server because its handlers use the gate: members are destroyed in reverse
  // order, so the gate goes after the server.
  Gate gate;
  HTTPTestServer server;
  // One list for all receivers, so it shows the order between them and not just within each.
  std::vector<std::string> log;
};

// A receiver that knows nothing of the delegate protocol: only the
// operation it was given as finish selector reaches it.
class FinishOnlyReceiver : public NSObject {
 public:
  void done(RQHTTPRequest*) { ++finished; }
  int finished = 0;
};

}  // namespace

TEST_F(RequestLifecycle, EventsReachDelegateThenBlockThenQueue) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto queue = std::make_shared<RecordingDelegate>("queue", &log);
  auto hello = request("/hello");
  hello->setDelegate(delegate.get());
  hello->setQueue(queue);
  hello->setStartedBlock([this] { log.push_back("block:started"); });
  hello->setHeadersReceivedBlock([this](std::shared_ptr<NSDictionary>) { log.push_back("block:headers"); });
  hello->setCompletionBlock([this] { log.push_back("block:finished"); });
  hello->startAsynchronous();
  // Waits for the entry expected last and then compares the whole log. Each event has to pass
  // delegate, block and queue before the next event begins.
  ASSERT_TRUE(runMainLoopUntil([&] { return !log.empty() && log.back() == "queue:finished"; }));
  EXPECT_EQ(log, (std::vector<std::string>{"delegate:started", "block:started", "queue:started", "delegate:headers",
                                           "block:headers", "queue:headers", "delegate:finished", "block:finished",
                                           "queue:finished"}));
  EXPECT_FALSE(hello->error());
  EXPECT_EQ(hello->responseString()->str(), "hello");
  // Waited for separately, since the finished report may come before the operation itself has left
  // its executing state.
  EXPECT_TRUE(runMainLoopUntil([&] { return hello->isFinished() && !hello->isExecuting(); }));
}

TEST_F(RequestLifecycle, MissingURLFailsAsBadRequest) {
  // A null URL is accepted here and turns into an error only when the request runs.
  auto nowhere = RQHTTPRequest::requestWithURL(nullptr);
  ASSERT_TRUE(runUntilReported(nowhere));
  ASSERT_TRUE(nowhere->error());
  EXPECT_EQ(nowhere->error()->domain(), RQHTTPRequestErrorDomain);
  EXPECT_EQ(nowhere->error()->code(), RQUnableToCreateRequestErrorType);
  EXPECT_EQ(nowhere->error()->localizedDescription(), "Unable to create request (bad url?)");
}

TEST_F(RequestLifecycle, CancelledBeforeRunningFailsOnceAndLeavesTheQueueQuietly) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto early = request("/hello");
  early->setDelegate(delegate.get());
  early->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return !log.empty(); }));
  // The failure was already reported without a start. Starting the cancelled request must still
  // bring it to finished, but with no second report and no contact with the server.
  early->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return early->isFinished(); }));
  runMainLoopFor(0.1);
  EXPECT_EQ(log, std::vector<std::string>{"delegate:failed"});
  EXPECT_EQ(early->error()->code(), RQRequestCancelledErrorType);
  EXPECT_EQ(early->error()->localizedDescription(), "The request was cancelled");
  EXPECT_TRUE(early->isCancelled());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestLifecycle, CancelAfterFinishingChangesNothing) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto hello = request("/hello");
  hello->setDelegate(delegate.get());
  ASSERT_TRUE(runUntilReported(hello));
  hello->cancel();
  // Gives a wrongly queued failure report time to arrive before the log is checked.
  runMainLoopFor(0.2);
  EXPECT_FALSE(hello->error());
  EXPECT_FALSE(hello->isCancelled());
  EXPECT_EQ(log.back(), "delegate:finished");
}

TEST_F(RequestLifecycle, ClearedRequestTellsNobodyAnything) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto stalled = request("/stall");
  stalled->setDelegate(delegate.get());
  // Owned jointly with the block, so a block that ran late could still write to it without
  // touching a dead local.
  auto blockRan = std::make_shared<bool>(false);
  stalled->setFailedBlock([blockRan] { *blockRan = true; });
  stalled->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  // Lets the started report through before the receivers are cleared, so that the log has a known
  // content: that one entry and nothing after it.
  runMainLoopUntil([&] { return !log.empty(); });
  stalled->clearDelegatesAndCancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return stalled->isFinished(); }));
  runMainLoopFor(0.1);
  EXPECT_EQ(log, std::vector<std::string>{"delegate:started"});
  EXPECT_FALSE(*blockRan);
  // The outcome is still recorded on the request, although nobody was told.
  EXPECT_EQ(stalled->error()->code(), RQRequestCancelledErrorType);
}

TEST_F(RequestLifecycle, StartedStepIsDroppedWhenTheRequestFailedMeanwhile) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto stalled = request("/stall");
  stalled->setDelegate(delegate.get());
  stalled->startAsynchronous();
  // The main loop does not run: the started step waits in it.
  for (int i = 0; i < 500 && server.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(server.requests().empty());
  stalled->cancel();
  // Again without the main loop, so the error is set before the waiting started step gets its
  // turn. That step then finds a failed request and must stay silent.
  for (int i = 0; i < 500 && !stalled->error(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(runMainLoopUntil([&] { return !log.empty(); }));
  runMainLoopFor(0.05);
  EXPECT_EQ(log, std::vector<std::string>{"delegate:failed"});
}

TEST_F(RequestLifecycle, ReceiverAnswersOnlyWhatItImplements) {
  auto receiver = std::make_shared<FinishOnlyReceiver>();
  // Nothing is expected to listen on port 1, so the connection is refused and the request fails.
  auto refused = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:1/"));
  refused->setDelegate(receiver.get());
  refused->setDidFinishSelector(RQRequestSelector::of("done:", &FinishOnlyReceiver::done));
  ASSERT_TRUE(runUntilReported(refused));
  // The failure has no matching operation on this receiver and must not be turned into a call of
  // the finish selector.
  EXPECT_EQ(receiver->finished, 0);
  EXPECT_EQ(refused->error()->code(), RQConnectionFailureErrorType);

  auto hello = request("/hello");
  hello->setDelegate(receiver.get());
  hello->setDidFinishSelector(RQRequestSelector::of("done:", &FinishOnlyReceiver::done));
  ASSERT_TRUE(runUntilReported(hello));
  EXPECT_EQ(receiver->finished, 1);
}

TEST_F(RequestLifecycle, SynchronousRequestOnTheMainThreadReportsInsideTheCall) {
  auto delegate = std::make_shared<RecordingDelegate>("delegate", &log);
  auto hello = request("/hello");
  hello->setDelegate(delegate.get());
  hello->startSynchronous();
  // Checked without running the main loop first: the reports must have been made before
  // startSynchronous returned.
  EXPECT_EQ(log, (std::vector<std::string>{"delegate:started", "delegate:headers", "delegate:finished"}));
  EXPECT_EQ(hello->responseString()->str(), "hello");
  EXPECT_EQ(hello->runLoopMode(), RQHTTPRequestRunLoopMode);
  EXPECT_FALSE(hello->inProgress());

  // A complete request does not run again.
  hello->startSynchronous();
  EXPECT_FALSE(hello->inProgress());
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(RequestLifecycle, SynchronousRequestOnAnotherThreadStillReportsOnTheMainThread) {
  auto hello = request("/hello");
  // Atomic because the worker writes it while the main thread reads it.
  std::atomic<bool> done{false};
  bool finishedOnMain = false;
  hello->setCompletionBlock([&] { finishedOnMain = NSThread::isMainThread(); });
  std::thread worker([&] {
    hello->startSynchronous();
    done = true;
  });
  // The main loop has to run before the join: waiting for the worker first would block the thread
  // on which the report is due. A completion block run on the worker would leave finishedOnMain
  // false and make this wait fail.
  ASSERT_TRUE(runMainLoopUntil([&] { return done && finishedOnMain; }));
  worker.join();
  EXPECT_EQ(hello->responseString()->str(), "hello");
}

TEST_F(RequestLifecycle, CancelEndsASynchronousRequestWhileTheServerIsSilent) {
  struct Case {
    const char* name;
    bool onMainThread;
  };
  const Case cases[] = {{"on the main thread, cancelled from another", true},
                        {"on another thread, cancelled from the main thread", false}};
  // The server keeps its list of requests across both cases, so each waits for its own arrival: a
  // size of 1 in the first, 2 in the second.
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stalled = request("/stall");
    stalled->setTimeOutSeconds(0);
    ++sent;
    auto arrived = [&] { return server.requests().size() == sent; };
    if (c.onMainThread) {
      // The main thread is held inside startSynchronous, so the cancel has to come from a second
      // thread, and only once the request has arrived.
      std::thread canceller([&] {
        while (!arrived()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stalled->cancel();
      });
      stalled->startSynchronous();
      canceller.join();
    } else {
      // Returns false until the request has reached the server, then cancels it and returns true.
      ASSERT_TRUE(runSynchronouslyOnAnotherThread(stalled, [&] {
        if (!arrived()) return false;
        stalled->cancel();
        return true;
      }));
    }
    EXPECT_TRUE(stalled->isCancelled());
    EXPECT_TRUE(stalled->isFinished());
    ASSERT_TRUE(stalled->error());
    EXPECT_EQ(stalled->error()->code(), RQRequestCancelledErrorType);
    EXPECT_FALSE(stalled->rawResponseData());
  }
}

TEST_F(RequestLifecycle, SilentServerTimesOut) {
  auto stalled = request("/stall");
  // Far shorter than the limit of 10 at the gate, so the time-out comes before any answer.
  stalled->setTimeOutSeconds(0.3);
  ASSERT_TRUE(runUntilReported(stalled));
  ASSERT_TRUE(stalled->error());
  EXPECT_EQ(stalled->error()->code(), RQRequestTimedOutErrorType);
  EXPECT_EQ(stalled->error()->localizedDescription(), "The request timed out");
}

TEST_F(RequestLifecycle, ActivityIndicatorOutlivesTheLastRequestBriefly) {
  auto stalled = request("/stall");
  stalled->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([] { return RQHTTPRequest::isNetworkInUse(); }));
  EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
  finish(stalled);
  EXPECT_FALSE(RQHTTPRequest::isNetworkInUse());
  // Still shown right after, so back-to-back requests do not make it flicker.
  EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
  EXPECT_TRUE(runMainLoopUntil([] { return !UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); }, 3));
}

// A request that ended earlier has its own hide pending; it must not cut
// short the time the indicator stays after the last request.
TEST_F(RequestLifecycle, ActivityIndicatorStaysItsWholeDelayAfterTheLastOfTwoRequests) {
  auto visible = [] { return UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible(); };
  auto first = request("/stall");
  first->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([] { return RQHTTPRequest::isNetworkInUse(); }));
  finish(first);
  // At the check below at least 0.35 + 0.25 = 0.6 seconds have passed since the first request
  // ended, but only about 0.25 since the second. The hide delay has to lie between the two for the
  // check to tell their hides apart.
  runMainLoopFor(0.35);
  auto second = request("/stall");
  second->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([] { return RQHTTPRequest::isNetworkInUse(); }));
  finish(second);
  runMainLoopFor(0.25);  // past the first request's hide, not the second's
  EXPECT_TRUE(visible());
  EXPECT_TRUE(runMainLoopUntil([&] { return !visible(); }, 3));
}

namespace {

// Keeps each delivered value, so a surplus delivery shows as well as a wrong one.
class LifecycleProgressRecorder : public NSObject, public RQProgressDelegate {
 public:
  void setProgress(float value) override { values.push_back(value); }
  std::vector<float> values;
};

// A request whose body cannot be built.
class ThrowingRequest : public RQHTTPRequest {
 public:
  using RQHTTPRequest::RQHTTPRequest;
  void buildPostBody() override { throw std::runtime_error("no body today"); }
};

}  // namespace

TEST_F(RequestLifecycle, ProgressReachesOnlyAReceiverStillSetAtDelivery) {
  auto recorder = std::make_shared<LifecycleProgressRecorder>();
  auto hello = request("/hello");
  hello->setDownloadProgressDelegate(recorder.get());
  // Stands for the place where a request stores its receiver. Its address is passed on, so the
  // receiver is looked up when the value is delivered.
  auto field = std::make_shared<NSObject*>(recorder.get());
  // Called from another thread so that delivery has to wait for the main loop. 1 of 4 arrives as
  // 0.25.
  std::thread([&] { RQHTTPRequest::updateProgressIndicator(field.get(), 1, 4, hello); }).join();
  runMainLoopFor(0.05);
  EXPECT_EQ(recorder->values, std::vector<float>{0.25f});

  // Would deliver 0.75, but the field is emptied before the main loop runs, so the list keeps its
  // single value.
  std::thread([&] { RQHTTPRequest::updateProgressIndicator(field.get(), 3, 4, hello); }).join();
  *field = nullptr;  // cleared before the main thread delivers
  runMainLoopFor(0.05);
  EXPECT_EQ(recorder->values, std::vector<float>{0.25f});
}

TEST_F(RequestLifecycle, ExceptionWhilePreparingFailsTheRequest) {
  auto throwing = std::make_shared<ThrowingRequest>(NSURL::URLWithString(server.url("/hello")));
  ASSERT_TRUE(runUntilReported(throwing));
  ASSERT_TRUE(throwing->error());
  EXPECT_EQ(throwing->error()->code(), RQUnhandledExceptionError);
  // The exception's type name becomes the description and its what() text the failure reason.
  EXPECT_EQ(throwing->error()->localizedDescription(), "std::runtime_error");
  EXPECT_EQ(throwing->error()->localizedFailureReason(), "no body today");
  EXPECT_EQ(throwing->error()->underlyingError()->code(), RQUnhandledExceptionError);
  EXPECT_TRUE(server.requests().empty());
}
