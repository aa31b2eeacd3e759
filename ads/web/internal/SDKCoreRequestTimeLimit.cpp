/*
 * Holds the two limits in separate process-wide atomics, so threads may read or set them without a
 * lock. Each starts at its default on first use, and a change reaches only later reads.
 */
#include "ads/web/internal/SDKCoreRequestTimeLimit.h"

#include <atomic>

namespace {

std::atomic<double>& requestLimit() {
  static std::atomic<double> seconds{kSDKCoreDefaultRequestTimeLimitSeconds};
  return seconds;
}

std::atomic<double>& pageLoadLimit() {
  static std::atomic<double> seconds{kSDKCoreDefaultPageLoadTimeLimitSeconds};
  return seconds;
}

}  // namespace

double SDKCoreRequestTimeLimitSeconds() { return requestLimit().load(); }

void setSDKCoreRequestTimeLimitSeconds(double seconds) { requestLimit().store(seconds); }

double SDKCorePageLoadTimeLimitSeconds() { return pageLoadLimit().load(); }

void setSDKCorePageLoadTimeLimitSeconds(double seconds) { pageLoadLimit().store(seconds); }
