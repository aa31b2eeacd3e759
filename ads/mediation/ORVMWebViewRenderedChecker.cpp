#include "ads/mediation/ORVMWebViewRenderedChecker.h"

#include "ads/web/ORVWebViewRenderedChecker.h"

namespace {

constexpr double kBackgroundShareOfABlankPage = 0.9;

}  // namespace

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
  auto keepAlive = self<ORVMWebViewRenderedChecker>();
  checking_ = true;
  RGBABitmap image = ORVWebViewRenderedChecker::imageOfWebView(*webView);
  std::optional<double> share = percentOfImageOfColor(image, webView->backgroundColor());
  checking_ = false;
  // The check may have been stopped while the picture was taken.
  auto delegate = delegate_.lock();
  if (!delegate || webView_.lock() != webView) return;
  delegate->webViewIsRendered(webView, share && *share < kBackgroundShareOfABlankPage);
}

std::optional<double> ORVMWebViewRenderedChecker::percentOfImageOfColor(const RGBABitmap& image,
                                                                        const UIColorPtr& color) {
  return ORVWebViewRenderedChecker::percentOfImageOfColor(image, color);
}
