#pragma once
// One hidden ad web view holding the SDK-core page from the ad server. It
// tracks the page's load state, lets through only the page itself and, once
// loaded, its bridge messages, forwards the web view's callbacks to the
// message bridge of every ad web view (so the page's messages reach the same
// handlers and notifications as an ad's), and tells each waiting observer
// once when a load ends (finished or failed: observers read the state to
// tell which).
//
// The page's own address is the one it was last asked to load, whatever
// the configured host says meanwhile. A load that fails on a certificate
// the configuration trusts is made once more (the engine may meet the
// server before it has taken the certificate); a page whose own load is
// refused, or whose web process ended, has failed.
//
// States: 0 new, 1 loading, 2 loaded, 3 failed. The state, the loaded-once
// flag and the observer list live under the page's serial queue; observers
// are called outside it, so they may call back into the page. Web-view work
// runs on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "ads/web/ORVWebView.h"
#include "platform/foundation/Dispatch.h"
#include "platform/web/UIWebViewDelegate.h"

class ORVSDKCoreWebView;
class ORVWebViewDelegate;

class ORVSDKCoreWebViewNotification {
 public:
  virtual ~ORVSDKCoreWebViewNotification() = default;
  virtual void didFinishLoadingSDKCoreInSDKCoreWebView(const std::shared_ptr<ORVSDKCoreWebView>& page) = 0;
};

// Posted by a page (the sender) whose web process ended, whether or not it
// was loading: what it was asked before will never be answered.
inline constexpr const char kORVSDKCoreWebViewWebContentProcessDidTerminateNotification[] =
    "SDKCoreWebViewWebContentProcessDidTerminate";

enum ORVSDKCoreWebViewState : long long {
  ORVSDKCoreWebViewStateNew = 0,
  ORVSDKCoreWebViewStateLoading = 1,
  ORVSDKCoreWebViewStateLoaded = 2,
  ORVSDKCoreWebViewStateFailed = 3,
};

class ORVSDKCoreWebView : public NSObject, public UIWebViewDelegate {
 public:
  // A page in state 0: nothing is loaded yet.
  static std::shared_ptr<ORVSDKCoreWebView> init();
  ORVSDKCoreWebView();
  ~ORVSDKCoreWebView() override;
  NS_DECLARE_CLASS(ORVSDKCoreWebView)

  // The page's one address, on the configured ad server.
  static std::string SDKCorePageURL();

  // State 1, then a new load of the page from the configured ad server.
  void refreshSDKCore();
  // The address the last load was started from; empty before the first.
  std::string requestedPageURL() const;
  // A loaded or failed page tells the observer at once, on this thread, and
  // does not keep it; otherwise it waits for the end of the current load.
  void addObserverForOneTimeNotification(const std::shared_ptr<ORVSDKCoreWebViewNotification>& observer);
  void removeObserver(const ORVSDKCoreWebViewNotification* observer);
  // Tells every waiting observer, in the order they came, and forgets them.
  void notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished();

  // --- web-view delegate ---
  bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                         const std::shared_ptr<NSURLRequest>& request,
                                         UIWebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) override;
  void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) override;
  // A page whose process ended has failed: its observers hear it, the
  // process-end notification is posted, and the next request loads it again.
  void webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>& webView) override;

  // --- properties ---
  long long state() const;
  void setState(long long state);
  bool hasSDKCoreLoadedAtLeastOnce() const;
  void setHasSDKCoreLoadedAtLeastOnce(bool loaded);
  const std::shared_ptr<ORVWebView>& webView() const { return webView_; }
  void setWebView(std::shared_ptr<ORVWebView> webView) { webView_ = std::move(webView); }
  const std::shared_ptr<ORVWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
  void setWebViewDelegate(std::shared_ptr<ORVWebViewDelegate> d) { webViewDelegate_ = std::move(d); }
  const dispatch_queue_t& lockQueue() const { return lockQueue_; }
  std::vector<std::shared_ptr<ORVSDKCoreWebViewNotification>> SDKCoreObservers() const;

 private:
  // On the main thread.
  void loadPage(const std::string& url);
  // The page's own load was refused: it has failed, and its observers hear
  // it once the navigation decision is over.
  void failLater();
  // Asks for the page once more when its load went with the ended process.
  bool reloadAfterProcessEnd();

  long long state_ = ORVSDKCoreWebViewStateNew;
  // Main thread only.
  bool retriedAfterUntrustedCertificate_ = false;
  bool reloadedAfterProcessEnd_ = false;
  bool hasSDKCoreLoadedAtLeastOnce_ = false;
  std::string requestedPageURL_;
  std::shared_ptr<ORVWebView> webView_;
  dispatch_queue_t lockQueue_;
  std::shared_ptr<ORVWebViewDelegate> webViewDelegate_;
  std::vector<std::shared_ptr<ORVSDKCoreWebViewNotification>> SDKCoreObservers_;
};
