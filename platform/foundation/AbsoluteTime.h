#pragma once
// A monotonic tick counter for measuring intervals. Ticks convert to
// nanoseconds through the timebase: nanoseconds = ticks * numer / denom.

#include <cstdint>

struct AbsoluteTimebaseInfo {
  std::uint32_t numer;
  std::uint32_t denom;
};

// Ticks since an arbitrary fixed point; never goes backwards.
std::uint64_t absoluteTime();
AbsoluteTimebaseInfo absoluteTimebaseInfo();
std::uint64_t absoluteTimeToNanoseconds(std::uint64_t ticks);
