/*
 * Follows NSTimer through scheduling, firing, invalidation and release. Most tests put a timer on
 * the main loop, turn that loop and count callbacks; others fire it by hand, leave it unscheduled
 * or use a worker's loop. Weak pointers show who still holds a timer or its target. Callbacks
 * write to locals of the test, so a test waits for the firing or stops the timer before it
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/RunLoopSource.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

TEST(Timer, RepeatsUntilInvalidated) {
  int count = 0;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0.001, true, [&](NSTimer* t) {
    // Invalidates the timer from inside its own callback, which must be allowed and must prevent a
    // fourth firing.
    if (++count == 3) t->invalidate();
  });
  EXPECT_TRUE(timer->repeats());
  EXPECT_TRUE(runMainLoopUntil([&] { return count == 3; }));
  EXPECT_FALSE(timer->isValid());
  // Many times the 0.001 second interval, so a timer still running would raise the count.
  runMainLoopFor(0.05);
  EXPECT_EQ(count, 3);
}

TEST(Timer, OneShotFiresOnceAndIsReleasedByItsLoop) {
  int count = 0;
  std::weak_ptr<NSTimer> weak;
  {
    // The block ends the test's own reference, leaving the loop's as the one that keeps the timer
    // alive.
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0, false, [&](NSTimer*) { ++count; });
    weak = timer;
  }
  EXPECT_FALSE(weak.expired()) << "the run loop retains a scheduled timer";
  EXPECT_TRUE(runMainLoopUntil([&] { return count == 1; }));
  runMainLoopFor(0.05);
  EXPECT_EQ(count, 1);
  // Once a one-shot timer has fired, its loop lets it go without a call to invalidate.
  EXPECT_TRUE(weak.expired());
}

TEST(Timer, InvalidatedBeforeFiringNeverFiresAndReleasesItsTarget) {
  auto target = std::make_shared<NSObject>();
  std::weak_ptr<NSObject> weakTarget = target;
  bool fired = false;
  auto timer =
      NSTimer::scheduledTimerWithTimeInterval(0, target, [&](NSTimer*) { fired = true; }, nullptr, false);
  // From here the timer alone keeps the target alive.
  target.reset();
  EXPECT_FALSE(weakTarget.expired()) << "a timer retains its target";
  timer->invalidate();
  // Invalidation itself releases the target, although the test still holds the timer.
  EXPECT_TRUE(weakTarget.expired());
  runMainLoopFor(0.05);
  EXPECT_FALSE(fired);
}

// Target for the form that takes an object and a member function; it keeps the user info it saw
// for comparison.
class Ticker : public NSObject {
 public:
  void tick(NSTimer* timer) {
    ++ticks;
    lastUserInfo = timer->userInfo();
  }
  int ticks = 0;
  id lastUserInfo;
};

TEST(Timer, TargetAndMemberFunctionWithUserInfo) {
  auto ticker = std::make_shared<Ticker>();
  auto info = NSNumber::numberWithInt(7);
  auto timer = NSTimer::scheduledTimerWithTimeInterval(0, ticker, &Ticker::tick, info, false);
  EXPECT_EQ(timer->target(), ticker);
  EXPECT_TRUE(runMainLoopUntil([&] { return ticker->ticks == 1; }));
  EXPECT_EQ(ticker->lastUserInfo, info);
}

// Neither timer is on a loop, so fire works without one. The repeating timer stays valid, while
// the one-shot is invalidated by its first firing and ignores the second.
TEST(Timer, FireByHand) {
  int repeating = 0, oneShot = 0;
  auto every = NSTimer::timerWithTimeInterval(1000, true, [&](NSTimer*) { ++repeating; });
  auto once = NSTimer::timerWithTimeInterval(1000, false, [&](NSTimer*) { ++oneShot; });
  every->fire();
  once->fire();
  once->fire();
  EXPECT_EQ(repeating, 1);
  EXPECT_TRUE(every->isValid());
  EXPECT_EQ(oneShot, 1);
  EXPECT_FALSE(once->isValid());
}

TEST(Timer, SetFireDateMovesTheNextFiring) {
  bool fired = false;
  auto timer = NSTimer::scheduledTimerWithTimeInterval(1000, false, [&](NSTimer*) { fired = true; });
  // The margin of 100 seconds keeps a slow machine from failing the check.
  EXPECT_GT(timer->fireDate()->timeIntervalSinceNow(), 900);
  // The loop already waits for the old date, so the change must reach it and not just the timer.
  timer->setFireDate(NSDate::date());
  EXPECT_TRUE(runMainLoopUntil([&] { return fired; }));
}

// The timer is due at once, so the missing loop is what keeps it silent; it stays valid all the
// same.
TEST(Timer, UnscheduledTimerDoesNotFire) {
  bool fired = false;
  auto timer = NSTimer::timerWithTimeInterval(0, false, [&](NSTimer*) { fired = true; });
  runMainLoopFor(0.05);
  EXPECT_FALSE(fired);
  EXPECT_TRUE(timer->isValid());
}

TEST(Timer, FiresOnTheThreadOfItsRunLoop) {
  std::atomic<bool> firedOnThread{false};
  std::atomic<bool> done{false};
  auto thread = NSThread::detachNewThread([&] {
    auto self = NSThread::currentThread();
    // self is captured by value and the flags by reference; the test stays until done is set,
    // after the callback has run.
    NSTimer::scheduledTimerWithTimeInterval(0.001, false, [&, self](NSTimer*) {
      firedOnThread = NSThread::currentThread() == self && !NSThread::isMainThread();
    });
    // The one-shot timer is the only input: once it fired, run() returns.
    NSRunLoop::currentRunLoop()->run();
    done = true;
  });
  EXPECT_TRUE(runMainLoopUntil([&] { return done.load(); }));
  EXPECT_TRUE(firedOnThread);
}

// The first loop keeps the timer: the worker's attempt to add it must not keep it from firing on
// the main loop.
TEST(Timer, AddingToASecondLoopIsIgnored) {
  bool fired = false;
  auto timer = NSTimer::timerWithTimeInterval(0, false, [&](NSTimer*) { fired = true; });
  NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
  std::atomic<bool> done{false};
  NSThread::detachNewThread([&] {
    NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    done = true;
  });
  // Waiting for done as well keeps the timer variable alive until the worker has finished with it.
  EXPECT_TRUE(runMainLoopUntil([&] { return done && fired; }));
}

}  // namespace
