#include "ads/foundation/ORVWeakTimerTarget.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSNotification.h"

void ORVSlot::scheduleReloadTimer(double seconds) {
  deactivateReloadTimer();
  if (!reloadable_) return;
  if (auto owner = slotDelegate(); owner && owner->createdOnMediationRequest()) return;
  if (seconds > 0) {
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

void ORVSlot::adWillPresentFullScreen(const NSNotificationPtr&) { deactivateReloadTimer(); }

void ORVSlot::adDidRelinquishFullScreen(const NSNotificationPtr&) { scheduleAdReloadTimer(); }
