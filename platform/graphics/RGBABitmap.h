#pragma once
// A bitmap of 8-bit red, green, blue and alpha bytes per pixel, alpha
// premultiplied, rows top to bottom without padding: the layout in which
// rendered pages are handed to code that counts pixels.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

struct RGBAPixel {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
  bool operator==(const RGBAPixel&) const = default;
};

class RGBABitmap {
 public:
  RGBABitmap() = default;
  RGBABitmap(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height) {}
  // Copies an image surface of any cairo format; an unreadable surface gives
  // an empty bitmap.
  static RGBABitmap fromCairoSurface(cairo_surface_t* surface);

  int width() const { return width_; }
  int height() const { return height_; }
  bool isEmpty() const { return pixels_.empty(); }
  const RGBAPixel& pixelAt(int x, int y) const { return pixels_[std::size_t(y) * width_ + x]; }
  RGBAPixel& pixelAt(int x, int y) { return pixels_[std::size_t(y) * width_ + x]; }
  const std::vector<RGBAPixel>& pixels() const { return pixels_; }
  std::size_t countPixels(const std::function<bool(const RGBAPixel&)>& matches) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<RGBAPixel> pixels_;
};
