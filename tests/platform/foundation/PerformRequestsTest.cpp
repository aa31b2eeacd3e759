/*
 * Checks work handed to a run loop: to the main thread, to the main thread after a delay, and to a
 * worker with a loop of its own. Requests run only while the target's loop runs, so the tests turn
 * the main loop with runMainLoopUntil or runMainLoopFor before they look at results. The closures
 * capture locals by reference, so each test has to see its requests run or cancelled before it
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoopSource.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

TEST(PerformOnMainThread, FromAWorkerWithAndWithoutWaiting) {
  std::atomic<bool> queuedRanOnMain{false}, waitedRanOnMain{false}, workerSawResult{false}, done{false};
  NSThread::detachNewThread([&] {
    performOnMainThread([&] { queuedRanOnMain = NSThread::isMainThread(); }, false);
    bool ran = false;
    // Capturing the worker's own local is sound because the call waits: the frame that holds it
    // cannot go away before the closure has run.
    performOnMainThread([&] { ran = true; waitedRanOnMain = NSThread::isMainThread(); }, true);
    workerSawResult = ran;
    // Set last, since the test may return, and its locals die, as soon as the main thread sees it.
    done = true;
  });
  // The main loop has to turn here, or the worker would wait for its second request without end.
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  EXPECT_TRUE(queuedRanOnMain);
  EXPECT_TRUE(waitedRanOnMain);
  EXPECT_TRUE(workerSawResult);
}

TEST(PerformOnMainThread, OnTheMainThreadWaitingRunsAtOnceElseQueues) {
  bool waited = false, queued = false;
  // Queueing and then waiting would block the main thread on itself, so the closure runs inside
  // the call.
  performOnMainThread([&] { waited = true; }, true);
  EXPECT_TRUE(waited);
  performOnMainThread([&] { queued = true; }, false);
  EXPECT_FALSE(queued);
  EXPECT_TRUE(runMainLoopUntil([&] { return queued; }));
}

TEST(PerformOnMainThread, CommonModesServeTracking) {
  bool ran = false;
  performOnMainThread([&] { ran = true; }, false);
  // No mode was named in the request, yet it is served while the loop runs in the tracking mode.
  EXPECT_TRUE(runMainLoopUntil([&] { return ran; }, 10, UITrackingRunLoopMode));
}

TEST(PerformAfterDelay, RunsLaterAndRetainsItsTarget) {
  auto target = std::make_shared<NSObject>();
  std::weak_ptr<NSObject> weak = target;
  bool ran = false;
  performAfterDelay(target, "later", 0.01, [&] { ran = true; });
  // From here the pending request holds the only strong reference, which it gives up once it has
  // run.
  target.reset();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(weak.expired());
  EXPECT_TRUE(runMainLoopUntil([&] { return ran; }));
  EXPECT_TRUE(weak.expired());
}

TEST(PerformAfterDelay, WaitsForItsMode) {
  bool ran = false;
  performAfterDelay(nullptr, "later", 0, [&] { ran = true; });
  // Zero delay makes the request due at once, but a loop running in the tracking mode leaves it
  // waiting, unlike performOnMainThread above.
  runMainLoopFor(0.05, UITrackingRunLoopMode);
  EXPECT_FALSE(ran);
  EXPECT_TRUE(runMainLoopUntil([&] { return ran; }));
}

TEST(PerformAfterDelay, CancelByTargetAndBySelector) {
  auto a = std::make_shared<NSObject>();
  auto b = std::make_shared<NSObject>();
  std::vector<std::string> ran;
  performAfterDelay(a, "first", 0, [&] { ran.push_back("a.first"); });
  performAfterDelay(a, "second", 0, [&] { ran.push_back("a.second"); });
  performAfterDelay(b, "first", 0, [&] { ran.push_back("b.first"); });
  // Target and name must both match, so a's "second" and b's "first" survive.
  cancelPreviousPerformRequestsWithTarget(a.get(), "first");
  EXPECT_TRUE(runMainLoopUntil([&] { return ran.size() == 2; }));
  // The wait above ends at two entries; turning the loop a little longer would bring a wrongly
  // kept third one to light.
  runMainLoopFor(0.05);
  EXPECT_EQ(ran, (std::vector<std::string>{"a.second", "b.first"}));

  std::weak_ptr<NSObject> weak = a;
  performAfterDelay(a, "first", 0, [&] { ran.push_back("a.again"); });
  performAfterDelay(a, "second", 0, [&] { ran.push_back("a.again"); });
  // Without a name, every pending request of the target goes.
  cancelPreviousPerformRequestsWithTarget(a.get());
  a.reset();
  EXPECT_TRUE(weak.expired()) << "cancelling releases the target";
  runMainLoopFor(0.05);
  EXPECT_EQ(ran.size(), 2u);
}

// A long-lived thread keeps its run loop alive with a keep-alive source and
// serves performs from other threads, in order, until told to stop.
TEST(PerformOnThread, ThreadWithItsOwnRunLoop) {
  auto keepAlive = RunLoopSource::keepAliveSource();
  std::atomic<bool> finished{false};
  auto worker = std::make_shared<NSThread>([&] {
    // Added from inside the worker, because currentRunLoop() belongs to the calling thread.
    NSRunLoop::currentRunLoop()->addSource(keepAlive, NSDefaultRunLoopMode);
    NSRunLoop::currentRunLoop()->run();
    finished = true;
  });
  worker->setName("perform-target");
  worker->start();

  std::vector<int> order;
  std::atomic<bool> allOnWorker{true};
  for (int i = 0; i < 50; ++i) {
    // The index is captured by value, as the loop has moved on by the time the closure runs.
    performOnThread(worker, [&, i] {
      order.push_back(i);
      if (NSThread::currentThread() != worker) allOnWorker = false;
    }, false, {NSDefaultRunLoopMode});
  }
  std::string name;
  // This waiting request is queued behind the fifty others, so once it returns they have run, and
  // the main thread can read the plain vector without a lock.
  performOnThread(worker, [&] { name = NSThread::currentThread()->name(); }, true);
  EXPECT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(allOnWorker);
  EXPECT_EQ(name, "perform-target");

  performOnThread(worker, [&] { keepAlive->invalidate(); }, false);
  // Both are needed: finished is set while the thread's body is still running, and the request
  // below must meet a thread that has ended.
  EXPECT_TRUE(runMainLoopUntil([&] { return finished && worker->isFinished(); }));

  bool ranAfterEnd = false;
  performOnThread(worker, [&] { ranAfterEnd = true; }, true);  // dropped, and does not hang
  EXPECT_FALSE(ranAfterEnd);
}

TEST(Threads, MainAndCurrentThread) {
  EXPECT_TRUE(NSThread::isMainThread());
  EXPECT_EQ(NSThread::currentThread(), NSThread::mainThread());
  EXPECT_TRUE(NSThread::mainThread()->isMain());
  // sawMain starts as true so that the check for false proves the worker wrote it.
  std::atomic<bool> done{false}, sawMain{true}, sameRecord{false};
  auto thread = NSThread::detachNewThread([&] {
    sawMain = NSThread::isMainThread();
    sameRecord = NSThread::currentThread() == NSThread::currentThread();
    done = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return done && thread->isFinished(); }));
  EXPECT_FALSE(sawMain);
  EXPECT_TRUE(sameRecord);
  thread->cancel();
  EXPECT_TRUE(thread->isCancelled());
}

}  // namespace
