#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVTiming.h"
#include "ads/slot/ORVSlot.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNumber.h"

namespace {

std::shared_ptr<NSNumber> nowInMilliseconds() {
  return NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds());
}

// The owner is always told why a load failed.
std::shared_ptr<NSError> errorOrInternalError(const std::shared_ptr<NSError>& error) {
  return error ? error : ORVRequestError::errorWithCode(kORVErrorInternalError);
}

}  // namespace

void ORVSlot::setState(long state) {
  if (state == state_ || state_ == ORVSlotStateInvalidated) return;
  // Every load, a refresh or a retry as much as the first, has its MRAID
  // script served while it renders; the pass through idle on the way to the
  // fetch is part of the load, a cancel ends it.
  if (state == ORVSlotStateRequestingAdURL) {
    holdMRAIDInterception(true);
  } else if (state == ORVSlotStateSDKCoreFailed || state == ORVSlotStateValidAd || state == ORVSlotStateFailed) {
    holdMRAIDInterception(false);
  }
  state_ = state;
  if (state != ORVSlotStateRenderingAd) stopRenderTimeout();
}

void ORVSlot::holdMRAIDInterception(bool hold) {
  if (hold == holdsMRAIDInterception_) return;
  holdsMRAIDInterception_ = hold;
  if (hold) {
    ORVMRAIDInterceptor::enableCanInitWithRequest();
  } else {
    ORVMRAIDInterceptor::disableCanInitWithRequest();
  }
}

void ORVSlot::willRequestAdURL() {
  setState(ORVSlotStateRequestingAdURL);
  setApplicationStatistics(ORVApplication::sharedApplication()->nextRequestStatisticsDictionaryForSlot(isMediating()));
}

void ORVSlot::didFailToRetrieveSDKCoreWithError(const std::shared_ptr<NSError>& error) {
  setState(ORVSlotStateSDKCoreFailed);
  keepRefreshingAfterFailure();
  adFailedToReceiveContentWithError(errorOrInternalError(error));
}

void ORVSlot::keepRefreshingAfterFailure() {
  // A timer that runs since the failed ad's answer keeps its time.
  if (!reloadTimer_) scheduleAdReloadTimer();
}

void ORVSlot::didReceiveAdURL() { setState(ORVSlotStateReceivedAdURL); }

void ORVSlot::willFetchAdContent() {
  setState(ORVSlotStateFetchingAd);
  if (!loadingAd_) return;
  const auto& statistics = loadingAd_->statistics();
  auto now = nowInMilliseconds();
  id requestTime = applicationStatistics_ ? applicationStatistics_->objectForKey("currts") : nullptr;
  statistics->setObjectForKey(requestTime ? requestTime : now, "treq", false);
  statistics->setObjectForKey(now, "tfetch", false);
  if (adUnitID_) statistics->setObjectForKey(NSString::string(*adUnitID_), "slotid", false);
  if (id sequenceNumber = applicationStatistics_ ? applicationStatistics_->objectForKey("seq_num") : nullptr) {
    statistics->setObjectForKey(sequenceNumber, "seq_num", false);
  }
}

void ORVSlot::didFetchAdContent() {
  if (loadingAd_) loadingAd_->statistics()->setObjectForKey(nowInMilliseconds(), "tresponse", false);
  // The counters of activity since the last response start again.
  const auto& applicationStatistics = ORVApplication::sharedApplication()->statistics();
  for (const char* key : {"oar", "bas_on", "bas_off"}) {
    applicationStatistics->setObjectForKey(NSDecimalNumber::zero(), key, false);
  }
}

void ORVSlot::willProcessMediationResponse() {
  if (loadingAd_) loadingAd_->statistics()->setObjectForKey(NSNumber::numberWithBool(true), "ismediation", true);
  setState(ORVSlotStateFetchingAd);
}

void ORVSlot::didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
    const std::shared_ptr<NSError>& error, bool shouldReloadTimer, bool shouldCancelPendingActions) {
  setState(ORVSlotStateFailed);
  loadingAd_ = nullptr;
  // Statistics taken for this request go out again with a later one.
  ORVApplication::sharedApplication()->didNotSendAdStatistics(pendingAdStatistics_);
  if (shouldReloadTimer) scheduleAdReloadTimer();
  if (shouldCancelPendingActions) cancelPendingActions();
  // Whatever failed, and whether or not the failure asked for it, the
  // refreshes go on at their rate: a banner left without its timer would
  // never ask for an ad again.
  keepRefreshingAfterFailure();
  adFailedToReceiveContentWithError(errorOrInternalError(error));
}

void ORVSlot::didReceiveValidAd() {
  setState(ORVSlotStateValidAd);
  pendingAdStatistics_.clear();
}

void ORVSlot::willStartAdRendering() { setState(ORVSlotStateRenderingAd); }

void ORVSlot::willLoadAdHTMLInWebView() {
  willStartAdRendering();
  // Only a page can hang; an ad the owner renders itself takes as long as
  // the owner needs.
  startRenderTimeout();
}

void ORVSlot::didLoadAdHTMLInWebView() {
  finishedLoadingAdResponse(loadingAd_);
  if (webView_) webView_->setTouched(false);
  auto now = nowInMilliseconds();
  if (ad_) ad_->statistics()->setObjectForKey(now, "tload", true);
  timeLastLoaded_ = now->unsignedLongLongValue();
}

void ORVSlot::didMakeAdImpression() {
  ORVApplication::sharedApplication()->statistics()->incrementNumberForKey("pimp", false);
  pingImpressionURLs();
}

void ORVSlot::willLeaveAppDueToClick() {
  if (ad_) ad_->statistics()->setObjectForKey(NSNumber::numberWithBool(true), "pclb", false);
}

void ORVSlot::resetState() { setState(ORVSlotStateIdle); }

void ORVSlot::invalidateState() { setState(ORVSlotStateInvalidated); }

bool ORVSlot::isMakingRequest() const {
  switch (state_) {
    case ORVSlotStateIdle:
    case ORVSlotStateSDKCoreFailed:
    case ORVSlotStateValidAd:
    case ORVSlotStateFailed:
      return false;
    default:
      return true;
  }
}

bool ORVSlot::shouldMakeRequest(const std::shared_ptr<ORVRequest>&) const {
  if (state_ == ORVSlotStateInvalidated || isMakingRequest()) return false;
  if (!ORVApplication::sharedApplication()->isAppActive()) return false;
  return ORVDevice::osIsSupported();
}

void ORVSlot::finishedLoadingAdResponse(const std::shared_ptr<ORVAd>& ad) {
  ad_ = ad;
  loadingAd_ = nullptr;
}

bool ORVSlot::isMediating() const { return ad_ && ad_->responseType() == ORVAdResponseTypeMediation; }
