#pragma once
// The delegate of the in-app browser's web view: the bridge's policy and
// callbacks, plus the landing page's statistics on the ad that opened the
// browser (links and forms followed, by scheme; load start and end times)
// and a toolbar refresh after each load event.
//
// Main thread only.

#include <memory>

#include "ads/web/ORVAdScreenProtocols.h"
#include "ads/web/ORVWebViewDelegate.h"

class ORVBrowserWebViewDelegate : public ORVWebViewDelegate {
 public:
  static std::shared_ptr<ORVBrowserWebViewDelegate> init() { return std::make_shared<ORVBrowserWebViewDelegate>(); }
  NS_DECLARE_CLASS(ORVBrowserWebViewDelegate)

  // The in-app browser screen of a browser web view; nothing otherwise.
  std::shared_ptr<ORVBrowserScreenProtocol> browserControllerForWebView(const std::shared_ptr<UIWebView>& webView) const;

  // Counts links and forms to "http" ("plpnc") and "https" ("plpsnc").
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override;
};
