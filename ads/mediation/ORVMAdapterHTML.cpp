/*
 * Loads ad HTML from the connector's credentials into a web view and reports the outcome to the
 * connector. getBannerWithSize drops the previous view, checks the credentials, loads the page and
 * starts a repeating timer. Two paths can then end the request: the timer's checker calls
 * webViewIsRendered, or a navigation by the page reaches webViewShouldStartLoadWithRequest. Both
 * compare the view they are given with webView_, so late calls about a replaced view cannot affect
 * the current one.
 */
#include "ads/mediation/ORVMAdapterHTML.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"

ORVM_REGISTER_ADAPTER_CLASS(ORVMAdapterHTML);

namespace {

constexpr NSTimeInterval kRenderCheckInterval = 0.2;
// About 20 s of a page that shows nothing.
constexpr std::uint64_t kMaximumRenderChecks = 101;

constexpr long long kCodeNotSupported = 0;
constexpr long long kCodeNoAd = 1;
constexpr long long kCodeBadResponse = 2;

// A credential's text; nothing when it is missing or not text.
std::optional<std::string> credentialText(const std::shared_ptr<NSDictionary>& credentials, const char* key,
                                          bool* present) {
  // A value of another kind still sets present, so the caller can tell a malformed entry from a
  // missing one.
  id value = credentials ? credentials->objectForKey(key) : nullptr;
  *present = value != nullptr;
  auto text = as<NSString>(value);
  return text ? std::optional<std::string>(text->str()) : std::nullopt;
}

}  // namespace

ORVMAdapterHTML::~ORVMAdapterHTML() {
  // The connector goes first, so nothing that happens while the view and timer are taken down can
  // be reported to it.
  connector_.reset();
  clearWebView();
}

std::shared_ptr<NSError> ORVMAdapterHTML::errorWithCodeText(long long code, const std::string& text) {
  return NSError::errorWithDomain(ORVRequestErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(text)}}));
}

void ORVMAdapterHTML::initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) {
  connector_ = connector;
}

void ORVMAdapterHTML::getBannerWithSize(ORVMAdSize size) {
  clearWebView();
  auto connector = connector_.lock();
  if (!connector) return;
  auto credentials = connector->credentials();

  bool hasPassback = false;
  auto passback = credentialText(credentials, "adxtym_passback_url", &hasPassback);
  if (hasPassback) {
    // With no entry the request goes on without a passback address; empty text fails as empty; a
    // value that is not text, or text that makes no URL, fails as invalid.
    if (passback && passback->empty()) return failAd(kCodeBadResponse, "Empty passback URL in TYM response.");
    passbackUrl_ = passback ? NSURL::URLWithString(*passback) : nullptr;
    if (!passbackUrl_) return failAd(kCodeBadResponse, "Invalid passback URL in TYM response.");
  }

  bool hasHTML = false;
  auto html = credentialText(credentials, "adxtym_html", &hasHTML);
  if (!html || html->empty()) return failAd(kCodeBadResponse, "Missing HTML in TYM response.");

  // The lambda borrows html and size by reference, which holds because the block has run by the
  // time the call returns. The delegate and webView_ are set before the load, since navigations of
  // the page are checked against webView_.
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    createWebViewWithSize(size);
    webView_->loadHTMLString(*html, NSURL::URLWithString("http://" + ORVServerHosts::adExchangeHost() + "/"));
  });
  startRenderingTimer();
}

void ORVMAdapterHTML::createWebViewWithSize(ORVMAdSize size) {
  auto webView = std::make_shared<UIWebView>(CGRectMake(0, 0, size.size.width, size.size.height));
  webView->setScalesPageToFit(false);
  webView->setClipsToBounds(true);
  webView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  webView->setOpaque(false);
  webView->setBackgroundColor(UIColor::clearColor());
  // A page without a background of its own shows the view's.
  webView->setPageBackgroundColor(0, 0, 0, 0);
  webView->setAllowsInlineMediaPlayback(true);
  webView->setMediaPlaybackRequiresUserAction(true);
  webView->setDelegate(self<ORVMAdapterHTML>());
  webView_ = webView;
}

void ORVMAdapterHTML::getInterstitial() { failInterstitialRequest(); }

void ORVMAdapterHTML::presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>&) {
  failInterstitialRequest();
}

void ORVMAdapterHTML::failInterstitialRequest() {
  if (auto connector = connector_.lock()) {
    connector->adapterDidFailInterstitial(this, errorWithCodeText(kCodeNotSupported, "Interstitials not supported."));
  }
}

void ORVMAdapterHTML::failAd(long long code, const std::string& text) {
  if (auto connector = connector_.lock()) connector->adapterDidFailAd(this, errorWithCodeText(code, text));
}

void ORVMAdapterHTML::stopBeingDelegate() {
  auto webView = webView_;
  if (webView) ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] { webView->setDelegate(nullptr); });
  stopRenderingTimer();
}

void ORVMAdapterHTML::clearWebView() {
  // Detaching needs webView_, so it comes before the reset; the other way round, the old view
  // would keep this adapter as its delegate.
  stopBeingDelegate();
  webView_.reset();
  passbackUrl_.reset();
}

void ORVMAdapterHTML::startRenderingTimer() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    stopRenderingTimer();
    auto checker = ORVMWebViewRenderedChecker::initWithWebViewDelegate(webView_, self<ORVMAdapterHTML>());
    webViewRenderedChecker_ = checker;
    auto timer = NSTimer::timerWithTimeInterval(
        kRenderCheckInterval, checker,
        [](NSTimer* timer) {
          if (auto target = as<ORVMWebViewRenderedChecker>(timer->target())) target->checkIsContentRenderedInWebView();
        },
        nullptr, true);
    // The members hold timer and checker weakly, so the run loop must have the timer before this
    // block ends, or both would die with the locals. In the default mode the timer does not fire
    // while the user scrolls, so the checks pause then.
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    checkRenderingTimer_ = timer;
  });
}

void ORVMAdapterHTML::stopRenderingTimer() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    // The checker is detached as well as its timer stopped, because it may outlive this call: the
    // method also runs from within the timer's callback, through webViewIsRendered. With no timer
    // running it does nothing.
    if (auto checker = webViewRenderedChecker_.lock()) {
      checker->setWebView(nullptr);
      checker->setDelegate(nullptr);
    }
    webViewRenderedChecker_.reset();
    if (auto timer = checkRenderingTimer_.lock()) timer->invalidate();
    checkRenderingTimer_.reset();
  });
}

void ORVMAdapterHTML::webViewIsRendered(const std::shared_ptr<UIWebView>& webView, bool rendered) {
  if (!webView || webView != webView_) return;
  ++checkRenderingCount_;
  // The connector may drop its last reference to the adapter while handling a report; this one
  // keeps the adapter alive until the method returns.
  auto keepAlive = self<ORVMAdapterHTML>();
  if (rendered) {
    stopRenderingTimer();
    if (auto connector = connector_.lock()) connector->adapterDidReceiveAdView(this, webView);
    return;
  }
  // Counting from 0, the first 100 blank reports return here and the 101st gives up.
  if (checkRenderingCount_ < kMaximumRenderChecks) return;
  // A page still empty after so long will not show an ad: the waterfall
  // need not wait for its own time-out to ask the next network.
  stopRenderingTimer();
  failAd(kCodeNoAd, "Ad network returned no ad.");
}

bool ORVMAdapterHTML::webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& webView,
                                                        const std::shared_ptr<NSURLRequest>& request,
                                                        UIWebViewNavigationType) {
  if (!webView || webView != webView_ || !request || !request->URL()) return false;
  if (!isPassbackRequest(request)) return true;
  auto keepAlive = self<ORVMAdapterHTML>();
  stopRenderingTimer();
  failAd(kCodeNoAd, "Ad network returned no ad.");
  return false;
}

bool ORVMAdapterHTML::isPassbackRequest(const std::shared_ptr<NSURLRequest>& request) const {
  const NSURLPtr& url = request ? request->URL() : nullptr;
  if (!url) return false;
  if (url->scheme() == "passback") return true;
  if (!passbackUrl_) return false;
  // An address without a host does not match, even when both lack one. Scheme and port are not
  // compared.
  auto host = url->host();
  auto passbackHost = passbackUrl_->host();
  return host && passbackHost && *host == *passbackHost && isPathEquivalentToPath(url->path(), passbackUrl_->path());
}

bool ORVMAdapterHTML::isPathEquivalentToPath(const std::string& path, const std::string& otherPath) {
  return stripTrailingSlashFromPath(path) == stripTrailingSlashFromPath(otherPath);
}

std::string ORVMAdapterHTML::stripTrailingSlashFromPath(const std::string& path) {
  // At most one slash goes: "/a/" equals "/a" and "/" equals the empty path, but "/a//" becomes
  // "/a/" and still differs from "/a".
  if (!path.empty() && path.back() == '/') return path.substr(0, path.size() - 1);
  return path;
}
