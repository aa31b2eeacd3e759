#include "tests/support/RunLoopTestHelpers.h"

#include <algorithm>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/PerformRequests.h"
#include "tests/support/CoreShare.h"

namespace {
constexpr double kSlice = 0.01;
}

bool runMainLoopUntil(const std::function<bool()>& condition, double timeoutSeconds, const NSRunLoopMode& mode) {
  auto loop = NSRunLoop::mainRunLoop();
  double counted = 0;
  while (!condition()) {
    if (counted >= timeoutSeconds) return condition();
    const NSTimeInterval began = NSDate::timeIntervalSinceReferenceDateNow();
    loop->runMode(mode, std::make_shared<NSDate>(began + std::min(timeoutSeconds - counted, kSlice)));
    counted += (NSDate::timeIntervalSinceReferenceDateNow() - began) * shareOfACoreNow();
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

bool runMainLoopThroughQueuedActions(double timeoutSeconds) {
  // The main loop runs its queued actions in the order they came.
  auto reached = std::make_shared<bool>(false);
  performOnMainThread([reached] { *reached = true; }, false);
  return runMainLoopUntil([&] { return *reached; }, timeoutSeconds);
}
