#include "ads/web/ORVJSContainer.h"

#include <algorithm>

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVWeakTimerTarget.h"
#include "platform/net/NSURLError.h"

namespace {

// The page is small and local to the ad script host: a slow answer means the
// fallback serves better than waiting. Counted from when the web engine asks
// for the page: starting a web process on a busy machine can take longer.
constexpr NSTimeInterval kRemotePageTimeout = 5;
// A container on its fallback asks for its page again after this long, and
// twice as long after each further failure, up to the longest wait.
constexpr NSTimeInterval kFirstPageRetrySeconds = 10;
constexpr NSTimeInterval kLongestPageRetrySeconds = 320;

}  // namespace

std::shared_ptr<ORVJSContainer> ORVJSContainer::initWithURLFallbackData(const NSURLPtr& remoteURL,
                                                                        const std::shared_ptr<NSData>& fallbackData) {
  std::shared_ptr<UIWebView> webView;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { webView = std::make_shared<UIWebView>(CGRectZero); });
  return initWithURLFallbackDataWebView(remoteURL, fallbackData, webView);
}

std::shared_ptr<ORVJSContainer> ORVJSContainer::initWithURLFallbackDataWebView(
    const NSURLPtr& remoteURL, const std::shared_ptr<NSData>& fallbackData, const std::shared_ptr<UIWebView>& webView) {
  auto container = std::make_shared<ORVJSContainer>();
  container->remoteURL_ = remoteURL;
  container->fallbackData_ = fallbackData ? std::make_shared<NSData>(fallbackData->vector()) : nullptr;
  container->webView_ = webView;
  container->initialLoadSequence_ = true;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    if (!webView) return;
    webView->setHidden(true);
    webView->setDelegate(container);
    if (!remoteURL) {
      // No page can load from nowhere: the fallback serves at once, for good.
      container->webViewDidFailLoadWithError(webView, nullptr);
      return;
    }
    container->loadRemotePage();
  });
  return container;
}

void ORVJSContainer::loadRemotePage() {
  // No time limit of the engine's, which would count the start of a web
  // process as well: the container counts its own from the page's request.
  webView_->loadRequest(NSURLRequest::requestWithURL(remoteURL_, NSURLRequestUseProtocolCachePolicy, 0));
}

void ORVJSContainer::remotePageTimedOut() {
  pageTimer_ = nullptr;
  // The fallback's load replaces the page's.
  if (initialLoadSequence()) fallBack();
}

void ORVJSContainer::fallBack() {
  std::shared_ptr<NSData> fallback;
  dispatch_sync(lockQueue_, [&] {
    initialLoadSequence_ = false;
    failureLoadSequence_ = true;
    fallback = fallbackData_;
  });
  const auto baseURL = remoteURL_;
  const auto webView = webView_;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    webView->loadData(fallback ? fallback : std::make_shared<NSData>(), "text/html", "UTF-8", baseURL);
  });
}

void ORVJSContainer::scheduleRemotePageRetry() {
  if (!remoteURL_ || retryTimer_) return;
  retryTimer_ = orv_scheduledTimerWithTimeInterval(nextRetrySeconds_, shared_from_this(),
                                                   orv_selector(&ORVJSContainer::retryRemotePage), nullptr, false);
  nextRetrySeconds_ = std::min(nextRetrySeconds_ * 2, kLongestPageRetrySeconds);
}

void ORVJSContainer::retryRemotePage() {
  retryTimer_ = nullptr;
  bool retry = false;
  dispatch_sync(lockQueue_, [&] {
    if (loaded_ || initialLoadSequence_ || failureLoadSequence_) return;
    retry = true;
    initialLoadSequence_ = true;
  });
  if (retry) loadRemotePage();
}

ORVJSContainer::ORVJSContainer()
    : nextRetrySeconds_(kFirstPageRetrySeconds),
      lockQueue_(dispatch_queue_create("com.orvane.orvmob.js-container", DISPATCH_QUEUE_SERIAL)) {}

ORVJSContainer::~ORVJSContainer() {
  auto pageTimer = pageTimer_;
  auto retryTimer = retryTimer_;
  auto webView = webView_;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    if (pageTimer) pageTimer->invalidate();
    if (retryTimer) retryTimer->invalidate();
  });
  if (!webView) return;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    webView->setDelegate(nullptr);
    webView->stopLoading();
  });
}

bool ORVJSContainer::invokeJavaScriptFromString(const std::string& script) {
  bool loaded = false;
  dispatch_sync(lockQueue_, [&] {
    loaded = loaded_;
    if (!loaded) pendingExpressions_.push_back(script);
  });
  if (loaded) evaluate(script);
  return loaded;
}

std::string ORVJSContainer::stringByEvaluatingJavaScriptFromString(const std::string& script) {
  std::string result;
  auto webView = webView_;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    if (webView) result = webView->stringByEvaluatingJavaScriptFromString(script);
  });
  return result;
}

void ORVJSContainer::evaluate(const std::string& script) { stringByEvaluatingJavaScriptFromString(script); }

bool ORVJSContainer::isInOwnLoadSequence() const {
  bool inSequence = false;
  dispatch_sync(lockQueue_, [&] { inSequence = initialLoadSequence_ || failureLoadSequence_; });
  return inSequence;
}

bool ORVJSContainer::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>&,
                                                       const std::shared_ptr<NSURLRequest>& request,
                                                       UIWebViewNavigationType navigationType) {
  if (isInOwnLoadSequence()) return true;
  auto delegate = this->delegate();
  return !delegate || delegate->containerShouldStartLoadWithRequest(self<ORVJSContainer>(), request, navigationType);
}

void ORVJSContainer::webViewDidStartLoad(const std::shared_ptr<UIWebView>&) {
  if (initialLoadSequence() && !pageTimer_) {
    pageTimer_ = orv_scheduledTimerWithTimeInterval(kRemotePageTimeout, shared_from_this(),
                                                    orv_selector(&ORVJSContainer::remotePageTimedOut), nullptr, false);
  }
  if (isInOwnLoadSequence()) return;
  if (auto delegate = this->delegate()) delegate->didStartLoadInJSContainer(self<ORVJSContainer>());
}

void ORVJSContainer::webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) {
  auto keepAlive = self<ORVJSContainer>();
  stopPageTimer();
  std::vector<std::string> waiting;
  std::shared_ptr<ORVJSContainerDelegate> delegate;
  bool onFallback = false;
  // The waiting calls leave the queue as the flag is set, so no call made
  // from another thread meanwhile can run before them. A fallback standing
  // in for a page that is away keeps them for the page: it has none of the
  // page's functions, and a call run there would be lost.
  dispatch_sync(lockQueue_, [&] {
    onFallback = failureLoadSequence_ && remoteURL_ && !loaded_;
    initialLoadSequence_ = false;
    failureLoadSequence_ = false;
    delegate = delegate_.lock();
    if (onFallback) return;
    loaded_ = true;
    waiting.swap(pendingExpressions_);
  });
  for (const auto& script : waiting) evaluate(script);
  if (onFallback) scheduleRemotePageRetry();
  if (delegate) delegate->didFinishLoadInJSContainer(keepAlive);
}

void ORVJSContainer::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr& error) {
  // The end of a load that the next one replaced, not a failure of the next.
  if (error && error->code() == NSURLErrorCancelled) return;
  bool initial = false;
  bool fallbackFailed = false;
  dispatch_sync(lockQueue_, [&] {
    initial = initialLoadSequence_;
    fallbackFailed = failureLoadSequence_;
    if (fallbackFailed) failureLoadSequence_ = false;
  });
  if (initial && webView) {
    stopPageTimer();
    fallBack();
  } else if (fallbackFailed) {
    scheduleRemotePageRetry();
  }
}

void ORVJSContainer::stopPageTimer() {
  if (pageTimer_) pageTimer_->invalidate();
  pageTimer_ = nullptr;
}

bool ORVJSContainer::readFlag(const bool& flag) const {
  bool value = false;
  dispatch_sync(lockQueue_, [&] { value = flag; });
  return value;
}

void ORVJSContainer::writeFlag(bool& flag, bool value) {
  dispatch_sync(lockQueue_, [&] { flag = value; });
}

bool ORVJSContainer::isLoaded() const { return readFlag(loaded_); }
void ORVJSContainer::setLoaded(bool loaded) { writeFlag(loaded_, loaded); }
bool ORVJSContainer::initialLoadSequence() const { return readFlag(initialLoadSequence_); }
void ORVJSContainer::setInitialLoadSequence(bool value) { writeFlag(initialLoadSequence_, value); }
bool ORVJSContainer::failureLoadSequence() const { return readFlag(failureLoadSequence_); }
void ORVJSContainer::setFailureLoadSequence(bool value) { writeFlag(failureLoadSequence_, value); }

std::shared_ptr<ORVJSContainerDelegate> ORVJSContainer::delegate() const {
  std::shared_ptr<ORVJSContainerDelegate> delegate;
  dispatch_sync(lockQueue_, [&] { delegate = delegate_.lock(); });
  return delegate;
}

void ORVJSContainer::setDelegate(const std::shared_ptr<ORVJSContainerDelegate>& delegate) {
  dispatch_sync(lockQueue_, [&] { delegate_ = delegate; });
}

std::vector<std::string> ORVJSContainer::pendingExpressions() const {
  std::vector<std::string> expressions;
  dispatch_sync(lockQueue_, [&] { expressions = pendingExpressions_; });
  return expressions;
}
