#pragma once
// The delegate of an ad slot's own web view. A finished load in the
// rendering state becomes a shown ad (valid ad, impression, viewability,
// the owner's callback); a failed load before the ad is valid fails the
// request; and a navigation that is a real user click is counted by the
// slot and opened outside the application, never inside the ad.
//
// The slot is held weakly: once it has gone, nothing is a click and the
// callbacks do only what the bridge does. Main thread only.

#include <memory>

#include "ads/web/ORVSlotProtocol.h"
#include "ads/web/ORVWebViewDelegate.h"

class ORVBannerWebViewDelegate : public ORVWebViewDelegate {
 public:
  // The bridge's handlers, then app events, web-app and swipe messages.
  static std::shared_ptr<ORVBannerWebViewDelegate> initWithSlot(const std::shared_ptr<ORVSlotProtocol>& slot);
  explicit ORVBannerWebViewDelegate(const std::shared_ptr<ORVSlotProtocol>& slot);
  NS_DECLARE_CLASS(ORVBannerWebViewDelegate)

  // A navigation of the given type is a user's click: the slot is in a
  // state that shows or awaits an ad (not rendering, failed core or
  // invalidated), its ad's HTML finished loading at least 0.15 s ago, the
  // navigation is no back, forward or reload, and the web view has been
  // touched since that load.
  bool isClick(UIWebViewNavigationType navigationType) const;

  // A click is refused in every case; an allowed web click leaves the
  // application with the URL the slot counted.
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  // The error is not passed on: the request fails as a network error.
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override;
  // The slot's ad is gone with the page: the slot hears of it.
  void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) override;

  std::shared_ptr<ORVSlotProtocol> slot() const { return slot_.lock(); }

 private:
  void showLoadedAd(ORVSlotProtocol& slot, const std::shared_ptr<UIWebView>& webView);

  std::weak_ptr<ORVSlotProtocol> slot_;
};
