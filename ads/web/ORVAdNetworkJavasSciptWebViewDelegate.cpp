/*
 * Decides whether a script-built ad page produced an ad. Navigations are screened for a passback
 * first; the first finished load starts a repeating timer whose target, a checker, reports back
 * through the two render callbacks. Success goes on to the banner delegate's finish-load step,
 * held back until then, while a passback or too many blank checks end in a no-fill error. The
 * flags for a started check and a received passback keep later loads from starting another one.
 */
#include "ads/web/ORVAdNetworkJavasSciptWebViewDelegate.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVStringAdditions.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr NSTimeInterval kRenderCheckInterval = 0.2;

}  // namespace

std::shared_ptr<ORVAdNetworkJavasSciptWebViewDelegate> ORVAdNetworkJavasSciptWebViewDelegate::initWithSlotPassbackURL(
    const std::shared_ptr<ORVSlotProtocol>& slot, const NSURLPtr& passbackURL) {
  return std::make_shared<ORVAdNetworkJavasSciptWebViewDelegate>(slot, passbackURL);
}

ORVAdNetworkJavasSciptWebViewDelegate::ORVAdNetworkJavasSciptWebViewDelegate(
    const std::shared_ptr<ORVSlotProtocol>& slot, NSURLPtr passbackURL)
    : ORVBannerWebViewDelegate(slot), passbackURL_(std::move(passbackURL)) {}

ORVAdNetworkJavasSciptWebViewDelegate::~ORVAdNetworkJavasSciptWebViewDelegate() { stopRenderingTimer(); }

bool ORVAdNetworkJavasSciptWebViewDelegate::isPassbackRequest(const std::shared_ptr<NSURLRequest>& request) const {
  const NSURLPtr& url = request ? request->URL() : nullptr;
  if (!url) return false;
  if (orv_isSchemeEqualToString(*url, "passback", false)) return true;
  if (!passbackURL_) return false;
  // A passback URL without a host matches nothing, which leaves only the scheme test above.
  std::optional<std::string> passbackHost = passbackURL_->host();
  return passbackHost && orv_isHostEqualToString(*url, *passbackHost, false) &&
         orv_isEquivalentToURLString(url->path(), passbackURL_->path());
}

bool ORVAdNetworkJavasSciptWebViewDelegate::webViewShouldStartLoadWithRequest(
    const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<NSURLRequest>& request,
    UIWebViewNavigationType navigationType) {
  if (!request || !request->URL()) return false;
  if (!isPassbackRequest(request)) {
    return ORVBannerWebViewDelegate::webViewShouldStartLoadWithRequest(webView, request, navigationType);
  }
  // Set before the slot is told, so that a load finishing later cannot start a render check.
  // Stopping the running check keeps it from reporting a second outcome.
  wasPassbackReceived_ = true;
  stopRenderingTimer();
  if (auto slot = this->slot()) {
    auto noFill = ORVRequestError::errorWithCode(kORVErrorNoFill, std::string("Passback URL received."));
    slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(noFill, true, true);
  }
  return false;
}

void ORVAdNetworkJavasSciptWebViewDelegate::webViewDidFinishLoad(const std::shared_ptr<UIWebView>& webView) {
  // UIWebView can report several finished loads for one page, for instance one per frame; only the
  // first may start the check.
  if (renderingCheckHasStarted_ || wasPassbackReceived_) return;
  renderingCheckHasStarted_ = true;
  if (auto slot = this->slot()) slot->willLoadAdHTMLInWebView();
  startRenderingTimerForWebView(webView);
}

void ORVAdNetworkJavasSciptWebViewDelegate::startRenderingTimerForWebView(const std::shared_ptr<UIWebView>& webView) {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    stopRenderingTimer();
    auto checker = ORVWebViewRenderedChecker::initWithWebViewDelegate(
        webView, self<ORVAdNetworkJavasSciptWebViewDelegate>());
    webViewRenderedChecker_ = checker;
    // The run loop keeps the timer and the timer its target, the checker.
    auto timer = NSTimer::timerWithTimeInterval(
        kRenderCheckInterval, checker,
        [](NSTimer* timer) {
          if (auto target = as<ORVWebViewRenderedChecker>(timer->target())) target->checkIsContentRenderedInWebView();
        },
        nullptr, true);
    // In the default mode the checks pause while the user is scrolling, so the time limit can
    // stretch.
    NSRunLoop::mainRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    checkRenderingTimer_ = timer;
  });
}

void ORVAdNetworkJavasSciptWebViewDelegate::stopRenderingTimer() {
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([&] {
    // Dropping this reference is not enough: the timer also holds the checker until it is
    // invalidated, so the checker's links to the web view and delegate are cut here.
    if (webViewRenderedChecker_) {
      webViewRenderedChecker_->setWebView(nullptr);
      webViewRenderedChecker_->setDelegate(nullptr);
      webViewRenderedChecker_.reset();
    }
    if (auto timer = checkRenderingTimer_.lock()) timer->invalidate();
    checkRenderingTimer_.reset();
  });
}

void ORVAdNetworkJavasSciptWebViewDelegate::webViewDidRenderContent(const std::shared_ptr<UIWebView>& webView) {
  stopRenderingTimer();
  // Calls the base version by name, because this class's own override returns at once when the
  // check has started and the ad would never count as loaded.
  ORVBannerWebViewDelegate::webViewDidFinishLoad(webView);
}

void ORVAdNetworkJavasSciptWebViewDelegate::webViewDidFailToRenderContent(const std::shared_ptr<UIWebView>& webView) {
  // Counted before comparing: failures 1 to 100 return, and the 101st, after about 20.2 s, gives
  // up.
  if (++checkRenderingCount_ <= kMaximumFailedRenderChecks) return;
  stopRenderingTimer();
  webViewDidFailLoadWithError(webView, ORVRequestError::errorWithCode(kORVErrorNoFill, std::string("Ad check timed out.")));
}
