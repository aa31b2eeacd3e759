#include "tests/support/RunLoopTestHelpers.h"

#include <algorithm>
#include <chrono>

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
    // The time waited is counted on the steady clock: the wall clock can
    // jump (a virtual machine catching up), which would end a wait early.
    const auto began = std::chrono::steady_clock::now();
    const double slice = std::min(timeoutSeconds - counted, kSlice);
    loop->runMode(mode, std::make_shared<NSDate>(NSDate::timeIntervalSinceReferenceDateNow() + slice));
    counted += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() * shareOfACoreNow();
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
