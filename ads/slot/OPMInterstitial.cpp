/*
 * Adds app events and application-side rendering to the interstitial. When the slot offers an ad,
 * the delegate's decision is stored in a flag, and that flag later decides whether presenting is
 * passed to the base class or refused with a log line. An ad that was handed over reports its
 * clicks, impression and finished rendering back to the slot through this object.
 */
#include "ads/slot/OPMInterstitial.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/slot/OPMCustomRendering.h"

void OPMInterstitial::presentFromRootViewController(const std::shared_ptr<UIViewController>& rootViewController) {
  if (isCustomAdRenderingEnabled()) {
    ORVMacros::pubLog(
        "Error: Custom ad rendering is enabled. Please present interstitial view from rootViewController manually.");
    return;
  }
  ORVInterstitial::presentFromRootViewController(rootViewController);
}

void OPMInterstitial::slotDidReceiveAppEventWithInfo(ORVSlot*, const std::string& name,
                                                     const std::optional<std::string>& info) {
  auto delegate = appEventDelegate();
  if (delegate && delegate->respondsToSelector(ORVAppEventDelegate::kInterstitialDidReceiveAppEvent)) {
    delegate->interstitialDidReceiveAppEventWithInfo(self<OPMInterstitial>(), name, info);
  }
}

bool OPMInterstitial::slotShouldUseCustomRenderingForAd(ORVSlot*, const std::shared_ptr<ORVAd>& ad) {
  // Stored for a no as well, so an ordinary ad after a custom one can be presented again. The flag
  // changes only after the hand-over has returned, so the delegate's render call still sees the
  // earlier value.
  customAdRenderingEnabled_ = decideCustomRendering(ad);
  return customAdRenderingEnabled_;
}

bool OPMInterstitial::decideCustomRendering(const std::shared_ptr<ORVAd>& ad) {
  auto delegate = rawHTMLInterstitialDelegate();
  if (!delegate || !ad) return false;
  auto self = this->self<OPMInterstitial>();
  return OPMCustomRendering::offerRawAd(
      *slot(), ad, std::static_pointer_cast<OPMRawHTMLAdDelegate>(self),
      [&](const std::string& html, const NSURLPtr& baseURL) {
        // Not implementing the question counts as a yes.
        return !delegate->respondsToSelector(OPMRawHTMLInterstitialViewDelegate::kShouldUseCustomRendering) ||
               delegate->interstitialShouldUseCustomRenderingForAdHTMLBaseURL(self, html, baseURL);
      },
      [&](const std::shared_ptr<OPMRawHTMLAd>& rawAd) {
        if (delegate->respondsToSelector(OPMRawHTMLInterstitialViewDelegate::kRenderRawHTMLAd)) {
          delegate->interstitialRenderRawHTMLAd(self, rawAd);
        }
      });
}

void OPMInterstitial::recordClick() { slot()->pingClickURLs(); }

void OPMInterstitial::recordCustomAdImpression() { OPMCustomRendering::recordCustomAdImpression(*slot()); }

// The view is not used; the call only tells the slot that the ad is valid.
void OPMInterstitial::finishedRenderingAdView(const UIViewPtr&) { slot()->didReceiveValidAd(); }
