#pragma once
// One render check of a mediated network's web view, run by the HTML
// adapter's repeating timer: a picture of the view as it appears, and the
// share of its pixels that still equal the view's background colour. Less
// than 90% means rendered; a view without pixels never is.
//
// Main thread only.

#include <memory>

#include "ads/mediation/ORVMWebViewRenderedCheckerDelegate.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIColor.h"

class ORVMWebViewRenderedChecker : public NSObject {
 public:
  // Neither is owned.
  static std::shared_ptr<ORVMWebViewRenderedChecker> initWithWebViewDelegate(
      const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<ORVMWebViewRenderedCheckerDelegate>& delegate);
  NS_DECLARE_CLASS(ORVMWebViewRenderedChecker)

  // Only while the checker has both a web view and a delegate.
  void checkIsContentRenderedInWebView();
  // From 0 to 1; nothing for an image without pixels, 0 for a colour whose
  // components cannot be read.
  static std::optional<double> percentOfImageOfColor(const RGBABitmap& image, const UIColorPtr& color);

  std::shared_ptr<UIWebView> webView() const { return webView_.lock(); }
  void setWebView(const std::shared_ptr<UIWebView>& webView) { webView_ = webView; }
  std::shared_ptr<ORVMWebViewRenderedCheckerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVMWebViewRenderedCheckerDelegate>& delegate) { delegate_ = delegate; }

 private:
  std::weak_ptr<UIWebView> webView_;
  std::weak_ptr<ORVMWebViewRenderedCheckerDelegate> delegate_;
  // Taking the picture runs the main loop: the repeating timer must not
  // start a second check inside the first.
  bool checking_ = false;
};
