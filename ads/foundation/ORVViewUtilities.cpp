/*
 * Reports where a view lies on the screen and draws a view into a bitmap. The two functions share
 * no state: the first only reads frames through the view's superview and window, and the second
 * draws through a temporary cairo surface that it creates and frees itself.
 */
#include "ads/foundation/ORVViewUtilities.h"

#include <cairo.h>

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIWindow.h"

std::shared_ptr<NSDictionary> ORVViewUtilities::positionOfView(const UIView* view, const UIScreen& screen) {
  CGRect applicationFrame = screen.applicationFrame();
  CGFloat W = applicationFrame.size.width;
  CGFloat H = applicationFrame.size.height;
  // A view outside a window has no screen position, so the result is null and not a dictionary of
  // zeros.
  if (!view || !view->superview() || !view->window()) return nullptr;
  UIWindow* window = view->window();
  // A frame is given in the superview's coordinates, so the superview converts it; the window's
  // origin is then added to reach screen coordinates.
  CGRect inWindow = view->superview()->convertRectToView(view->frame(), window);
  CGRect R = CGRectOffset(inWindow, window->frame().origin.x, window->frame().origin.y);
  CGFloat w = view->frame().size.width;
  CGFloat h = view->frame().size.height;
  // With W = 320, a view 50 wide at x = -50 ends at 0 and is not visible, while at x = -49 it is.
  // Only the view's own hidden flag is consulted, not those of its ancestors.
  bool visible = !view->isHidden() && R.origin.x + w > 0 && R.origin.y + h > 0 && R.origin.x <= W && R.origin.y <= H;
  return NSDictionary::withStringKeys({{"x", NSNumber::numberWithFloat(static_cast<float>(R.origin.x))},
                                       {"y", NSNumber::numberWithFloat(static_cast<float>(R.origin.y))},
                                       {"width", NSNumber::numberWithFloat(static_cast<float>(R.size.width))},
                                       {"height", NSNumber::numberWithFloat(static_cast<float>(R.size.height))},
                                       {"visible", NSNumber::numberWithBool(visible)}});
}

std::optional<RGBABitmap> orv_render(UIView& view) {
  CGSize size = view.bounds().size;
  // Rounds up so a fractional edge is kept: a width of 10.2 gives 11 pixels.
  int width = static_cast<int>(std::ceil(size.width));
  int height = static_cast<int>(std::ceil(size.height));
  if (width <= 0 || height <= 0) return std::nullopt;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cairo = cairo_create(surface);
  {
    CGContext context(cairo);
    view.renderInContext(&context);
  }
  cairo_destroy(cairo);
  // Pending drawing must reach the surface before its pixels are read, and the bitmap is made
  // before the surface is freed.
  cairo_surface_flush(surface);
  RGBABitmap bitmap = RGBABitmap::fromCairoSurface(surface);
  cairo_surface_destroy(surface);
  return bitmap;
}
