#pragma once
// The slot web view's delegate for another ad network's script tag. Such a
// tag may paint nothing, or give up by navigating to the passback URL. A
// passback navigation fails the request as a no-fill; otherwise, after the
// page's first load, a render check runs every 0.2 s until the page shows
// something besides its background, and only then does the ad count as
// loaded. A page that stays blank for more than 100 checks (about 20 s)
// fails through the load-failure road.
//
// Main thread only.

#include <cstdint>
#include <memory>

#include "ads/web/ORVBannerWebViewDelegate.h"
#include "ads/web/ORVWebViewRenderedChecker.h"
#include "platform/foundation/NSTimer.h"

class ORVAdNetworkJavasSciptWebViewDelegate : public ORVBannerWebViewDelegate,
                                               public ORVWebViewRenderedCheckerDelegate {
 public:
  static std::shared_ptr<ORVAdNetworkJavasSciptWebViewDelegate> initWithSlotPassbackURL(
      const std::shared_ptr<ORVSlotProtocol>& slot, const NSURLPtr& passbackURL);
  ORVAdNetworkJavasSciptWebViewDelegate(const std::shared_ptr<ORVSlotProtocol>& slot, NSURLPtr passbackURL);
  // A check still running would fire for ever with nobody to tell.
  ~ORVAdNetworkJavasSciptWebViewDelegate() override;
  NS_DECLARE_CLASS(ORVAdNetworkJavasSciptWebViewDelegate)

  // The "passback" scheme in any letter case, or the passback URL's host
  // (any case) with an equivalent path; query and fragment do not count.
  bool isPassbackRequest(const std::shared_ptr<NSURLRequest>& request) const;

  void startRenderingTimerForWebView(const std::shared_ptr<UIWebView>& webView);
  // Nothing when no check runs.
  void stopRenderingTimer();

  // Passbacks fail the request (reloading the timer, cancelling what is
  // pending) and are refused; the rest is the banner's policy.
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  // The first load starts the render check; the ad is shown by the check.
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;

  void webViewDidRenderContent(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFailToRenderContent(const std::shared_ptr<UIWebView>& webView) override;

  // Failed checks after which the page is given up.
  static constexpr std::uint64_t kMaximumFailedRenderChecks = 100;

  std::uint64_t checkRenderingCount() const { return checkRenderingCount_; }
  std::shared_ptr<NSTimer> checkRenderingTimer() const { return checkRenderingTimer_.lock(); }
  const std::shared_ptr<ORVWebViewRenderedChecker>& webViewRenderedChecker() const { return webViewRenderedChecker_; }
  bool renderingCheckHasStarted() const { return renderingCheckHasStarted_; }
  void setRenderingCheckHasStarted(bool started) { renderingCheckHasStarted_ = started; }
  bool wasPassbackReceived() const { return wasPassbackReceived_; }
  void setWasPassbackReceived(bool received) { wasPassbackReceived_ = received; }
  const NSURLPtr& passbackURL() const { return passbackURL_; }
  void setPassbackURL(NSURLPtr url) { passbackURL_ = std::move(url); }

 private:
  std::uint64_t checkRenderingCount_ = 0;
  std::weak_ptr<NSTimer> checkRenderingTimer_;
  std::shared_ptr<ORVWebViewRenderedChecker> webViewRenderedChecker_;
  bool renderingCheckHasStarted_ = false;
  bool wasPassbackReceived_ = false;
  NSURLPtr passbackURL_;
};
