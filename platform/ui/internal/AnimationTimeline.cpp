/*
 * Derives elapsed seconds from an anchor position, its time and a signed rate.
 */
#include "platform/ui/internal/AnimationTimeline.h"

#include <algorithm>

double AnimationTimeline::elapsed(Clock::time_point now) const {
  if (rate_ == 0) return anchorSeconds_;
  double passed = std::chrono::duration<double>(now - anchorTime_).count();
  return std::max(0.0, anchorSeconds_ + rate_ * passed);
}

void AnimationTimeline::holdAt(double seconds) {
  anchorSeconds_ = std::max(0.0, seconds);
  rate_ = 0;
}

void AnimationTimeline::runFrom(Clock::time_point now, int rate) {
  // Must come first: elapsed still needs the old anchor time and rate.
  anchorSeconds_ = elapsed(now);
  anchorTime_ = now;
  rate_ = rate;
}
