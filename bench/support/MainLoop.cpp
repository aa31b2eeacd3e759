#include "bench/support/MainLoop.h"

#include <chrono>

#include "platform/foundation/NSRunLoop.h"

void runMainLoopUntil(const std::function<bool()>& condition, double seconds) {
  auto loop = NSRunLoop::mainRunLoop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition() && std::chrono::steady_clock::now() < deadline) {
    loop->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(0.01));
  }
}
