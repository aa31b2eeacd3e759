#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/mediation/ORVMConfig.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "ads/slot/ORVAdTypeMediation.h"
#include "ads/slot/ORVSlot.h"
#include "ads/slot/ORVSlotCollaborators.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSFormat.h"

// One ad from its fetch to the slot's web view, the mediation layer or the
// owner's own rendering.

namespace {

bool isZero(CGSize size) { return size.width == 0 && size.height == 0; }

constexpr const char* kNativeAnswerMessage = "The server answered with a native ad, which this ad slot cannot show.";

}  // namespace

void ORVSlot::loadAdHeaders(const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<NSDictionary>& headers) {
  ORVSlotCollaborators::cancelFetcher(adFetcher_);
  heldAnswer_ = nullptr;
  resetRequestState();
  loadingAd_ = ad;
  willFetchAdContent();
  if (ad->hasAdNetworkJavaScript()) {
    loadAdNetworkJavaScriptRequest(ad);
    return;
  }
  if (!adTypeIsInterstitial()) {
    if (auto banner = std::dynamic_pointer_cast<ORVAdBanner>(ad)) {
      newAdSize_ = banner->size().size;
      reloadInterval_ = banner->refreshInterval();
    }
  }
  adFetcher_ = ORVAdFetcher::init();
  // Failures arrive through the delegate, so the answer says nothing more.
  adFetcher_->fetchRemainingContentForAdHeadersDelegateRequestError(ad, headers, self<ORVSlot>(), request_, nullptr);
}

void ORVSlot::resetRequestState() {
  finishActiveViewReporting();
  disableSwipeToViewController();
  if (swipeableStoreProductViewController_ && ad_ && ad_->swipeToViewControllerConfigurations()) {
    if (auto productID = ad_->swipeToViewControllerConfigurations()->swipeableInAppStoreProductID()) {
      ORVApplication::sharedApplication()->finishedUsingStoreProductViewController(swipeableStoreProductViewController_,
                                                                                  productID->description());
    }
  }
  if (ad_ && ad_->isMRAIDEnabled()) didUnloadMRAIDAd();
  ad_ = nullptr;
  swipeableStoreProductViewController_ = nullptr;
  resetState();
}

void ORVSlot::adFetcherDidFetchAd(ORVAdFetcher*, const std::shared_ptr<ORVAd>& ad) {
  didFetchAdContent();
  // The screen an ad covers may show the banner's own page, expanded: what
  // arrives meanwhile waits for the last screen to go rather than replace
  // what the person is looking at.
  if (!adTypeIsInterstitial() && isFullScreenAdUp()) {
    heldAnswer_ = ad;
    return;
  }
  dispatchFetchedAd(ad);
}

void ORVSlot::renderHeldAnswer() {
  if (!heldAnswer_) return;
  const auto ad = std::move(heldAnswer_);
  heldAnswer_ = nullptr;
  dispatchFetchedAd(ad);
}

void ORVSlot::dispatchFetchedAd(const std::shared_ptr<ORVAd>& ad) {
  switch (ad->responseType()) {
    case ORVAdResponseTypeNone:
      adFetcherDidFailToFetchAdWithError(nullptr, nullptr);
      break;
    case ORVAdResponseTypeHTML:
      processAdResponse(ad);
      break;
    case ORVAdResponseTypeMediation:
      processMediationAdResponse(ad);
      break;
    case ORVAdResponseTypeNative:
      processNativeAdResponse(ad);
      break;
    case ORVAdResponseTypeCustomRendering:
      processCustomRenderingAdResponse(ad);
      break;
    default:
      break;
  }
}

void ORVSlot::adFetcherDidFailToFetchAdWithError(ORVAdFetcher*, const NSErrorPtr& error) {
  didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(error, true, false);
}

void ORVSlot::processAdResponse(const std::shared_ptr<ORVAd>& ad) {
  loadingAd_ = ad;
  if (ad->reloadInterval() > 0) reloadInterval_ = ad->reloadInterval();
  scheduleAdReloadTimer();
  if (const auto& sizeText = ad->customAdSizeString()) {
    newAdSize_ = adTypeIsInterstitial() ? CGSizeZero : ORVAdSizeFromString(*sizeText);
  }
  webView_->setScrollEnabled(ad->scrollEnabled());

  const std::string html =
      stringByTrimmingCharactersInSet(ad->adHTML().value_or(""), *NSCharacterSet::whitespaceAndNewlineCharacterSet());
  if (html.empty()) {
    didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        ORVRequestError::errorWithCode(kORVErrorNoFill, request_.get()), false, false);
    return;
  }
  useBannerWebViewDelegate();
  webView_->setAdDebugDialog(ad->debugDialog());
  willLoadAdHTMLInWebView();
  webViewShowsMRAIDAd_ = false;
  webView_->loadHTMLString(html, ad->adBaseURL());
  // Handed over while the page loads; a hidden web view shows itself when
  // the page has finished.
  setViewForAdUsingView(webView_);
}

void ORVSlot::setViewForAdUsingView(const std::shared_ptr<UIView>& view) {
  const auto owner = slotDelegate();
  if (owner) owner->slotDidReceiveAdView(this, view);
  if (isZero(newAdSize_)) return;
  const ORVAdSize size = ORVAdSizeFromCGSize(newAdSize_);
  const auto validSizes = owner ? owner->validAdSizes() : std::nullopt;
  if (validSizes && validateAdResponseWithAdSizeAndValidAdSizes(size, *validSizes)) {
    const CGSize current = adType_ ? ORVAdSizeToCGSize(adType_->adSize()) : CGSizeZero;
    if (!CGSizeEqualToSize(current, newAdSize_)) owner->slotWillResizeToAdSize(this, size);
    owner->setAdSizeAndReload(size, false);
    if (view == webView_) {
      if (auto bounds = owner->bounds()) webView_->setFrame(*bounds);
    }
  }
  newAdSize_ = CGSizeZero;
}

bool ORVSlot::validateAdResponseWithAdSizeAndValidAdSizes(ORVAdSize size, const std::vector<ORVAdSize>& validSizes) {
  for (const ORVAdSize& valid : validSizes) {
    if (ORVAdSizesEqual(valid, size)) return true;
  }
  return false;
}

void ORVSlot::processCustomRenderingAdResponse(const std::shared_ptr<ORVAd>& ad) {
  const auto owner = slotDelegate();
  if (owner && owner->slotShouldUseCustomRenderingForAd(this, ad)) {
    // The owner renders, and reports the valid ad itself. Its impressions
    // and clicks are pinged from this ad's URLs, so it is the ad on display
    // (an owner may have made it so already while it was handed over).
    finishedLoadingAdResponse(ad);
    reloadable_ = false;
    deactivateReloadTimer();
    return;
  }
  ad->setResponseType(ORVAdResponseTypeHTML);
  processAdResponse(ad);
}

void ORVSlot::processNativeAdResponse(const std::shared_ptr<ORVAd>& ad) {
  // Native ads reach their loader through the creative's app events: a
  // native answer is nothing a slot can show. The load fails, and the
  // refresh the server asked for goes on.
  if (ad->reloadInterval() > 0) reloadInterval_ = ad->reloadInterval();
  didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      ORVRequestError::errorWithCode(kORVErrorServerError, std::string(kNativeAnswerMessage)), true, false);
}

void ORVSlot::processMediationAdResponse(const std::shared_ptr<ORVAd>& ad) {
  willProcessMediationResponse();
  const auto configDictionary = ORVMacros::readJsonIntoDictionary(ad->adHTML().value_or(""));
  NSErrorPtr error;
  const auto config = ORVMConfig::initWithAppKeyConfigDictError(adUnitID_.value_or(""), configDictionary, &error);
  if (error || !config) {
    didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        error ? error : ORVRequestError::errorWithCode(kORVErrorMediationDataError), false, false);
    return;
  }
  finishedLoadingAdResponse(ad);

  std::shared_ptr<ORVAdType> requestedType = adType_;
  if (!adTypeIsInterstitial() && !isZero(newAdSize_)) {
    requestedType = ORVAdType::bannerAdTypeForSize(ORVAdSizeFromCGSize(newAdSize_));
  }
  const auto mediatedType = ORVMAdTypeFromAdType(requestedType);
  if (!config->adType() || !config->adType()->isValid()) {
    ORVMacros::pubLog(stringWithFormat("Warning: mediated ad type is unknown or invalid. Resetting type to %@.",
                                       requestedType));
    config->setAdType(mediatedType);
  }
  if (adMediationGlue_) adMediationGlue_->requestAdWithTypeMediationConfig(mediatedType, config);
  if (!adTypeIsInterstitial()) scheduleReloadTimer(config->refreshInterval());
}

void ORVSlot::loadAdNetworkJavaScriptRequest(const std::shared_ptr<ORVAd>& ad) {
  if (ad->adHTML().value_or("").empty()) {
    didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        ORVRequestError::errorWithCode(kORVErrorNetworkError, std::string("Empty ad HTML.")), true, true);
    return;
  }
  const bool autoClickProtected = ORVSlotCollaborators::isAutoClickProtected(webViewDelegate_);
  webViewDelegate_ =
      ORVSlotCollaborators::attachAdNetworkJavaScriptWebViewDelegate(self<ORVSlot>(), *webView_, ad->adNetworkPassbackURL());
  if (autoClickProtected) ORVSlotCollaborators::setAutoClickProtected(webViewDelegate_);
  webViewShowsMRAIDAd_ = false;
  webView_->loadHTMLString(*ad->adHTML(), ad->adBaseURL());
}

void ORVSlot::useBannerWebViewDelegate() {
  // A script ad's delegate watches its first page only; later HTML ads need
  // the banner delegate's finished-load road again.
  if (!ORVSlotCollaborators::watchesForPassback(webViewDelegate_)) return;
  const bool autoClickProtected = ORVSlotCollaborators::isAutoClickProtected(webViewDelegate_);
  webViewDelegate_ = ORVSlotCollaborators::attachBannerWebViewDelegate(self<ORVSlot>(), *webView_);
  // Once the page asked for it, auto-click protection stays on for the slot.
  if (autoClickProtected) ORVSlotCollaborators::setAutoClickProtected(webViewDelegate_);
}
