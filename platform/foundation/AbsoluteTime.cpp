/*
 * Reads the monotonic clock as one nanosecond count, so setting the wall clock does not disturb
 * measured intervals.
 */
#include "platform/foundation/AbsoluteTime.h"

#include <ctime>

std::uint64_t absoluteTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

// The ticks are nanoseconds already.
AbsoluteTimebaseInfo absoluteTimebaseInfo() { return {1, 1}; }

std::uint64_t absoluteTimeToNanoseconds(std::uint64_t ticks) {
  AbsoluteTimebaseInfo base = absoluteTimebaseInfo();
  // Multiplying first keeps the precision that dividing first would lose.
  return ticks * base.numer / base.denom;
}
