#pragma once
// The ads client's clock counts milliseconds from its first reading in the
// process, so tests that place events in its past let it run a little first.

#include "ads/foundation/ORVTiming.h"
#include "tests/support/RunLoopTestHelpers.h"

inline void runUntilTheAdClockReads(unsigned long long milliseconds) {
  runMainLoopUntil([&] { return ORVAbsoluteTime::absoluteTimeInMilliseconds() >= milliseconds; });
}
