#include "tests/support/RunLoopTestHelpers.h"

#include <algorithm>

#include "platform/foundation/NSDate.h"

namespace {
constexpr double kSlice = 0.01;
}

bool runMainLoopUntil(const std::function<bool()>& condition, double timeoutSeconds, const NSRunLoopMode& mode) {
  auto loop = NSRunLoop::mainRunLoop();
  NSTimeInterval deadline = NSDate::timeIntervalSinceReferenceDateNow() + timeoutSeconds;
  while (!condition()) {
    NSTimeInterval now = NSDate::timeIntervalSinceReferenceDateNow();
    if (now >= deadline) return condition();
    loop->runMode(mode, std::make_shared<NSDate>(std::min(deadline, now + kSlice)));
  }
  return true;
}

void runMainLoopFor(double seconds, const NSRunLoopMode& mode) {
  auto loop = NSRunLoop::mainRunLoop();
  NSTimeInterval deadline = NSDate::timeIntervalSinceReferenceDateNow() + seconds;
  while (NSDate::timeIntervalSinceReferenceDateNow() < deadline) {
    loop->runMode(mode, std::make_shared<NSDate>(deadline));
  }
}
