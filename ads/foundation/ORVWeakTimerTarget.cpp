/*
 * Builds timers whose trampoline locks a weak reference on every fire, so a target that has been
 * released is skipped. The scheduled form only adds the run loop step to the plain one.
 */
#include "ads/foundation/ORVWeakTimerTarget.h"

void ORVWeakTimerTarget::run() {
  auto target = weakTarget_.lock();
  if (target && selector_) selector_(*target);
}

std::shared_ptr<NSTimer> orv_timerWithTimeInterval(NSTimeInterval interval, const std::shared_ptr<NSObject>& target,
                                                   ORVWeakTimerTarget::Selector selector, id userInfo, bool repeats) {
  auto trampoline = std::make_shared<ORVWeakTimerTarget>(target, std::move(selector));
  // The block holds the trampoline by raw pointer, so it relies on the timer keeping its target
  // argument, the same trampoline, alive for as long as it can fire.
  return NSTimer::timerWithTimeInterval(
      interval, trampoline, [trampoline = trampoline.get()](NSTimer*) { trampoline->run(); }, std::move(userInfo),
      repeats);
}

std::shared_ptr<NSTimer> orv_scheduledTimerWithTimeInterval(NSTimeInterval interval,
                                                            const std::shared_ptr<NSObject>& target,
                                                            ORVWeakTimerTarget::Selector selector, id userInfo,
                                                            bool repeats) {
  auto timer = orv_timerWithTimeInterval(interval, target, std::move(selector), std::move(userInfo), repeats);
  NSRunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
  return timer;
}
