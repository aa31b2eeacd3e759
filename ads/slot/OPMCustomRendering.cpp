#include "ads/slot/OPMCustomRendering.h"

namespace OPMCustomRendering {

NSURLPtr rawAdBaseURL(const ORVAd& ad) {
  if (!ad.adBaseURL()) return nullptr;
  const auto root = NSURL::URLWithString("/", ad.adBaseURL());
  return root ? root->absoluteURL() : nullptr;
}

bool offerRawAd(ORVSlot& slot, const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<OPMRawHTMLAdDelegate>& reporter,
                const std::function<bool(const std::string& html, const NSURLPtr& baseURL)>& shouldUse,
                const std::function<void(const std::shared_ptr<OPMRawHTMLAd>&)>& handOver) {
  const std::string html = ad->adHTML().value_or("");
  const NSURLPtr baseURL = rawAdBaseURL(*ad);
  if (!shouldUse(html, baseURL)) return false;
  auto rawAd = OPMRawHTMLAd::initWithAdHTML(html, baseURL);
  rawAd->setDelegate(reporter);
  // The renderer may report the impression or a click while it is handed
  // the ad: the pings go to this ad's URLs, so it is on display already.
  slot.finishedLoadingAdResponse(ad);
  slot.willStartAdRendering();
  handOver(rawAd);
  return true;
}

void recordCustomAdImpression(ORVSlot& slot) {
  slot.didMakeAdImpression();
  slot.pingManualTrackingURLs();
}

}  // namespace OPMCustomRendering
