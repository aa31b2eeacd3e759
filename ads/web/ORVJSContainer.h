#pragma once
// A remote script page kept alive in a hidden web view, so that the client
// can call the page's functions. The page loads with a short time-out,
// counted from when the web engine asks for it; when that load fails, the
// HTML given as fallback loads in its place, under the page's address, and
// the page is asked for again later, at growing intervals. Script calls made
// before the page has loaded wait, in call order, and run once it has; a
// container without an address has its fallback for page.
//
// Any thread: the flags, the waiting calls and the reading of the delegate
// are guarded by the container's serial queue; every web-view access runs
// synchronously on the main thread, outside that queue.

#include <memory>
#include <string>
#include <vector>

#include "ads/web/ORVJSContainerDelegate.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURL.h"
#include "platform/web/UIWebView.h"

class ORVJSContainer : public NSObject, public UIWebViewDelegate {
 public:
  // With a hidden web view of zero size made for it.
  static std::shared_ptr<ORVJSContainer> initWithURLFallbackData(const NSURLPtr& remoteURL,
                                                                 const std::shared_ptr<NSData>& fallbackData);
  // Hides the web view, becomes its delegate and starts loading the page.
  static std::shared_ptr<ORVJSContainer> initWithURLFallbackDataWebView(const NSURLPtr& remoteURL,
                                                                        const std::shared_ptr<NSData>& fallbackData,
                                                                        const std::shared_ptr<UIWebView>& webView);
  ORVJSContainer();
  ~ORVJSContainer() override;
  NS_DECLARE_CLASS(ORVJSContainer)

  // Once a load has finished the script runs at once (true); before, it
  // waits for that load (false). Its result is not kept.
  bool invokeJavaScriptFromString(const std::string& script);
  // Runs the script now, in the page as it is, and returns its result text;
  // nothing waits.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

  // --- web-view delegate ---
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidStartLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override;

  // --- properties ---
  bool isLoaded() const;
  void setLoaded(bool loaded);
  bool initialLoadSequence() const;
  void setInitialLoadSequence(bool value);
  bool failureLoadSequence() const;
  void setFailureLoadSequence(bool value);
  // Held weakly.
  std::shared_ptr<ORVJSContainerDelegate> delegate() const;
  void setDelegate(const std::shared_ptr<ORVJSContainerDelegate>& delegate);
  const std::shared_ptr<UIWebView>& webView() const { return webView_; }
  const NSURLPtr& remoteURL() const { return remoteURL_; }
  const std::shared_ptr<NSData>& fallbackData() const { return fallbackData_; }
  // The calls waiting for the first finished load, in call order.
  std::vector<std::string> pendingExpressions() const;
  const dispatch_queue_t& lockQueue() const { return lockQueue_; }

 private:
  // Main thread only.
  void loadRemotePage();
  void remotePageTimedOut();
  void stopPageTimer();
  void fallBack();
  void scheduleRemotePageRetry();
  void retryRemotePage();
  bool readFlag(const bool& flag) const;
  void writeFlag(bool& flag, bool value);
  void evaluate(const std::string& script);
  // During the initial or the fallback load.
  bool isInOwnLoadSequence() const;

  bool loaded_ = false;
  bool initialLoadSequence_ = false;
  bool failureLoadSequence_ = false;
  std::weak_ptr<ORVJSContainerDelegate> delegate_;
  std::shared_ptr<UIWebView> webView_;
  NSURLPtr remoteURL_;
  std::shared_ptr<NSData> fallbackData_;
  std::vector<std::string> pendingExpressions_;
  // Main thread only.
  std::shared_ptr<NSTimer> pageTimer_;
  std::shared_ptr<NSTimer> retryTimer_;
  NSTimeInterval nextRetrySeconds_;
  dispatch_queue_t lockQueue_;
};
