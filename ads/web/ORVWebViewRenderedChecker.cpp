/*
 * Decides whether a page has painted by comparing a picture of its web view with the view's own
 * background colour. A check composes the picture, turns it into the share of background pixels,
 * holds that share against a limit and tells the delegate. The picture and the count keep no
 * state; an instance holds two weak references and a flag against nested checks.
 */
#include "ads/web/ORVWebViewRenderedChecker.h"

#include <cmath>
#include <cstdint>

namespace {

// The comparison with this limit is strict: a 320 by 50 view has 16000 pixels, so 14400 left in
// the background colour give 0.9 and count as blank, while 14399 count as rendered.
constexpr double kBackgroundShareOfABlankPage = 0.9;

std::uint8_t byteOf(double component) { return static_cast<std::uint8_t>(std::lround(component * 255.0)); }

RGBAPixel premultipliedPixel(const UIColorPtr& color) {
  if (!color) return {};
  CGColor c = color->CGColor();
  return {byteOf(c.red * c.alpha), byteOf(c.green * c.alpha), byteOf(c.blue * c.alpha), byteOf(c.alpha)};
}

// Premultiplied "source over destination".
RGBAPixel over(const RGBAPixel& source, const RGBAPixel& destination) {
  // Adding 127 before the division rounds to the nearest byte: white at alpha 128 over opaque
  // white gives 128 + (255 * 127 + 127) / 255 = 128 + 127 = 255. A premultiplied component is at
  // most its alpha, so the sum stays within a byte.
  const unsigned keep = 255u - source.alpha;
  auto mix = [keep](std::uint8_t s, std::uint8_t d) {
    return static_cast<std::uint8_t>(s + (d * keep + 127u) / 255u);
  };
  return {mix(source.red, destination.red), mix(source.green, destination.green), mix(source.blue, destination.blue),
          mix(source.alpha, destination.alpha)};
}

// The colour's red, green, blue and alpha; a grey reads as its white
// repeated. Nothing for a colour without readable components.
std::optional<CGColor> componentsOf(const UIColorPtr& color) {
  if (!color) return std::nullopt;
  double white = 0, alpha = 0;
  if (color->getWhite(&white, &alpha)) return CGColor{white, white, white, alpha};
  CGColor c;
  if (!color->getRed(&c.red, &c.green, &c.blue, &c.alpha)) return std::nullopt;
  return c;
}

}  // namespace

std::shared_ptr<ORVWebViewRenderedChecker> ORVWebViewRenderedChecker::initWithWebViewDelegate(
    const std::shared_ptr<UIWebView>& webView, const std::shared_ptr<ORVWebViewRenderedCheckerDelegate>& delegate) {
  auto checker = std::make_shared<ORVWebViewRenderedChecker>();
  checker->webView_ = webView;
  checker->delegate_ = delegate;
  return checker;
}

void ORVWebViewRenderedChecker::checkIsContentRenderedInWebView() {
  auto webView = webView_.lock();
  if (!webView || !delegate_.lock() || checking_) return;
  // The snapshot can run code that drops the last outside reference; without this one, clearing
  // checking_ afterwards would write to a destroyed object.
  auto keepAlive = self<ORVWebViewRenderedChecker>();
  checking_ = true;
  const bool rendered = isContentRenderedInWebView(*webView);
  checking_ = false;

  auto delegate = delegate_.lock();
  // The local webView keeps the view alive, so webView_ can be empty here only if setWebView
  // changed it during the snapshot.
  if (!delegate || !webView_.lock()) return;
  if (rendered) {
    delegate->webViewDidRenderContent(webView);
  } else {
    delegate->webViewDidFailToRenderContent(webView);
  }
}

bool ORVWebViewRenderedChecker::isContentRenderedInWebView(UIWebView& webView) {
  std::optional<double> share = percentOfImageOfColor(imageOfWebView(webView), webView.backgroundColor());
  return share && *share < kBackgroundShareOfABlankPage;
}

RGBABitmap ORVWebViewRenderedChecker::imageOfWebView(UIWebView& webView) {
  CGSize size = webView.frame().size;
  int width = static_cast<int>(std::ceil(size.width));
  int height = static_cast<int>(std::ceil(size.height));
  if (width <= 0 || height <= 0) return {};

  RGBABitmap image(width, height);
  const RGBAPixel background = premultipliedPixel(webView.backgroundColor());
  RGBABitmap page = webView.snapshot();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Where the snapshot is smaller than the rounded-up frame, the remaining pixels count as
      // background.
      bool painted = x < page.width() && y < page.height();
      image.pixelAt(x, y) = painted ? over(page.pixelAt(x, y), background) : background;
    }
  }
  return image;
}

std::optional<double> ORVWebViewRenderedChecker::percentOfImageOfColor(const RGBABitmap& image,
                                                                       const UIColorPtr& color) {
  std::optional<CGColor> reference = componentsOf(color);
  if (!reference) return 0.0;
  if (image.isEmpty()) return std::nullopt;
  // The same exact comparison as the platform's colour equality, without
  // making a colour object per pixel.
  std::size_t equal = image.countPixels([&](const RGBAPixel& pixel) {
    CGColor c{pixel.red / 255.0, pixel.green / 255.0, pixel.blue / 255.0, pixel.alpha / 255.0};
    return c == *reference;
  });
  return static_cast<double>(equal) / static_cast<double>(image.pixels().size());
}
