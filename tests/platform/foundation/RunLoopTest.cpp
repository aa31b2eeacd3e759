/*
 * Drives NSRunLoop, RunLoopSource and NSThread through their public calls. A test queues timers,
 * performs or sources for a mode, turns the loop in some mode, and reads the flags and counters
 * that the callbacks set. Expected events are awaited with a condition, while an event that must
 * not happen is given a short fixed run to show itself. The mode, perform and source tests share
 * the process's main loop, so input left on it by one test is still there for the next. The thread
 * tests report back through atomics that the main thread polls while turning its own loop.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoopSource.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Not one of the common modes, so input added for NSRunLoopCommonModes is not served in it.
const NSRunLoopMode kPrivateMode = "RunLoopTestPrivateMode";

// The zero interval makes the timer due at once, so a timer that stays silent is held back by its
// mode and not by its date. The callback writes through the pointer, so the bool has to outlive
// the timer's stay on the main loop.
std::shared_ptr<NSTimer> mainLoopTimer(const NSRunLoopMode& mode, bool* fired) {
  auto timer = NSTimer::timerWithTimeInterval(0, false, [fired](NSTimer*) { *fired = true; });
  NSRunLoop::mainRunLoop()->addTimer(timer, mode);
  return timer;
}

// The timer comes due while another mode runs. It has to be kept rather than dropped, so that the
// later run still fires it.
TEST(RunLoopModes, DefaultModeTimerWaitsWhileThePrivateModeRuns) {
  bool fired = false;
  auto timer = mainLoopTimer(NSDefaultRunLoopMode, &fired);
  runMainLoopFor(0.1, kPrivateMode);
  EXPECT_FALSE(fired);
  EXPECT_TRUE(runMainLoopUntil([&] { return fired; }));
}

TEST(RunLoopModes, WhichModesServeATimer) {
  struct Case {
    // The mode passed to addTimer, which may be the common modes set; runIn is the single mode
    // then run.
    NSRunLoopMode addedFor;
    NSRunLoopMode runIn;
    bool fires;
  };
  const std::vector<Case> cases = {
      {NSRunLoopCommonModes, UITrackingRunLoopMode, true},
      {NSRunLoopCommonModes, NSDefaultRunLoopMode, true},
      {NSRunLoopCommonModes, kPrivateMode, false},
      {NSDefaultRunLoopMode, UITrackingRunLoopMode, false},
      {UITrackingRunLoopMode, UITrackingRunLoopMode, true},
      {kPrivateMode, kPrivateMode, true},
      {kPrivateMode, NSDefaultRunLoopMode, false},
  };
  for (const auto& c : cases) {
    bool fired = false;
    auto timer = mainLoopTimer(c.addedFor, &fired);
    if (c.fires) {
      EXPECT_TRUE(runMainLoopUntil([&] { return fired; }, 10, c.runIn)) << c.addedFor << " in " << c.runIn;
    } else {
      // Silence can only be shown by waiting: the timer is already due, so 0.05 seconds in a mode
      // that served it would let it fire.
      runMainLoopFor(0.05, c.runIn);
      EXPECT_FALSE(fired) << c.addedFor << " in " << c.runIn;
    }
    // The cases that expect silence leave a live timer on the main loop. Without this it could
    // fire in a later round and write to a bool that is gone.
    timer->invalidate();
  }
}

// The timer is added before the mode becomes common, so addCommonMode must bring existing common
// input into the new mode and not just what is added later.
TEST(RunLoopModes, AddedCommonModeServesCommonModeInputs) {
  // The test does not take the mode out of the common set again. The counter gives a repeated run
  // in the same process a fresh name; with the old one the timer would fire before addCommonMode.
  static int run = 0;
  const NSRunLoopMode extra = "RunLoopTestExtraCommonMode" + std::to_string(++run);
  bool fired = false;
  auto timer = mainLoopTimer(NSRunLoopCommonModes, &fired);
  runMainLoopFor(0.05, extra);
  EXPECT_FALSE(fired);
  NSRunLoop::mainRunLoop()->addCommonMode(extra);
  EXPECT_TRUE(NSRunLoop::mainRunLoop()->commonModes().count(extra));
  EXPECT_TRUE(runMainLoopUntil([&] { return fired; }, 10, extra));
}

TEST(RunLoopModes, CurrentModeIsTheRunningMode) {
  auto loop = NSRunLoop::mainRunLoop();
  // Outside any run the current mode is the empty string.
  EXPECT_EQ(loop->currentMode(), "");
  // Empty also means that the perform has not run yet, which is what both waits below test for.
  std::string seenInTracking, seenUnderPlainIteration;
  loop->performInModes([&] { seenInTracking = loop->currentMode(); }, {UITrackingRunLoopMode});
  EXPECT_TRUE(runMainLoopUntil([&] { return !seenInTracking.empty(); }, 10, UITrackingRunLoopMode));
  EXPECT_EQ(seenInTracking, UITrackingRunLoopMode);

  // GLib's own iteration of the main context counts as the default mode.
  loop->performInModes([&] { seenUnderPlainIteration = loop->currentMode(); }, {NSDefaultRunLoopMode});
  // The limit counts turns and not time, since with TRUE a turn may block until some source is
  // ready.
  for (int i = 0; i < 1000 && seenUnderPlainIteration.empty(); ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(seenUnderPlainIteration, NSDefaultRunLoopMode);
}

// The common modes name a set of modes, not one that can be run. The limit of one second keeps the
// test short should the run start after all.
TEST(RunLoopModes, RunningInTheCommonModesPseudoModeIsRefused) {
  EXPECT_FALSE(NSRunLoop::mainRunLoop()->runMode(NSRunLoopCommonModes, NSDate::dateWithTimeIntervalSinceNow(1)));
}

// The private perform is queued second, yet must not hold up the two behind it: the first run
// yields three entries, and the private one stays queued until its own mode runs.
TEST(RunLoopPerforms, RunInQueueOrderAndOnlyInTheirModes) {
  auto loop = NSRunLoop::mainRunLoop();
  std::vector<std::string> order;
  loop->performInModes([&] { order.push_back("default 1"); }, {NSDefaultRunLoopMode});
  loop->performInModes([&] { order.push_back("private"); }, {kPrivateMode});
  loop->performInModes([&] { order.push_back("common"); }, {NSRunLoopCommonModes});
  loop->performInModes([&] { order.push_back("default 2"); }, {NSDefaultRunLoopMode});
  EXPECT_TRUE(runMainLoopUntil([&] { return order.size() == 3; }));
  // Gives the private perform time to turn up wrongly before the order is compared.
  runMainLoopFor(0.05);
  EXPECT_EQ(order, (std::vector<std::string>{"default 1", "common", "default 2"}));
  EXPECT_TRUE(runMainLoopUntil([&] { return order.size() == 4; }, 10, kPrivateMode));
  EXPECT_EQ(order.back(), "private");
}

// A perform that runs the loop again must let the performs behind it run
// inside that nested run, or waiting for them would never end.
TEST(RunLoopPerforms, NestedRunServesLaterPerforms) {
  auto loop = NSRunLoop::mainRunLoop();
  bool second = false, firstSawSecond = false, firstDone = false;
  loop->performBlock([&] {
    // Runs inside the first block with the second already queued, as the loop has not turned
    // before the outer wait below.
    firstSawSecond = runMainLoopUntil([&] { return second; });
    firstDone = true;
  });
  loop->performBlock([&] { second = true; });
  EXPECT_TRUE(runMainLoopUntil([&] { return firstDone; }));
  EXPECT_TRUE(firstSawSecond);
}

// Signals are remembered but not counted: two of them, raised while the mode is not running, give
// one firing once it runs.
TEST(RunLoopSources, SignalledSourceFiresOncePerTurnInItsModeOnly) {
  auto loop = NSRunLoop::mainRunLoop();
  int fired = 0;
  auto source = RunLoopSource::signalledSource([&] { ++fired; });
  loop->addSource(source, kPrivateMode);
  EXPECT_TRUE(loop->containsSource(source.get(), kPrivateMode));
  source->signal();
  source->signal();
  runMainLoopFor(0.05);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(runMainLoopUntil([&] { return fired == 1; }, 10, kPrivateMode));
  // A second firing left over from the second signal would show up here.
  runMainLoopFor(0.05, kPrivateMode);
  EXPECT_EQ(fired, 1);
  source->invalidate();
  // Signalling an invalidated source is allowed and does nothing.
  source->signal();
  runMainLoopFor(0.05, kPrivateMode);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(loop->containsSource(source.get(), kPrivateMode));
}

TEST(RunLoopSources, FileDescriptorSourceReadsInItsModeOnly) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Keeps a callback that comes without data from blocking the loop's thread in read; it then gets
  // -1, which adds nothing.
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  std::string received;
  auto source = RunLoopSource::fileDescriptorSource(fds[0], RunLoopSource::Readable, [&](unsigned conditions) {
    char buffer[16];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) received.append(buffer, static_cast<size_t>(n));
  });
  NSRunLoop::mainRunLoop()->addSource(source, kPrivateMode);
  ASSERT_EQ(write(fds[1], "ping", 4), 4);
  runMainLoopFor(0.05);
  EXPECT_EQ(received, "");
  EXPECT_TRUE(runMainLoopUntil([&] { return received == "ping"; }, 10, kPrivateMode));
  // The loop must stop watching the descriptor before it is closed, as its number can be reused at
  // once.
  source->invalidate();
  close(fds[0]);
  close(fds[1]);
}

// A new thread's loop has no input, so runMode must return false at once in spite of the endless
// limit.
TEST(RunLoopThreads, LoopWithNothingToWaitForReturnsAtOnce) {
  // -1 means no answer yet, 0 that runMode returned false and 1 that it returned true.
  std::atomic<int> result{-1};
  NSThread::detachNewThread([&] {
    result = NSRunLoop::currentRunLoop()->runMode(NSDefaultRunLoopMode, NSDate::distantFuture()) ? 1 : 0;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 0);
}

TEST(RunLoopThreads, RunModeOfAnotherThreadsLoopIsRefused) {
  std::atomic<int> result{-1};
  NSThread::detachNewThread([&] {
    result = NSRunLoop::mainRunLoop()->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(1)) ? 1 : 0;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return result != -1; }));
  EXPECT_EQ(result, 0);
}

// Loops made on several threads at once each serve what is queued for them:
// the callbacks their sources share are set up once, whichever comes first.
TEST(RunLoopThreads, LoopsMadeOnSeveralThreadsAtOnceServeTheirPerforms) {
  constexpr int kThreads = 8;
  // Holds every thread back until all eight have arrived, so that their calls to currentRunLoop
  // overlap.
  std::latch start(kThreads);
  std::atomic<int> served{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      auto loop = NSRunLoop::currentRunLoop();
      loop->performBlock([&] { served++; });
      // Has to return after serving the one perform; with an endless limit, join would otherwise
      // hang.
      loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(served, kThreads);
}

// The main loop made on a worker while the main thread runs GLib's default
// context directly, as GTK's own loop does, serves what the worker queued.
// The main thread must not ask for the main loop itself before: that would
// wait for the worker to finish making it.
TEST(RunLoopThreads, MainLoopMadeOnAWorkerWhileTheMainContextRuns) {
  bool ran = false;
  std::thread worker([&] { NSRunLoop::mainRunLoop()->performBlock([&] { ran = true; }); });
  while (!ran) g_main_context_iteration(nullptr, TRUE);
  worker.join();
  EXPECT_TRUE(ran);
}

// Timers that the main thread schedules on a worker's loop and invalidates
// while the worker waits in that loop are each let go, and the loop goes on
// serving. The worker's loop looks at each timer's source while the main
// thread drops it, so the sanitized run also checks that hand-over.
TEST(RunLoopThreads, TimersInvalidatedFromAnotherThreadAreLetGo) {
  std::atomic<bool> stop{false}, stopped{false};
  auto worker = NSThread::detachNewThread([&] {
    auto loop = NSRunLoop::currentRunLoop();
    // Gives the loop something to wait for. Without it runMode would return at once and the while
    // loop would spin.
    loop->addSource(RunLoopSource::keepAliveSource(), NSDefaultRunLoopMode);
    while (!stop) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
    stopped = true;
  });
  auto loop = worker->runLoop();
  std::vector<std::weak_ptr<NSTimer>> invalidated;
  for (int i = 0; i < 200; ++i) {
    // Due in 1000 seconds, far beyond the test, so it is invalidation and not firing that lets the
    // timer go.
    auto timer = NSTimer::timerWithTimeInterval(1000, false, [](NSTimer*) {});
    loop->addTimer(timer, NSDefaultRunLoopMode);
    timer->invalidate();
    // Only a weak pointer is kept, and the strong one ends with each round, so expiry shows that
    // the worker's loop has given up its hold too.
    invalidated.push_back(timer);
  }
  EXPECT_TRUE(runMainLoopUntil([&] {
    return std::all_of(invalidated.begin(), invalidated.end(), [](const auto& timer) { return timer.expired(); });
  }));
  // Setting the flag directly would not wake a loop that waits without limit. The block wakes it,
  // and shows that it still serves after 200 invalidations.
  loop->performBlock([&] { stop = true; });
  // The worker uses these locals by reference, and setting stopped is its last use of them, so the
  // test must not return earlier.
  EXPECT_TRUE(runMainLoopUntil([&] { return stopped.load(); }));
}

}  // namespace
