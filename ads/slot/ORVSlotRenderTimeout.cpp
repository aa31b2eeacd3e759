#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVWeakTimerTarget.h"
#include "ads/slot/ORVSlot.h"

void ORVSlot::startRenderTimeout() {
  stopRenderTimeout();
  // A weak target: a pending time-out must not keep a released slot alive.
  renderTimeoutTimer_ = orv_scheduledTimerWithTimeInterval(kRenderTimeoutSeconds, shared_from_this(),
                                                           orv_selector(&ORVSlot::renderTimedOut), nullptr, false);
}

void ORVSlot::stopRenderTimeout() {
  if (renderTimeoutTimer_) renderTimeoutTimer_->invalidate();
  renderTimeoutTimer_ = nullptr;
}

void ORVSlot::renderTimedOut() {
  renderTimeoutTimer_ = nullptr;
  if (state_ != ORVSlotStateRenderingAd) return;
  // As a page that failed to load: the owner hears of it once.
  didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      ORVRequestError::errorWithCode(kORVErrorNetworkError, requestForErrors()), false, false);
}
