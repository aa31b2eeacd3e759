// The request class's face of the shared bandwidth budget, and the taking
// of a request's read stream off its run loop while the budget is spent.

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"

namespace {
RQBandwidthThrottle& throttle() { return *RQHTTPRequest::sharedBandwidthThrottle(); }
}  // namespace

std::shared_ptr<RQBandwidthThrottle> RQHTTPRequest::sharedBandwidthThrottle() { return shared().bandwidthThrottle; }

bool RQHTTPRequest::isBandwidthThrottled() { return throttle().isBandwidthThrottled(); }
unsigned long RQHTTPRequest::maxBandwidthPerSecond() { return throttle().maxBandwidthPerSecond(); }
void RQHTTPRequest::setMaxBandwidthPerSecond(unsigned long bytes) { throttle().setMaxBandwidthPerSecond(bytes); }
unsigned long RQHTTPRequest::averageBandwidthUsedPerSecond() { return throttle().averageBandwidthUsedPerSecond(); }
void RQHTTPRequest::incrementBandwidthUsedInLastSecond(unsigned long bytes) {
  throttle().incrementBandwidthUsedInLastSecond(bytes);
}
unsigned long RQHTTPRequest::maxUploadReadLength() { return throttle().maxUploadReadLength(); }
void RQHTTPRequest::setShouldThrottleBandwidthForWWAN(bool on) { throttle().setShouldThrottleBandwidthForWWAN(on); }
void RQHTTPRequest::throttleBandwidthForWWANUsingLimit(unsigned long limit) {
  throttle().throttleBandwidthForWWANUsingLimit(limit);
}
bool RQHTTPRequest::isNetworkReachableViaWWAN() { return throttle().isNetworkReachableViaWWAN(); }

void RQHTTPRequest::performThrottling() {
  // A finished attempt's stream stays where the end of the response left it.
  if (!readStream_ || complete_) return;
  auto scheduled = throttle().shouldStreamBeScheduled();
  if (!scheduled) return;
  if (*scheduled) {
    scheduleReadStream();
  } else {
    unscheduleReadStream();
  }
}
