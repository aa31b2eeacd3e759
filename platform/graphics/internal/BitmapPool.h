#pragma once
// Pixel memory for ARGB32 bitmaps the size of a picture, kept when a bitmap
// is destroyed and handed to the next bitmap of the same byte size. A fresh
// multi-megabyte buffer comes straight from newly mapped pages, and the
// first touch of each page costs more than writing the pixels themselves;
// a recycled buffer's pages are already there.

#include <cairo.h>

#include <cstddef>
#include <mutex>
#include <vector>

class BitmapPool {
 public:
  // Sixteen buffers cover a screenful of pictures coming and going; 64 MiB
  // holds five photographs of 2048 x 1536 or a dozen of a screen's size,
  // and is all the idle memory the pool ever keeps from the rest of the
  // process.
  static constexpr std::size_t kDefaultMaximumBuffers = 16;
  static constexpr std::size_t kDefaultMaximumBytes = std::size_t(64) << 20;

  BitmapPool(std::size_t maximumBuffers, std::size_t maximumBytes);
  ~BitmapPool();
  BitmapPool(const BitmapPool&) = delete;
  BitmapPool& operator=(const BitmapPool&) = delete;

  // The one every bitmap of the platform's pictures draws from.
  static BitmapPool& shared();

  // A new ARGB32 image surface whose pixels return to this pool when cairo
  // destroys it; the pool must outlive it. Unless `cleared`, the pixels are
  // left as they come (possibly an earlier bitmap's), for a caller that
  // writes every one. Nothing when the size is not a bitmap's or memory runs
  // out.
  cairo_surface_t* createBitmap(int width, int height, bool cleared);

  std::size_t keptBuffers() const;
  std::size_t keptBytes() const;

 private:
  struct Buffer {
    unsigned char* pixels;
    std::size_t bytes;
  };
  struct Lease;

  unsigned char* take(std::size_t bytes);
  void giveBack(Buffer buffer);
  static void returnLease(void* lease);

  const std::size_t maximumBuffers_;
  const std::size_t maximumBytes_;
  mutable std::mutex lock_;
  std::vector<Buffer> kept_;  // oldest first
  std::size_t keptBytes_ = 0;
};
