#pragma once
// The application's renderer of raw HTML banner ads. Both operations are
// optional and a receiver says through respondsToSelector which ones it
// implements: one without the should-use question takes every raw HTML ad.
// Main thread.

#include <memory>
#include <string>

#include "http/RQSelector.h"
#include "platform/foundation/NSURL.h"

class OPMBannerView;
class OPMRawHTMLAd;

class OPMRawHTMLBannerViewDelegate : public RQOptionalOperations {
 public:
  static constexpr const char* kShouldUseCustomRendering = "bannerView:shouldUseCustomRenderingForAdHTML:baseURL:";
  static constexpr const char* kRenderRawHTMLAd = "bannerView:renderRawHTMLAd:";

  virtual bool bannerViewShouldUseCustomRenderingForAdHTMLBaseURL(const std::shared_ptr<OPMBannerView>& banner,
                                                                  const std::string& adHTML,
                                                                  const NSURLPtr& baseURL) {
    return true;
  }
  virtual void bannerViewRenderRawHTMLAd(const std::shared_ptr<OPMBannerView>& banner,
                                         const std::shared_ptr<OPMRawHTMLAd>& rawAd) {}
};
