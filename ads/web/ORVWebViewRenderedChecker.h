#pragma once
// Whether a web view shows anything yet: one check draws the view as it
// appears (its background colour under the rendered page) and counts the
// pixels that still equal the background colour. Less than 90% background
// means rendered. Scripts of other ad networks often paint nothing at all,
// so their ads count as loaded only once a check succeeds.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/RGBABitmap.h"
#include "platform/graphics/UIColor.h"
#include "platform/web/UIWebView.h"

class ORVWebViewRenderedCheckerDelegate {
 public:
  virtual ~ORVWebViewRenderedCheckerDelegate() = default;
  virtual void webViewDidRenderContent(const std::shared_ptr<UIWebView>& webView) = 0;
  virtual void webViewDidFailToRenderContent(const std::shared_ptr<UIWebView>& webView) = 0;
};

class ORVWebViewRenderedChecker : public NSObject {
 public:
  // Both are held weakly.
  static std::shared_ptr<ORVWebViewRenderedChecker> initWithWebViewDelegate(
      const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<ORVWebViewRenderedCheckerDelegate>& delegate);
  NS_DECLARE_CLASS(ORVWebViewRenderedChecker)

  // One check; nothing when the web view or the delegate has gone away.
  // Taking the snapshot runs the main loop, so the delegate may stop the
  // check (and release this checker) before the answer is known; the answer
  // then goes nowhere.
  void checkIsContentRenderedInWebView();

  // The share, from 0 to 1, of the image's pixels that equal the colour
  // exactly (each byte divided by 255). A missing colour has no components
  // to compare and gives 0; an image without pixels gives no share.
  static std::optional<double> percentOfImageOfColor(const RGBABitmap& image, const UIColorPtr& color);

  // One check's verdict: whether the view as it appears is less than 90%
  // its background colour. Runs the main loop while the picture is taken.
  static bool isContentRenderedInWebView(UIWebView& webView);

  // The view as it appears: a bitmap of its frame size (one pixel per
  // point) filled with its background colour, the page drawn over it.
  static RGBABitmap imageOfWebView(UIWebView& webView);

  std::shared_ptr<UIWebView> webView() const { return webView_.lock(); }
  void setWebView(const std::shared_ptr<UIWebView>& webView) { webView_ = webView; }
  std::shared_ptr<ORVWebViewRenderedCheckerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVWebViewRenderedCheckerDelegate>& delegate) { delegate_ = delegate; }

 private:
  std::weak_ptr<UIWebView> webView_;
  std::weak_ptr<ORVWebViewRenderedCheckerDelegate> delegate_;
  // A slow snapshot must not let the repeating timer start a second check
  // inside the first.
  bool checking_ = false;
};
