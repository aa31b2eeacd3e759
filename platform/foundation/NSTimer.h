#pragma once
// Timers fired by a run loop, one-shot or repeating. A scheduled timer is
// retained by its run loop until it is invalidated (a one-shot timer
// invalidates itself after firing); its action, target and user info are
// released on invalidation. Whoever must not be kept alive by a timer gives
// it a weak wrapper as target.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/RunLoopInput.h"

class NSTimer : public NSObject, public RunLoopInput {
 public:
  using Action = std::function<void(NSTimer*)>;

  // A timer that first fires at `fireDate`, then every `interval` seconds when
  // repeating (at least 0.1 ms apart). `target` and `userInfo` are retained
  // until invalidation.
  NSTimer(const std::shared_ptr<NSDate>& fireDate, NSTimeInterval interval, bool repeats, Action action,
          id target = nullptr, id userInfo = nullptr);
  ~NSTimer() override;
  NS_DECLARE_CLASS(NSTimer)

  // Block timers.
  static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, bool repeats, Action block);
  // Made and added to the current thread's run loop in the default mode.
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, bool repeats,
                                                                 Action block);

  // Target-style timers: the action is called with the timer; the target is
  // retained (the action should reach it through the timer's target or its
  // own capture).
  static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, id target, Action action,
                                                        id userInfo, bool repeats);
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval, id target,
                                                                 Action action, id userInfo, bool repeats);
  // Target and member function: `(target.get()->*selector)(timer)`.
  template <class T>
  static std::shared_ptr<NSTimer> timerWithTimeInterval(NSTimeInterval interval, const std::shared_ptr<T>& target,
                                                        void (T::*selector)(NSTimer*), id userInfo, bool repeats) {
    T* raw = target.get();
    return timerWithTimeInterval(interval, id(target), [raw, selector](NSTimer* t) { (raw->*selector)(t); },
                                 std::move(userInfo), repeats);
  }
  template <class T>
  static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(NSTimeInterval interval,
                                                                 const std::shared_ptr<T>& target,
                                                                 void (T::*selector)(NSTimer*), id userInfo,
                                                                 bool repeats) {
    auto timer = timerWithTimeInterval(interval, target, selector, std::move(userInfo), repeats);
    NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
  }

  // Fires now, outside the schedule: a repeating timer keeps its schedule, a
  // one-shot timer is then invalidated. Does nothing on an invalid timer.
  void fire();
  // Stops the timer for good and takes it off its run loop. Any thread.
  void invalidate();
  bool isValid() const;

  std::shared_ptr<NSDate> fireDate() const;
  // Moves the next firing (a past date fires on the next turn of the loop).
  void setFireDate(const std::shared_ptr<NSDate>& date);
  NSTimeInterval timeInterval() const { return repeats_ ? interval_ : 0.0; }
  bool repeats() const { return repeats_; }
  id target() const;
  id userInfo() const;

  // Run loop side.
  bool adoptRunLoop(const std::shared_ptr<NSRunLoop>& loop);
  bool prepare(std::int64_t now, int* timeoutMs) override;
  bool check(std::int64_t now) override;
  void dispatch() override;
  void runLoopEnded() override { invalidate(); }

 private:
  void fireFromRunLoop(std::int64_t now);
  std::shared_ptr<NSRunLoop> runLoop() const;

  const NSTimeInterval interval_;
  const bool repeats_;
  std::atomic<std::int64_t> fireTime_;  // monotonic microseconds
  mutable std::mutex lock_;
  bool valid_ = true;
  Action action_;
  id target_;
  id userInfo_;
  std::weak_ptr<NSRunLoop> runLoop_;
};
