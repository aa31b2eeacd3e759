#pragma once
// A raw HTML ad the application renders itself: the ad's HTML and the base
// URL to render it against. Through it the application reports the ad's
// impression, its clicks and the end of its rendering to the banner view or
// interstitial that handed it over; once that object is gone the reports go
// nowhere. Main thread.

#include <memory>
#include <string>

#include "ads/slot/OPMRawHTMLAdDelegate.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSURL.h"

class OPMRawHTMLAd : public NSObject {
 public:
  static std::shared_ptr<OPMRawHTMLAd> initWithAdHTML(const std::string& adHTML, const NSURLPtr& adBaseURL);
  // A raw ad needs its HTML and base URL: there is no empty one.
  static std::shared_ptr<OPMRawHTMLAd> init() { return nullptr; }
  NS_DECLARE_CLASS(OPMRawHTMLAd)

  const std::string& adHTML() const { return adHTML_; }
  const NSURLPtr& adBaseURL() const { return adBaseURL_; }
  std::shared_ptr<OPMRawHTMLAdDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<OPMRawHTMLAdDelegate>& delegate) { delegate_ = delegate; }

  void recordClick();
  // Reaches the delegate as recordCustomAdImpression.
  void recordImpression();
  void finishedRenderingAdView(const UIViewPtr& view);

 private:
  OPMRawHTMLAd(std::string adHTML, NSURLPtr adBaseURL)
      : adHTML_(std::move(adHTML)), adBaseURL_(std::move(adBaseURL)) {}

  std::string adHTML_;
  NSURLPtr adBaseURL_;
  std::weak_ptr<OPMRawHTMLAdDelegate> delegate_;
};
