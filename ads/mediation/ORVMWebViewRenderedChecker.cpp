/*
 * Runs one render check at a time and reports the answer to the delegate, leaving the pixel work
 * to the web runtime's checker. Both parties are held weakly, so a check whose web view or
 * delegate is gone ends without an answer.
 */
#include "ads/mediation/ORVMWebViewRenderedChecker.h"

#include "ads/web/ORVWebViewRenderedChecker.h"

std::shared_ptr<ORVMWebViewRenderedChecker> ORVMWebViewRenderedChecker::initWithWebViewDelegate(
    const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<ORVMWebViewRenderedCheckerDelegate>& delegate) {
  auto checker = std::make_shared<ORVMWebViewRenderedChecker>();
  checker->webView_ = webView;
  checker->delegate_ = delegate;
  return checker;
}

void ORVMWebViewRenderedChecker::checkIsContentRenderedInWebView() {
  auto webView = webView_.lock();
  if (!webView || !delegate_.lock() || checking_) return;
  // The main loop runs during the picture and may drop the last outside reference; checking_ is
  // still written afterwards.
  auto keepAlive = self<ORVMWebViewRenderedChecker>();
  checking_ = true;
  const bool rendered = ORVWebViewRenderedChecker::isContentRenderedInWebView(*webView);
  // Cleared before the delegate is told, so its callback may start another check.
  checking_ = false;
  // The check may have been stopped while the picture was taken.
  auto delegate = delegate_.lock();
  if (!delegate || webView_.lock() != webView) return;
  delegate->webViewIsRendered(webView, rendered);
}

std::optional<double> ORVMWebViewRenderedChecker::percentOfImageOfColor(const RGBABitmap& image,
                                                                        const UIColorPtr& color) {
  return ORVWebViewRenderedChecker::percentOfImageOfColor(image, color);
}
