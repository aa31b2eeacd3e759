#include <algorithm>
#include <vector>

#include "ads/foundation/ORVWeakTimerTarget.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSNotification.h"

void ORVSlot::scheduleReloadTimer(double seconds) {
  deactivateReloadTimer();
  if (!reloadable_) return;
  if (auto owner = slotDelegate(); owner && owner->createdOnMediationRequest()) return;
  // While an ad covers the screen the refresh is paused, whoever asks for
  // it: the interval is kept for when the last screen goes.
  if (seconds > 0 && !isFullScreenAdUp()) {
    // A weak target: a pending refresh must not keep a released slot alive.
    reloadTimer_ = orv_scheduledTimerWithTimeInterval(seconds, shared_from_this(),
                                                      orv_selector(&ORVSlot::reloadCurrentRequest), nullptr, false);
  }
  reloadInterval_ = seconds > 0 ? seconds : 0;
}

void ORVSlot::scheduleAdReloadTimer() { scheduleReloadTimer(reloadInterval_); }

void ORVSlot::deactivateReloadTimer() {
  if (reloadTimer_) reloadTimer_->invalidate();
  reloadTimer_ = nullptr;
}

void ORVSlot::reloadCurrentRequest() {
  if (!reloadable_) return;
  auto owner = slotDelegate();
  if (!owner) return;
  const bool ownerAgrees = owner->slotShouldReloadCurrentRequest(this);
  // The timer starts when an ad's response arrives, so on a slow device it
  // can fire while that ad still renders: its ad view is hidden until the
  // page has loaded, so a banner refuses, and the slot would refuse a load
  // during its own. No later tick would come and the banner would never
  // refresh again; the tick comes again after the interval instead.
  if (state_ != ORVSlotStateInvalidated && isMakingRequest()) {
    scheduleAdReloadTimer();
    return;
  }
  if (ownerAgrees) loadRequestAutoRefresh(request_, true);
}

void ORVSlot::appWillBecomeInactive(const NSNotificationPtr&) {
  deactivateReloadTimer();
  if (activeViewMonitor_) activeViewMonitor_->sample();
}

void ORVSlot::appDidBecomeActive(const NSNotificationPtr&) {
  scheduleAdReloadTimer();
  if (activeViewMonitor_) activeViewMonitor_->sample();
}

// Screens come and go one over the other (a browser opened from an expanded
// ad): the refresh waits for the last of them, not for the first to close.
// A screen is known by its sender; a mediated network's modal screen is
// announced without one.
void ORVSlot::adWillPresentFullScreen(const NSNotificationPtr& notification) {
  deactivateReloadTimer();
  std::erase_if(fullScreenAdsUp_, [](const std::weak_ptr<NSObject>& up) { return up.expired(); });
  if (const id& screen = notification ? notification->object() : nullptr) {
    fullScreenAdsUp_.push_back(screen);
  } else {
    mediatedFullScreenAdUp_ = true;
  }
}

void ORVSlot::adDidRelinquishFullScreen(const NSNotificationPtr& notification) {
  if (const id& screen = notification ? notification->object() : nullptr) {
    auto shown = std::find_if(fullScreenAdsUp_.begin(), fullScreenAdsUp_.end(),
                              [&](const std::weak_ptr<NSObject>& up) { return up.lock() == screen; });
    if (shown != fullScreenAdsUp_.end()) fullScreenAdsUp_.erase(shown);
  } else {
    mediatedFullScreenAdUp_ = false;
  }
  if (isFullScreenAdUp()) return;
  scheduleAdReloadTimer();
  renderHeldAnswer();
}

bool ORVSlot::isFullScreenAdUp() const {
  // A screen that went without saying so covers nothing any more.
  return mediatedFullScreenAdUp_ || std::any_of(fullScreenAdsUp_.begin(), fullScreenAdsUp_.end(),
                                                [](const std::weak_ptr<NSObject>& up) { return !up.expired(); });
}
