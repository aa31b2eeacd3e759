#pragma once
// What the OPM banner and interstitial share when the application may
// render an ad itself from its raw HTML.

#include <functional>
#include <memory>
#include <string>

#include "ads/slot/OPMRawHTMLAd.h"
#include "ads/slot/ORVAd.h"
#include "ads/slot/ORVSlot.h"

namespace OPMCustomRendering {
// The root of the ad base URL's origin ("/" resolved against it): the base
// the application renders the raw HTML against. Nothing without a base URL.
NSURLPtr rawAdBaseURL(const ORVAd& ad);

// Asks `shouldUse` (the renderer's answer, true when it does not ask) with
// the ad's HTML and base URL; on yes makes the raw ad reporting to
// `reporter`, makes the ad the slot's ad on display, moves the slot to
// rendering and gives `handOver` the raw ad.
// Answers whether the application renders the ad.
bool offerRawAd(ORVSlot& slot, const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<OPMRawHTMLAdDelegate>& reporter,
                const std::function<bool(const std::string& html, const NSURLPtr& baseURL)>& shouldUse,
                const std::function<void(const std::shared_ptr<OPMRawHTMLAd>&)>& handOver);

// The application showed the ad: an impression, then the manual pings.
void recordCustomAdImpression(ORVSlot& slot);
}  // namespace OPMCustomRendering
