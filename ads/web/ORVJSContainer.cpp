#include "ads/web/ORVJSContainer.h"

#include "ads/foundation/ORVMacros.h"

namespace {

// The page is small and local to the ad script host: a slow answer means the
// fallback serves better than waiting.
constexpr NSTimeInterval kRemotePageTimeout = 5;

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
      // No page can load from nowhere: the fallback serves at once.
      container->webViewDidFailLoadWithError(webView, nullptr);
      return;
    }
    webView->loadRequest(
        NSURLRequest::requestWithURL(remoteURL, NSURLRequestUseProtocolCachePolicy, kRemotePageTimeout));
  });
  return container;
}

ORVJSContainer::ORVJSContainer() : lockQueue_(dispatch_queue_create("com.orvane.orvmob.js-container", DISPATCH_QUEUE_SERIAL)) {}

ORVJSContainer::~ORVJSContainer() {
  auto webView = webView_;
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
  if (isInOwnLoadSequence()) return;
  if (auto delegate = this->delegate()) delegate->didStartLoadInJSContainer(self<ORVJSContainer>());
}

void ORVJSContainer::webViewDidFinishLoad(const std::shared_ptr<UIWebView>&) {
  auto keepAlive = self<ORVJSContainer>();
  std::vector<std::string> waiting;
  std::shared_ptr<ORVJSContainerDelegate> delegate;
  // The waiting calls leave the queue as the flag is set, so no call made
  // from another thread meanwhile can run before them.
  dispatch_sync(lockQueue_, [&] {
    initialLoadSequence_ = false;
    failureLoadSequence_ = false;
    loaded_ = true;
    delegate = delegate_.lock();
    waiting.swap(pendingExpressions_);
  });
  for (const auto& script : waiting) evaluate(script);
  if (delegate) delegate->didFinishLoadInJSContainer(keepAlive);
}

void ORVJSContainer::webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& webView, const NSErrorPtr&) {
  bool fallBack = false;
  std::shared_ptr<NSData> fallback;
  NSURLPtr baseURL;
  dispatch_sync(lockQueue_, [&] {
    if (!initialLoadSequence_) return;
    fallBack = true;
    initialLoadSequence_ = false;
    failureLoadSequence_ = true;
    fallback = fallbackData_;
    baseURL = remoteURL_;
  });
  if (!fallBack || !webView) return;
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    webView->loadData(fallback ? fallback : std::make_shared<NSData>(), "text/html", "UTF-8", baseURL);
  });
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
