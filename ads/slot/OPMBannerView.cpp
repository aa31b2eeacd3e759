/*
 * Connects the slot's events to the application's delegates, and the application's reports back to
 * the slot. The delegates are held weakly, so each use locks one first and does nothing, or
 * declines the ad, when it is gone. An ad the application takes goes out through
 * OPMCustomRendering with this banner as its delegate, and its clicks, impression and finished
 * rendering come back through the last three methods.
 */
#include "ads/slot/OPMBannerView.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/slot/OPMCustomRendering.h"
#include "platform/foundation/NSFormat.h"

namespace {
// A delegate's description for a log line, also when it is not a platform
// object.
std::string describe(const RQOptionalOperations* delegate) {
  if (auto* object = dynamic_cast<const NSObject*>(delegate)) return object->description();
  return stringWithFormat("<%p>", static_cast<const void*>(delegate));
}
}  // namespace

void OPMBannerView::setValidAdSizesWithSizes(std::initializer_list<const ORVAdSize*> sizes) {
  std::vector<ORVAdSize> valid;
  for (const ORVAdSize* size : sizes) {
    // A null ends the list rather than being skipped: sizes a, null, b leave only a.
    if (!size) break;
    valid.push_back(*size);
  }
  validAdSizes_ = std::move(valid);
}

bool OPMBannerView::enableManualImpressions() const { return slot()->manualImpressionsEnabled(); }

void OPMBannerView::setEnableManualImpressions(bool enabled) { slot()->setManualImpressionsEnabled(enabled); }

void OPMBannerView::recordImpression() { slot()->pingManualTrackingURLs(); }

void OPMBannerView::slotWillResizeToAdSize(ORVSlot*, ORVAdSize size) {
  // Called without asking whether the delegate implements it, unlike the app event below.
  if (auto delegate = adSizeDelegate()) delegate->adViewWillChangeAdSizeTo(self<OPMBannerView>(), size);
}

void OPMBannerView::slotDidReceiveAppEventWithInfo(ORVSlot*, const std::string& name,
                                                   const std::optional<std::string>& info) {
  auto delegate = appEventDelegate();
  if (delegate && delegate->respondsToSelector(ORVAppEventDelegate::kAdViewDidReceiveAppEvent)) {
    delegate->adViewDidReceiveAppEventWithInfo(self<OPMBannerView>(), name, info);
  }
}

bool OPMBannerView::slotShouldUseCustomRenderingForAd(ORVSlot*, const std::shared_ptr<ORVAd>& ad) {
  auto delegate = rawHTMLBannerViewDelegate();
  // With no delegate or no ad the answer is no, and the slot is left untouched.
  if (!delegate || !ad) return false;
  auto self = this->self<OPMBannerView>();
  // Both lambdas capture by reference, which holds because offerRawAd calls them before it returns
  // and does not keep them.
  return OPMCustomRendering::offerRawAd(
      *slot(), ad, std::static_pointer_cast<OPMRawHTMLAdDelegate>(self),
      [&](const std::string& html, const NSURLPtr& baseURL) {
        // A delegate without this method counts as a yes; only an implemented method can decline
        // the ad.
        return !delegate->respondsToSelector(OPMRawHTMLBannerViewDelegate::kShouldUseCustomRendering) ||
               delegate->bannerViewShouldUseCustomRenderingForAdHTMLBaseURL(self, html, baseURL);
      },
      [&](const std::shared_ptr<OPMRawHTMLAd>& rawAd) {
        if (delegate->respondsToSelector(OPMRawHTMLBannerViewDelegate::kRenderRawHTMLAd)) {
          delegate->bannerViewRenderRawHTMLAd(self, rawAd);
          return;
        }
        ORVMacros::pubLog(stringWithFormat(
            "Ignoring delegate callback. Delegate does not conform to %@.\nBanner view: %@\nDelegate: %@",
            OPMRawHTMLAdDelegate::kProtocolName, self, describe(delegate.get())));
      });
}

void OPMBannerView::recordClick() { slot()->pingClickURLs(); }

// Goes further than recordImpression, which only pings the manual URLs: this also tells the slot
// that an impression was made, and does so first.
void OPMBannerView::recordCustomAdImpression() { OPMCustomRendering::recordCustomAdImpression(*slot()); }

void OPMBannerView::finishedRenderingAdView(const UIViewPtr&) { slot()->didReceiveValidAd(); }
