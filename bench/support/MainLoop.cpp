/*
 * Polls a condition while running the main run loop in slices of about 10 ms, timed by a steady
 * clock.
 */
#include "bench/support/MainLoop.h"

#include <chrono>

#include "platform/foundation/NSRunLoop.h"

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void runMainLoopUntil(const std::function<bool()>& condition, double seconds,
                      const std::function<void()>& observer) {
  auto loop = NSRunLoop::mainRunLoop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // A condition that already holds skips loop and observer; a timeout returns silently, so callers
  // must recheck.
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    loop->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(0.01));
    if (observer) observer();
  }
}
