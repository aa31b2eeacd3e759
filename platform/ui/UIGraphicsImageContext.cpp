/*
 * Keeps a stack of Cairo bitmap surfaces for each thread, so image contexts can nest. Beginning
 * one makes it the current drawing context, asking for the image copies its pixels, and ending it
 * releases the top entry. Every begin therefore needs an end on the same thread.
 */
#include "platform/ui/UIGraphicsImageContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/graphics/CGContext.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

namespace {

// Owns one reference to the surface, which UIGraphicsEndImageContext releases by hand after
// destroying the context that draws on it.
struct ImageContext {
  cairo_surface_t* surface;
  std::unique_ptr<CGContext> context;
  CGFloat scale;
};

std::vector<ImageContext>& imageContexts() {
  static thread_local std::vector<ImageContext> contexts;
  return contexts;
}

}  // namespace

void UIGraphicsBeginImageContext(CGSize size) { UIGraphicsBeginImageContextWithOptions(size, false, 1); }

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque, CGFloat scale) {
  if (scale <= 0) scale = UIWindow::keyWindow() ? UIWindow::keyWindow()->screenScale() : UIScreen::mainScreen()->scale();
  // Partial pixels round up: 10.2 points at scale 2 is 20.4, so 21 pixels. An empty size still
  // gets one pixel.
  int width = std::max(1, int(std::ceil(size.width * scale)));
  int height = std::max(1, int(std::ceil(size.height * scale)));
  cairo_surface_t* surface =
      cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  // Lets callers draw in points while the surface is sized in pixels.
  cairo_scale(cr, scale, scale);
  auto context = std::make_unique<CGContext>(cr);
  cairo_destroy(cr);  // the context keeps its own reference
  UIGraphicsPushContext(context.get());
  imageContexts().push_back({surface, std::move(context), scale});
}

UIImagePtr UIGraphicsGetImageFromCurrentImageContext() {
  auto& contexts = imageContexts();
  // Gives null when another context has been pushed on top, since the bitmap is then not the
  // current one.
  if (contexts.empty() || UIGraphicsGetCurrentContext() != contexts.back().context.get()) return nullptr;
  const ImageContext& current = contexts.back();
  cairo_surface_flush(current.surface);
  int width = cairo_image_surface_get_width(current.surface);
  int height = cairo_image_surface_get_height(current.surface);
  // A separate surface, so later drawing does not alter the returned image. The copy has an alpha
  // channel even when the context was opaque.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, current.surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return std::make_shared<UIImage>(copy, current.scale);
}

void UIGraphicsEndImageContext() {
  auto& contexts = imageContexts();
  if (contexts.empty()) return;
  // Pops only its own context, leaving one pushed on top of it in place.
  if (UIGraphicsGetCurrentContext() == contexts.back().context.get()) UIGraphicsPopContext();
  contexts.back().context.reset();
  cairo_surface_destroy(contexts.back().surface);
  contexts.pop_back();
}
