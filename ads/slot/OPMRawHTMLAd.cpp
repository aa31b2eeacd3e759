/*
 * Builds the ad and forwards its three reports to the delegate, holding a strong reference for
 * each call so that the target cannot be destroyed halfway through.
 */
#include "ads/slot/OPMRawHTMLAd.h"

std::shared_ptr<OPMRawHTMLAd> OPMRawHTMLAd::initWithAdHTML(const std::string& adHTML, const NSURLPtr& adBaseURL) {
  // The constructor is private, so std::make_shared could not reach it.
  return std::shared_ptr<OPMRawHTMLAd>(new OPMRawHTMLAd(adHTML, adBaseURL));
}

void OPMRawHTMLAd::recordClick() {
  if (auto target = delegate()) target->recordClick();
}

void OPMRawHTMLAd::recordImpression() {
  if (auto target = delegate()) target->recordCustomAdImpression();
}

void OPMRawHTMLAd::finishedRenderingAdView(const UIViewPtr& view) {
  if (auto target = delegate()) target->finishedRenderingAdView(view);
}
