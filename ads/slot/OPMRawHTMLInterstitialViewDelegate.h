#pragma once
// The application's renderer of raw HTML interstitial ads. Both operations
// are optional and a receiver says through respondsToSelector which ones it
// implements: one without the should-use question takes every raw HTML ad.
// Main thread.

#include <memory>
#include <string>

#include "http/RQSelector.h"
#include "platform/foundation/NSURL.h"

class OPMInterstitial;
class OPMRawHTMLAd;

class OPMRawHTMLInterstitialViewDelegate : public RQOptionalOperations {
 public:
  static constexpr const char* kShouldUseCustomRendering = "interstitial:shouldUseCustomRenderingForAdHTML:baseURL:";
  static constexpr const char* kRenderRawHTMLAd = "interstitial:renderRawHTMLAd:";

  virtual bool interstitialShouldUseCustomRenderingForAdHTMLBaseURL(const std::shared_ptr<OPMInterstitial>& interstitial,
                                                                    const std::string& adHTML,
                                                                    const NSURLPtr& baseURL) {
    return true;
  }
  virtual void interstitialRenderRawHTMLAd(const std::shared_ptr<OPMInterstitial>& interstitial,
                                           const std::shared_ptr<OPMRawHTMLAd>& rawAd) {}
};
