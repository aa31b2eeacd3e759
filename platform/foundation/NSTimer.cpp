/*
 * Holds a timer's next fire time in monotonic microseconds and runs its action once a run loop
 * finds that time reached. On the loop's side, prepare and check compare the time, and dispatch
 * moves a repeating timer on before calling the action. The lock guards the valid flag, action,
 * target, user info and loop, while the fire time is atomic. Actions run outside the lock, so they
 * may call back into the timer. Invalidation is final.
 */
#include "platform/foundation/NSTimer.h"

#include <glib.h>

#include <algorithm>
#include <climits>

namespace {

constexpr NSTimeInterval kShortestRepeatInterval = 0.0001;

// Converts the date once, so later changes to the wall clock do not move the firing. A null date
// means now.
std::int64_t monotonicTimeFor(const std::shared_ptr<NSDate>& date) {
  double seconds = date ? date->timeIntervalSinceNow() : 0.0;
  // Keeps a very distant date from overflowing the integer: 1e9 seconds, about 31 years, becomes
  // 1e15 microseconds.
  seconds = std::clamp(seconds, -1e9, 1e9);
  return g_get_monotonic_time() + static_cast<std::int64_t>(seconds * 1e6);
}

}  // namespace

NSTimer::NSTimer(const std::shared_ptr<NSDate>& fireDate, NSTimeInterval interval, bool repeats, Action action,
                 id target, id userInfo)
    : interval_(repeats ? std::max(interval, kShortestRepeatInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      fireTime_(monotonicTimeFor(fireDate)),
      action_(std::move(action)),
      target_(std::move(target)),
      userInfo_(std::move(userInfo)) {}

NSTimer::~NSTimer() = default;

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, bool repeats, Action block) {
  return std::make_shared<NSTimer>(NSDate::dateWithTimeIntervalSinceNow(std::max(interval, 0.0)), interval, repeats,
                                   std::move(block));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats,
                                                                 Action block) {
  auto timer = timerWithTimeInterval(interval, repeats, std::move(block));
  NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
  return timer;
}

std::shared_ptr<NSTimer> NSTimer::timerWithTimeInterval(NSTimeInterval interval, id target, Action action,
                                                        id userInfo, bool repeats) {
  return std::make_shared<NSTimer>(NSDate::dateWithTimeIntervalSinceNow(std::max(interval, 0.0)), interval, repeats,
                                   std::move(action), std::move(target), std::move(userInfo));
}

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(NSTimeInterval interval, id target,
                                                                 Action action, id userInfo, bool repeats) {
  auto timer = timerWithTimeInterval(interval, std::move(target), std::move(action), std::move(userInfo), repeats);
  NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
  return timer;
}

bool NSTimer::isValid() const {
  std::lock_guard guard(lock_);
  return valid_;
}

id NSTimer::target() const {
  std::lock_guard guard(lock_);
  return target_;
}

id NSTimer::userInfo() const {
  std::lock_guard guard(lock_);
  return userInfo_;
}

std::shared_ptr<NSRunLoop> NSTimer::runLoop() const {
  std::lock_guard guard(lock_);
  return runLoop_.lock();
}

bool NSTimer::adoptRunLoop(const std::shared_ptr<NSRunLoop>& loop) {
  std::lock_guard guard(lock_);
  if (!valid_) return false;
  auto current = runLoop_.lock();
  // A timer serves one live loop at a time; adding it again to the same loop succeeds. Once that
  // loop is gone the weak pointer is empty and another may adopt the timer.
  if (current) return current == loop;
  runLoop_ = loop;
  return true;
}

std::shared_ptr<NSDate> NSTimer::fireDate() const {
  double seconds = static_cast<double>(fireTime_.load() - g_get_monotonic_time()) / 1e6;
  return NSDate::dateWithTimeIntervalSinceNow(seconds);
}

void NSTimer::setFireDate(const std::shared_ptr<NSDate>& date) {
  fireTime_ = monotonicTimeFor(date);
  // A loop already asleep on the old timeout has to recompute it, so the new time is stored before
  // the wake-up.
  if (auto loop = runLoop()) loop->wakeUp();
}

void NSTimer::invalidate() {
  Action action;
  id target, userInfo;
  std::shared_ptr<NSRunLoop> loop;
  {
    std::lock_guard guard(lock_);
    if (!valid_) return;
    valid_ = false;
    // Swapped out rather than cleared in place: destroying the target or a capture can run code
    // that calls this timer, which would deadlock on the held lock.
    action.swap(action_);
    target.swap(target_);
    userInfo.swap(userInfo_);
    loop = runLoop_.lock();
  }
  if (loop) loop->detachInput(this);
  // action, target and user info are released here, outside the lock.
}

void NSTimer::fire() {
  // The action may invalidate the timer and so drop the last outside reference, yet repeats_ is
  // still read afterwards.
  auto keepAlive = self<NSTimer>();
  Action action;
  {
    std::lock_guard guard(lock_);
    if (!valid_) return;
    // The copy keeps the function alive while it runs, even if it invalidates the timer and
    // thereby empties action_.
    action = action_;
  }
  if (action) action(this);
  if (!repeats_) invalidate();
}

// True means due now, with *timeoutMs left untouched. Otherwise the wait is written there: 1500
// microseconds remaining gives 2 ms.
bool NSTimer::prepare(std::int64_t now, int* timeoutMs) {
  std::int64_t remaining = fireTime_.load() - now;
  if (remaining <= 0) return true;
  // Round up so the loop never wakes just before the fire time.
  std::int64_t ms = (remaining + 999) / 1000;
  *timeoutMs = static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
  return false;
}

bool NSTimer::check(std::int64_t now) { return now >= fireTime_.load(); }

void NSTimer::dispatch() { fireFromRunLoop(g_get_monotonic_time()); }

void NSTimer::fireFromRunLoop(std::int64_t now) {
  auto keepAlive = self<NSTimer>();
  Action action;
  {
    std::lock_guard guard(lock_);
    if (!valid_) return;
    action = action_;
  }
  // Rescheduling comes before the action, so a setFireDate call made inside the action is not
  // overwritten.
  if (repeats_) {
    // The next firing lies on the timer's own grid; firings missed while the
    // loop was busy are skipped, not made up.
    auto step = static_cast<std::int64_t>(interval_ * 1e6);
    // The step is a divisor below and must not be zero; the constructor's minimum interval already
    // keeps it near 100 or above.
    if (step < 1) step = 1;
    std::int64_t scheduled = fireTime_.load();
    // With a scheduled time of 1000, a step of 100 and now at 1250, this gives 3 and the next
    // firing is at 1300. If the fire time was meanwhile moved past now, it advances by one step.
    std::int64_t missed = now >= scheduled ? (now - scheduled) / step + 1 : 1;
    fireTime_ = scheduled + missed * step;
  }
  if (action) action(this);
  if (!repeats_) invalidate();
}
