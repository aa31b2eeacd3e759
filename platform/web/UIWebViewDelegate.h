#pragma once
// What a web view asks and tells its delegate. Every operation is optional:
// the defaults allow every navigation and ignore the load callbacks.

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLRequest.h"

class UIWebView;

enum UIWebViewNavigationType : int {
  UIWebViewNavigationTypeLinkClicked = 0,
  UIWebViewNavigationTypeFormSubmitted = 1,
  UIWebViewNavigationTypeBackForward = 2,
  UIWebViewNavigationTypeReload = 3,
  UIWebViewNavigationTypeFormResubmitted = 4,
  UIWebViewNavigationTypeOther = 5,
};

class UIWebViewDelegate {
 public:
  virtual ~UIWebViewDelegate() = default;
  // Asked before every navigation of the page or of one of its frames, the
  // document that loadHTMLString, loadData or loadRequest starts included.
  // Answering false refuses it: nothing is loaded and the page stays.
  virtual bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                 const std::shared_ptr<NSURLRequest>& request,
                                                 UIWebViewNavigationType navigationType) {
    return true;
  }
  // Each started load of the page ends in exactly one of the finished and
  // failed calls.
  virtual void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) {}
  virtual void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {}
  // The error's user information names the failing address under
  // NSURLErrorFailingURLErrorKey (a URL), and as text under both
  // NSURLErrorFailingURLStringErrorKey and NSURLErrorKey.
  virtual void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) {}
  // The process that ran the page ended (a crash, or the system reclaiming
  // its memory): the page shows nothing, runs no script and takes no touch
  // any more. A load in progress was reported failed first. The next load
  // works as usual.
  virtual void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) {}
};
