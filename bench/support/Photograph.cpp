/*
 * Computes each pixel from sine waves, ramps and a little pseudo-random noise, then encodes the
 * pixbuf in memory as a JPEG of quality 85.
 */
#include "bench/support/Photograph.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>

std::shared_ptr<NSData> photographJPEG(int width, int height, int seed) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  int rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  unsigned noise = 2166136261u + unsigned(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // A linear congruential step; unsigned overflow wraps, so one seed and size give the same
      // pixels each time.
      noise = noise * 1664525u + 1013904223u;
      guint8* p = pixels + std::size_t(y) * rowstride + std::size_t(x) * 3;
      double wave = std::sin((x + seed * 31) * 0.02) * std::cos(y * 0.015);
      // The noise adds 0 to 15 and the wave at most 90 either way, so red stays within 38 to 233.
      p[0] = guint8(std::clamp(128 + 90 * wave + int(noise >> 28), 0.0, 255.0));
      p[1] = guint8((x * 255 / width + (noise >> 29)) & 0xff);
      p[2] = guint8((y * 255 / height + seed * 40) & 0xff);
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "85", nullptr);
  g_object_unref(pixbuf);
  auto data = std::make_shared<NSData>(buffer, size);
  g_free(buffer);
  return data;
}
