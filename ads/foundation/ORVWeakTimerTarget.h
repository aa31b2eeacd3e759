#pragma once
// Timers that do not keep their target alive: the timer owns a trampoline
// that holds the target weakly and calls it only while it exists.

#include <functional>
#include <memory>

#include "platform/foundation/NSTimer.h"

class ORVWeakTimerTarget : public NSObject {
 public:
  using Selector = std::function<void(NSObject&)>;
  ORVWeakTimerTarget(const std::shared_ptr<NSObject>& target, Selector selector)
      : weakTarget_(target), selector_(std::move(selector)) {}
  NS_DECLARE_CLASS(ORVWeakTimerTarget)

  // Calls the operation on the target while it exists; nothing otherwise.
  void run();

  std::shared_ptr<NSObject> weakTarget() const { return weakTarget_.lock(); }
  void setWeakTarget(const std::shared_ptr<NSObject>& target) { weakTarget_ = target; }
  void setSelector(Selector selector) { selector_ = std::move(selector); }

 private:
  std::weak_ptr<NSObject> weakTarget_;
  Selector selector_;
};

// Not scheduled: the caller adds it to a run loop.
std::shared_ptr<NSTimer> orv_timerWithTimeInterval(NSTimeInterval interval, const std::shared_ptr<NSObject>& target,
                                                   ORVWeakTimerTarget::Selector selector, id userInfo, bool repeats);
// Scheduled on the current thread's run loop in the default mode.
std::shared_ptr<NSTimer> orv_scheduledTimerWithTimeInterval(NSTimeInterval interval,
                                                            const std::shared_ptr<NSObject>& target,
                                                            ORVWeakTimerTarget::Selector selector, id userInfo,
                                                            bool repeats);

// The member function form: `(target.*method)()`.
template <class T>
ORVWeakTimerTarget::Selector orv_selector(void (T::*method)()) {
  return [method](NSObject& target) {
    if (auto* typed = dynamic_cast<T*>(&target)) (typed->*method)();
  };
}
