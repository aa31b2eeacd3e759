/*
 * Reads a cairo surface into a bitmap of RGBA pixels, and counts pixels that meet a condition. The
 * surface is first painted onto an image of known layout, whose rows are then unpacked pixel by
 * pixel. A bad surface, an empty area or a failed allocation gives a default-constructed bitmap.
 */
#include "platform/graphics/RGBABitmap.h"

#include <cairo.h>

#include "platform/graphics/internal/BitmapPool.h"

RGBABitmap RGBABitmap::fromCairoSurface(cairo_surface_t* surface) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return {};
  // Drawing into a fresh ARGB32 image normalises every source (other formats,
  // non-image surfaces) to one layout we know how to read.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int width = 0, height = 0;
  if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
    width = cairo_image_surface_get_width(surface);
    height = cairo_image_surface_get_height(surface);
  } else {
    cairo_t* probe = cairo_create(surface);
    // Other surface types have no common size getter; the clip of a fresh context gives their
    // extent and origin.
    cairo_clip_extents(probe, &x1, &y1, &x2, &y2);
    cairo_destroy(probe);
    width = static_cast<int>(x2 - x1);
    height = static_cast<int>(y2 - y1);
  }
  if (width <= 0 || height <= 0) return {};
  cairo_surface_t* image = BitmapPool::shared().createBitmap(width, height, true);
  if (!image) return {};
  cairo_t* cr = cairo_create(image);
  // SOURCE replaces the target's pixels, alpha included, so nothing the image held before blends
  // in.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // Moves the surface's top left corner to 0, 0; for image surfaces x1 and y1 are still 0.
  cairo_set_source_surface(cr, surface, -x1, -y1);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Finishes pending drawing, which cairo requires before the pixel data is read directly.
  cairo_surface_flush(image);

  RGBABitmap bitmap(width, height);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    // Rows are stride bytes apart, which may be more than width * 4.
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t argb = row[x];  // native-endian, premultiplied
      // 0x80402010 becomes red 0x40, green 0x20, blue 0x10 and alpha 0x80; the colours stay
      // premultiplied.
      bitmap.pixelAt(x, y) = RGBAPixel{static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                                       static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24)};
    }
  }
  cairo_surface_destroy(image);
  return bitmap;
}

std::size_t RGBABitmap::countPixels(const std::function<bool(const RGBAPixel&)>& matches) const {
  std::size_t count = 0;
  for (const RGBAPixel& pixel : pixels_) {
    if (matches(pixel)) ++count;
  }
  return count;
}
