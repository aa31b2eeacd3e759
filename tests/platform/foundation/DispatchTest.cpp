/*
 * Exercises the dispatch functions and the clock beneath them with real threads. Serial queues are
 * checked for order, exclusion and deadlock reports, the main queue for running its blocks on the
 * main thread, and the global queue for running blocks side by side. Blocks capture locals of the
 * test by reference, so a test has to wait for its blocks before it returns, by a sync call, a
 * join or a group. Blocks sent to the main queue run only while the test turns the main run loop,
 * which the run loop helpers do until a condition holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/AbsoluteTime.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Counts how many blocks run inside at once.
struct ExclusionProbe {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  // Raises `most` to the count just reached unless another thread has already recorded a higher
  // one. A failed exchange reloads `seen`: with now = 2 and seen = 1, a thread that stores 3 first
  // makes seen 3, and the loop ends without lowering it.
  void enter() {
    int now = ++inside;
    int seen = most.load();
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --inside; }
};

TEST(SerialQueue, RunsAsyncBlocksInOrderOneAtATime) {
  auto queue = dispatch_queue_create("test.serial.order", DISPATCH_QUEUE_SERIAL);
  EXPECT_STREQ(dispatch_queue_get_label(queue), "test.serial.order");
  std::vector<int> order;
  ExclusionProbe probe;
  for (int i = 0; i < 2000; ++i) {
    // `i` is captured by value because the loop moves on before the block runs; the rest may be
    // references, since the sync call below waits for all the blocks.
    dispatch_async(queue, [&, i] {
      probe.enter();
      order.push_back(i);
      probe.leave();
    });
  }
  std::size_t seen = 0;
  dispatch_sync(queue, [&] { seen = order.size(); });
  EXPECT_EQ(seen, 2000u) << "dispatch_sync waits for the blocks queued before it";
  // `order` has no lock of its own. Reading it here is sound because no block that writes it is
  // left after the sync call.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(probe.most, 1);
}

TEST(SerialQueue, SyncFromManyThreadsIsMutuallyExclusive) {
  auto queue = dispatch_queue_create("test.serial.lock", nullptr);
  ExclusionProbe probe;
  long counter = 0;  // guarded by the queue alone
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        // Sync and async blocks from eight threads are mixed on one queue, so exclusion has to
        // hold between the two kinds as well as within each.
        dispatch_sync(queue, [&] {
          probe.enter();
          ++counter;
          probe.leave();
        });
        dispatch_async(queue, [&] {
          probe.enter();
          ++counter;
          probe.leave();
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  long total = 0;
  // The joins prove only that every block was submitted. This last sync call waits for async
  // blocks still queued, and reads the counter under the queue's protection.
  dispatch_sync(queue, [&] { total = counter; });
  // 8 threads times 500 rounds times 2 blocks gives 8000; a lost increment would make it less.
  EXPECT_EQ(total, 8 * 500 * 2);
  EXPECT_EQ(probe.most, 1);
}

TEST(SerialQueue, SyncRunsOnTheCallingThreadAndKnowsItsQueue) {
  auto queue = dispatch_queue_create("test.serial.sync", nullptr);
  std::thread::id ranOn;
  bool inside = false;
  dispatch_sync(queue, [&] {
    ranOn = std::this_thread::get_id();
    // The block stays on the caller's thread, so being current is a matter of the queue whose
    // block is running, and it ends with the sync call.
    inside = queue->isCurrent();
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_TRUE(inside);
  EXPECT_FALSE(queue->isCurrent());
}

TEST(SerialQueue, NestedSyncOnAnotherQueueIsFine) {
  auto outer = dispatch_queue_create("test.outer", nullptr);
  auto inner = dispatch_queue_create("test.inner", nullptr);
  int value = 0;
  dispatch_sync(outer, [&] { dispatch_sync(inner, [&] { value = 1; }); });
  EXPECT_EQ(value, 1);
}

TEST(SerialQueueDeathTest, ReentrantSyncIsReported) {
  // The threadsafe style runs the test binary afresh for the child process instead of going on
  // from a bare fork, which matters in a program that has started threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto queue = dispatch_queue_create("test.reentrant", nullptr);
  // The pattern wants the queue's label before the word deadlock, so the report has to name the
  // queue at fault.
  EXPECT_DEATH(dispatch_sync(queue, [&] { dispatch_sync(queue, [] {}); }), "test.reentrant.*deadlock");
  // The test body runs on the main thread, so a sync call to the main queue would wait for itself.
  EXPECT_DEATH(dispatch_sync(dispatch_get_main_queue(), [] {}), "deadlock");
}

TEST(MainQueue, AsyncBlocksRunOnTheMainThreadInOrderInCommonModes) {
  std::vector<int> order;
  std::atomic<bool> allOnMain{true}, submitted{false};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      dispatch_async(dispatch_get_main_queue(), [&, i] {
        order.push_back(i);
        if (!NSThread::isMainThread()) allOnMain = false;
      });
    }
    submitted = true;
  });
  // The loop runs in the tracking mode, not the default one, which shows that main queue blocks
  // are served there too. `order` needs no lock, as its blocks and this condition both run on the
  // main thread.
  EXPECT_TRUE(runMainLoopUntil([&] { return submitted && order.size() == 100; }, 10, UITrackingRunLoopMode));
  worker.join();
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(allOnMain);
}

TEST(MainQueue, SyncFromAWorkerWaitsForTheMainThread) {
  std::atomic<bool> done{false};
  bool ranOnMain = false;
  std::thread worker([&] {
    dispatch_sync(dispatch_get_main_queue(), [&] { ranOnMain = NSThread::isMainThread(); });
    done = true;
  });
  // The loop must turn before the join: joining first would block the very thread the worker is
  // waiting for.
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(DispatchAfter, NotBeforeItsTime) {
  struct Case {
    dispatch_queue_t queue;
    bool onMain;
  };
  for (const auto& c : {Case{dispatch_get_main_queue(), true},
                        Case{dispatch_queue_create("test.after", nullptr), false},
                        Case{dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), false}}) {
    // The start is read before the deadline is computed, so a block that keeps its time can't
    // measure less than 20 ms.
    std::uint64_t start = absoluteTimeToNanoseconds(absoluteTime());
    std::atomic<std::uint64_t> ranAt{0};
    std::atomic<bool> onMain{false};
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 20 * NSEC_PER_MSEC), c.queue, [&] {
      // Stored before `ranAt`, whose nonzero value ends the wait; the other order could let the
      // test read `onMain` too early.
      onMain = NSThread::isMainThread();
      ranAt = absoluteTimeToNanoseconds(absoluteTime());
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return ranAt != 0; })) << c.queue->label();
    EXPECT_GE(ranAt - start, 20 * NSEC_PER_MSEC) << c.queue->label();
    EXPECT_EQ(onMain, c.onMain) << c.queue->label();
  }
}

TEST(DispatchOnce, RunsOnceAcrossThreads) {
  auto token = std::make_unique<dispatch_once_t>();
  std::atomic<int> runs{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    // Sixteen threads race for one token, and one more call after the joins finds it already used.
    threads.emplace_back([&] { dispatch_once(token.get(), [&] { ++runs; }); });
  }
  for (auto& thread : threads) thread.join();
  dispatch_once(token.get(), [&] { ++runs; });
  EXPECT_EQ(runs, 1);
}

TEST(GlobalQueue, RunsBlocksConcurrently) {
  auto queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
  EXPECT_EQ(queue, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0));
  // Each block waits for the other: they finish only when both run at once.
  std::atomic<int> arrived{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < 2; ++i) {
    dispatch_async(queue, [&] {
      ++arrived;
      // The deadline turns a queue that runs one block at a time into a failure instead of a hang.
      // There the first block would give up with arrived = 1, the second would see 2, and
      // `finished` would stop at 1.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (arrived < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      if (arrived == 2) ++finished;
    });
  }
  EXPECT_TRUE(runMainLoopUntil([&] { return finished == 2; }));
}

TEST(DispatchGroup, WaitAndNotify) {
  auto group = dispatch_group_create();
  auto queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
  std::atomic<int> done{0};
  for (int i = 0; i < 20; ++i) dispatch_group_async(group, queue, [&] { ++done; });
  // Zero means the group emptied in time; the wait below, on a group still entered, runs out after
  // 1 ms and gives a nonzero result.
  EXPECT_EQ(dispatch_group_wait(group, DISPATCH_TIME_FOREVER), 0);
  EXPECT_EQ(done, 20);

  dispatch_group_enter(group);
  EXPECT_NE(dispatch_group_wait(group, dispatch_time(DISPATCH_TIME_NOW, 1 * NSEC_PER_MSEC)), 0);
  bool notified = false;
  dispatch_group_notify(group, dispatch_get_main_queue(), [&] { notified = true; });
  // Turning the loop for a moment gives a notice sent too early the chance to run and be caught;
  // without it the next check would pass whatever happened.
  runMainLoopFor(0.02);
  EXPECT_FALSE(notified);
  dispatch_group_leave(group);
  EXPECT_TRUE(runMainLoopUntil([&] { return notified; }));
}

TEST(AbsoluteTime, IsMonotonicAndConvertsToNanoseconds) {
  std::uint64_t first = absoluteTime();
  std::uint64_t second = absoluteTime();
  // Two readings in quick succession may be equal, so the clock is only required not to go back.
  EXPECT_LE(first, second);
  AbsoluteTimebaseInfo base = absoluteTimebaseInfo();
  EXPECT_GT(base.numer, 0u);
  EXPECT_GT(base.denom, 0u);
  EXPECT_EQ(absoluteTimeToNanoseconds(1000) * base.denom, 1000ull * base.numer);
}

}  // namespace
