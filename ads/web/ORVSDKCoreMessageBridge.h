#pragma once
// The message bridge of SDK-core pages: every "omsg" message is consumed and
// posted to the bridge's notification center (object: the web view) after
// the navigation callback has returned; other requests load; a finished
// load marks an ad web view's load event. Main thread only.

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/web/UIWebViewDelegate.h"

class ORVSDKCoreMessageBridge : public NSObject, public UIWebViewDelegate {
 public:
  NS_DECLARE_CLASS(ORVSDKCoreMessageBridge)
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
};
