#include "ads/web/internal/SDKCoreRequestTimeLimit.h"

#include <atomic>

namespace {

std::atomic<double>& limit() {
  static std::atomic<double> seconds{kSDKCoreDefaultRequestTimeLimitSeconds};
  return seconds;
}

}  // namespace

double SDKCoreRequestTimeLimitSeconds() { return limit().load(); }

void setSDKCoreRequestTimeLimitSeconds(double seconds) { limit().store(seconds); }
