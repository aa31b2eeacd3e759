/*
 * Sits between an ad slot and its mediation manager. Requests go down to the manager after a check
 * against the mediation config; results, full-screen events and adapter timing go up to the slot,
 * and targeting questions are answered from it. The slot is looked up anew for each call, and when
 * it is gone, what was meant for it is dropped and questions get empty answers. The manager
 * reaches the glue as its delegate, which is taken off before a cancel and set again by the next
 * accepted request.
 */
#include "ads/mediation/ORVMToORVGlue.h"

#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMTargetingSource.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNotificationCenter.h"

std::shared_ptr<ORVMToORVGlue> ORVMToORVGlue::init() {
  auto glue = std::make_shared<ORVMToORVGlue>();
  glue->mediationManager_ = ORVMAdManager::init();
  // The glue must already belong to a shared_ptr to be passed as delegate, so a constructor could
  // not do this.
  glue->mediationManager_->setDelegate(std::static_pointer_cast<ORVMDelegate>(glue));
  return glue;
}

ORVMToORVGlue::~ORVMToORVGlue() {
  if (!mediationManager_) return;
  // The delegate goes first, so cancelling cannot call back into a glue that is being destroyed.
  mediationManager_->setDelegate({});
  mediationManager_->cancelPendingActions();
}

void ORVMToORVGlue::requestAdWithTypeMediationConfig(const std::shared_ptr<ORVMAdType>& adType,
                                                     const std::shared_ptr<ORVMConfig>& config) {
  // Stored before the check, which reads it, and it stays stored when the check fails.
  mediationConfig_ = config;
  if (!hasConsistentMediationConfigForAdType(adType)) return;
  // A cancel before this request (the slot cancels before every reload) took
  // the glue off its manager; this request is the glue's again.
  mediationManager_->setDelegate(std::static_pointer_cast<ORVMDelegate>(self<ORVMToORVGlue>()));
  mediationManager_->mediateForAdTypeConfig(adType, config);
}

void ORVMToORVGlue::failSlot(long long code, const std::string& message) {
  if (auto slot = this->slot()) {
    // The flags ask for the reload timer but not for cancelling pending actions; failures from the
    // manager, in orvmDidFailToReceiveAdWithError, pass false for both.
    slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        ORVRequestError::errorWithCode(code, message), true, false);
  }
}

bool ORVMToORVGlue::hasConsistentMediationConfigForAdType(const std::shared_ptr<ORVMAdType>& adType) {
  // The null checks come first because the later ones use both types. What must agree is the kind,
  // interstitial or banner: a 320 x 50 request passes with a 300 x 250 config, as the two sizes
  // are not compared. The requested banner's own size must still be valid.
  auto configured = mediationConfig_ ? mediationConfig_->adType() : nullptr;
  if (!adType) {
    failSlot(kORVErrorInvalidRequest, stringWithFormat("Invalid requested ORVAdType: %@.", adType));
    return false;
  }
  if (!configured) {
    failSlot(kORVErrorMediationDataError, stringWithFormat("Invalid mediation configuration ORVAdType: %@.", configured));
    return false;
  }
  if (adType->isInterstitial() && !configured->isInterstitial()) {
    failSlot(kORVErrorMediationInvalidAdSize,
             stringWithFormat("Unable to request an interstitial when mediation configuration was for %@.",
                              configured->sizeDescription()));
    return false;
  }
  if (!adType->isInterstitial() && configured->isInterstitial()) {
    failSlot(kORVErrorMediationInvalidAdSize,
             stringWithFormat("Unable to request %@ when mediation configuration was for an interstitial.",
                              adType->sizeDescription()));
    return false;
  }
  if (adType->isInterstitial() || adType->sizeIsValid()) return true;
  failSlot(kORVErrorMediationInvalidAdSize,
           stringWithFormat("Unable to request ad with invalid size: %@.", adType->sizeDescription()));
  return false;
}

bool ORVMToORVGlue::changeAdTypeTo(const std::shared_ptr<ORVMAdType>& adType) {
  auto slot = this->slot();
  // A change needs a banner on both sides: the slot's current type and the wanted one.
  if (!slot || slot->adTypeIsInterstitial() || !adType || adType->isInterstitial()) return false;
  return mediationManager_->changeAdTypeTo(adType);
}

void ORVMToORVGlue::presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) {
  auto slot = this->slot();
  if (slot && slot->adTypeIsInterstitial()) mediationManager_->presentInterstitialFromRootViewController(controller);
}

void ORVMToORVGlue::cancel() {
  // Taken off first, so nothing the cancel sets off comes back through the glue to the slot.
  mediationManager_->setDelegate({});
  mediationManager_->cancel();
}

// --- results ---

std::shared_ptr<UIViewController> ORVMToORVGlue::viewControllerForPresentingModalView() {
  auto slot = this->slot();
  return slot ? slot->ownerRootViewController() : nullptr;
}

void ORVMToORVGlue::orvmDidReceiveAd(const std::shared_ptr<UIView>& view) {
  auto slot = this->slot();
  if (!slot) return;
  // The slot gets the view before it hears of success, so the view is there when it handles the
  // valid ad.
  slot->setViewForAdUsingView(view);
  slot->didReceiveValidAd();
  slot->adFinishedLoadingContent();
}

void ORVMToORVGlue::orvmDidReceiveInterstitial(const id& interstitial) {
  // Kept even when the slot is gone; unlike a banner's view, it is not handed to the slot here.
  mediatedInterstitial_ = interstitial;
  auto slot = this->slot();
  if (!slot) return;
  slot->didReceiveValidAd();
  slot->adFinishedLoadingContent();
}

void ORVMToORVGlue::orvmDidFailToReceiveAdWithError(const std::shared_ptr<NSError>& error) {
  if (auto slot = this->slot()) {
    slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(error, false, false);
  }
}

void ORVMToORVGlue::orvmBannerAdRefreshFailedWithError(const std::shared_ptr<NSError>& error) {
  auto slot = this->slot();
  if (!slot) return;
  // The slot hears of the automatic refresh before its failure, and the failure takes another call
  // than the one in orvmDidFailToReceiveAdWithError.
  slot->mediatedAdNetworkAutoRefreshed();
  slot->adFailedToReceiveContentWithError(error);
}

// --- full-screen events ---

void ORVMToORVGlue::orvmWillPresentFullScreenModal() {
  // Posted with or without a slot, and before the slot is told. The will-dismiss step posts
  // nothing.
  NSNotificationCenter::defaultCenter()->postNotificationName(kAdModalViewControllerWillPresentFullScreen);
  if (auto slot = this->slot()) slot->adWillPresentScreen();
}

void ORVMToORVGlue::orvmWillDismissFullScreenModal() {
  if (auto slot = this->slot()) slot->adWillDismissScreen();
}

void ORVMToORVGlue::orvmDidDismissFullScreenModal() {
  NSNotificationCenter::defaultCenter()->postNotificationName(kAdModalViewControllerDidDismissFullScreen);
  if (auto slot = this->slot()) slot->adDidDismissScreen();
}

void ORVMToORVGlue::orvmWillLeaveApplication() {
  auto slot = this->slot();
  if (!slot) return;
  slot->adWillLeaveApplication();
  slot->willLeaveAppDueToClick();
}

// --- targeting ---

std::shared_ptr<ORVMTargetingSource> ORVMToORVGlue::targeting() const {
  // A null slot, or one that does not implement ORVMTargetingSource, gives null; the answers below
  // then fall back to false, null or 0.
  return std::dynamic_pointer_cast<ORVMTargetingSource>(slot());
}

bool ORVMToORVGlue::orvmTestMode() {
  auto source = targeting();
  return source && source->requestIsATestDevice();
}

id ORVMToORVGlue::networkExtrasFor(const std::string& extrasClassName) {
  auto source = targeting();
  return source ? source->requestAdNetworkExtrasFor(extrasClassName) : nullptr;
}

long long ORVMToORVGlue::userGender() {
  auto source = targeting();
  return source ? source->requestGender() : 0;
}

std::shared_ptr<NSDate> ORVMToORVGlue::userBirthday() {
  auto source = targeting();
  return source ? source->requestBirthday() : nullptr;
}

std::shared_ptr<ORVLocation> ORVMToORVGlue::userLocation() {
  auto source = targeting();
  return source ? source->requestLocation() : nullptr;
}

std::shared_ptr<NSArray> ORVMToORVGlue::userKeywords() {
  auto source = targeting();
  return source ? source->requestKeywords() : nullptr;
}

std::shared_ptr<NSNumber> ORVMToORVGlue::childDirectedTreatment() {
  auto source = targeting();
  return source ? source->requestChildDirectedTreatment() : nullptr;
}

// --- adapter timing ---

std::shared_ptr<ORVSlotStatistics> ORVMToORVGlue::slotStats() const {
  // Null without a slot; the timing calls below then do nothing and the two parameters are absent.
  auto slot = this->slot();
  return slot ? slot->slotStats() : nullptr;
}

void ORVMToORVGlue::startTimingAdapter() {
  if (auto stats = slotStats()) stats->startTimingAdapter();
}

void ORVMToORVGlue::resetTimingAdapters() {
  if (auto stats = slotStats()) stats->resetTimingAdapters();
}

void ORVMToORVGlue::endTimingAdapterWithExitCode(long long exitCode) {
  if (auto stats = slotStats()) stats->endTimingAdapterWithExitCode(exitCode);
}

std::optional<std::string> ORVMToORVGlue::adapterDurationsParameter() {
  auto stats = slotStats();
  // An absent result can mean that there are no statistics to ask, or that they have no ended
  // network yet.
  return stats ? stats->adapterDurationsParameter() : std::nullopt;
}

std::optional<std::string> ORVMToORVGlue::adapterExitCodesParameter() {
  auto stats = slotStats();
  return stats ? stats->adapterExitCodesParameter() : std::nullopt;
}
