#include "ads/web/ORVSDKCoreWebView.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVNotification.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "ads/web/internal/SDKCoreRequestTimeLimit.h"
#include "platform/net/NSURLError.h"

std::shared_ptr<ORVSDKCoreWebView> ORVSDKCoreWebView::init() {
  auto page = std::make_shared<ORVSDKCoreWebView>();
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { page->webView_->setDelegate(page); });
  return page;
}

ORVSDKCoreWebView::ORVSDKCoreWebView()
    : lockQueue_(dispatch_queue_create("com.orvane.orvmob.sdk-core-web-view", DISPATCH_QUEUE_SERIAL)) {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([this] { webView_ = ORVWebView::initWithFrame(CGRectZero); });
  webViewDelegate_ = ORVWebViewDelegate::init();
}

ORVSDKCoreWebView::~ORVSDKCoreWebView() {
  auto webView = webView_;
  if (webView) ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { webView->setDelegate(nullptr); });
}

std::string ORVSDKCoreWebView::SDKCorePageURL() { return ORVServerHosts::SDKCorePageURL(); }

long long ORVSDKCoreWebView::state() const {
  long long state;
  dispatch_sync(lockQueue_, [&] { state = state_; });
  return state;
}

void ORVSDKCoreWebView::setState(long long state) {
  dispatch_sync(lockQueue_, [&] { state_ = state; });
}

bool ORVSDKCoreWebView::hasSDKCoreLoadedAtLeastOnce() const {
  bool loaded;
  dispatch_sync(lockQueue_, [&] { loaded = hasSDKCoreLoadedAtLeastOnce_; });
  return loaded;
}

void ORVSDKCoreWebView::setHasSDKCoreLoadedAtLeastOnce(bool loaded) {
  dispatch_sync(lockQueue_, [&] { hasSDKCoreLoadedAtLeastOnce_ = loaded; });
}

std::vector<std::shared_ptr<ORVSDKCoreWebViewNotification>> ORVSDKCoreWebView::SDKCoreObservers() const {
  std::vector<std::shared_ptr<ORVSDKCoreWebViewNotification>> observers;
  dispatch_sync(lockQueue_, [&] { observers = SDKCoreObservers_; });
  return observers;
}

std::string ORVSDKCoreWebView::requestedPageURL() const {
  std::string url;
  dispatch_sync(lockQueue_, [&] { url = requestedPageURL_; });
  return url;
}

void ORVSDKCoreWebView::refreshSDKCore() {
  const std::string url = SDKCorePageURL();
  dispatch_sync(lockQueue_, [&] {
    state_ = ORVSDKCoreWebViewStateLoading;
    requestedPageURL_ = url;
  });
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    retriedAfterUntrustedCertificate_ = false;
    reloadedAfterProcessEnd_ = false;
    loadPage(url);
  });
}

void ORVSDKCoreWebView::loadPage(const std::string& url) {
  // The page lives on the configured ad server, whose certificate may be
  // the one trusted by configuration.
  ORVServerHosts::trustCertificateInWebViews();
  webView_->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(url), NSURLRequestUseProtocolCachePolicy,
                                                     SDKCorePageLoadTimeLimitSeconds()));
}

void ORVSDKCoreWebView::addObserverForOneTimeNotification(
    const std::shared_ptr<ORVSDKCoreWebViewNotification>& observer) {
  if (!observer) return;
  bool ended = false;
  dispatch_sync(lockQueue_, [&] {
    ended = state_ == ORVSDKCoreWebViewStateLoaded || state_ == ORVSDKCoreWebViewStateFailed;
    if (!ended) SDKCoreObservers_.push_back(observer);
  });
  if (ended) observer->didFinishLoadingSDKCoreInSDKCoreWebView(self<ORVSDKCoreWebView>());
}

void ORVSDKCoreWebView::removeObserver(const ORVSDKCoreWebViewNotification* observer) {
  dispatch_sync(lockQueue_, [&] {
    std::erase_if(SDKCoreObservers_, [&](const auto& waiting) { return waiting.get() == observer; });
  });
}

void ORVSDKCoreWebView::notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished() {
  std::vector<std::shared_ptr<ORVSDKCoreWebViewNotification>> observers;
  dispatch_sync(lockQueue_, [&] { observers.swap(SDKCoreObservers_); });
  auto page = self<ORVSDKCoreWebView>();
  for (const auto& observer : observers) observer->didFinishLoadingSDKCoreInSDKCoreWebView(page);
}

bool ORVSDKCoreWebView::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                          const std::shared_ptr<NSURLRequest>& request,
                                                          UIWebViewNavigationType navigationType) {
  NSURLPtr url = request ? request->URL() : nullptr;
  if (!url) return false;
  // The address the page was asked to load is its own, even when the
  // configured host changed meanwhile: refused, the load would leave the
  // page loading for good, as the engine says nothing of a refused load.
  if (url->absoluteString() == SDKCorePageURL() || url->absoluteString() == requestedPageURL()) {
    setState(ORVSDKCoreWebViewStateLoading);
    if (webViewDelegate_->webViewShouldStartLoadWithRequest(webView, request, navigationType)) return true;
    failLater();
    return false;
  }
  // Before the page has loaded nothing but the page itself may load; after,
  // only its messages pass.
  if (state() != ORVSDKCoreWebViewStateLoaded) return false;
  if (ORVNotification::isNotificationURL(*url)) {
    return webViewDelegate_->webViewShouldStartLoadWithRequest(webView, request, navigationType);
  }
  return false;
}

void ORVSDKCoreWebView::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  dispatch_sync(lockQueue_, [&] {
    if (state_ != ORVSDKCoreWebViewStateLoading) return;
    state_ = ORVSDKCoreWebViewStateLoaded;
    hasSDKCoreLoadedAtLeastOnce_ = true;
  });
  auto keepAlive = self<ORVSDKCoreWebView>();
  webViewDelegate_->webViewDidFinishLoad(webView);
  notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished();
}

void ORVSDKCoreWebView::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView,
                                                    const NSErrorPtr& error) {
  auto userInfo = error ? error->userInfo() : nullptr;
  auto failing = userInfo ? std::dynamic_pointer_cast<NSString>(userInfo->objectForKey(NSURLErrorKey)) : nullptr;
  const bool pageFailed = failing && (failing->str() == SDKCorePageURL() || failing->str() == requestedPageURL());
  // The configured certificate is handed to the engine just before the
  // load, with nothing to say when the engine has taken it: a load that
  // overtook it is made once more, while the observers wait.
  if (pageFailed && error->code() == NSURLErrorServerCertificateUntrusted &&
      !ORVServerHosts::trustedCertificatePEM().empty() && !retriedAfterUntrustedCertificate_) {
    retriedAfterUntrustedCertificate_ = true;
    std::weak_ptr<ORVSDKCoreWebView> weakSelf = self<ORVSDKCoreWebView>();
    const std::string url = failing->str();
    dispatch_async(dispatch_get_main_queue(), [weakSelf, url] {
      if (auto page = weakSelf.lock(); page && page->state() == ORVSDKCoreWebViewStateLoading) page->loadPage(url);
    });
    return;
  }
  if (pageFailed) setState(ORVSDKCoreWebViewStateFailed);
  auto keepAlive = self<ORVSDKCoreWebView>();
  webViewDelegate_->webViewDidFailLoadWithError(webView, error);
  notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished();
}

void ORVSDKCoreWebView::webViewWebContentProcessDidTerminate(const std::shared_ptr<UIWebView>&) {
  auto keepAlive = self<ORVSDKCoreWebView>();
  if (!reloadAfterProcessEnd()) {
    setState(ORVSDKCoreWebViewStateFailed);
    notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished();
  }
  ORVNotificationCenter::defaultCenter()->postNotificationName(kORVSDKCoreWebViewWebContentProcessDidTerminateNotification,
                                                               keepAlive);
}

// The end of the process is heard some time after it came: a load asked for
// meanwhile (the next request found the page old, or from another host) went
// to the ended process and is lost with it, and its failure is not the new
// page's. That load is made once more, in a new process, while the observers
// wait; a page whose process ends again while loading has failed.
bool ORVSDKCoreWebView::reloadAfterProcessEnd() {
  if (state() != ORVSDKCoreWebViewStateLoading || reloadedAfterProcessEnd_) return false;
  reloadedAfterProcessEnd_ = true;
  std::weak_ptr<ORVSDKCoreWebView> weakSelf = self<ORVSDKCoreWebView>();
  const std::string url = requestedPageURL();
  dispatch_async(dispatch_get_main_queue(), [weakSelf, url] {
    if (auto page = weakSelf.lock(); page && page->state() == ORVSDKCoreWebViewStateLoading) page->loadPage(url);
  });
  return true;
}

// Out of the navigation decision: the observers may load the page again.
void ORVSDKCoreWebView::failLater() {
  setState(ORVSDKCoreWebViewStateFailed);
  std::weak_ptr<ORVSDKCoreWebView> weakSelf = self<ORVSDKCoreWebView>();
  dispatch_async(dispatch_get_main_queue(), [weakSelf] {
    if (auto page = weakSelf.lock()) page->notifyAllObserversOnlyOnceThatSDKCoreRequestIsFinished();
  });
}
