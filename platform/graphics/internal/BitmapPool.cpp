#include "platform/graphics/internal/BitmapPool.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

struct BitmapPool::Lease {
  BitmapPool* pool;
  Buffer buffer;
};

BitmapPool::BitmapPool(std::size_t maximumBuffers, std::size_t maximumBytes)
    : maximumBuffers_(maximumBuffers), maximumBytes_(maximumBytes) {}

BitmapPool::~BitmapPool() {
  for (const Buffer& buffer : kept_) std::free(buffer.pixels);
}

BitmapPool& BitmapPool::shared() {
  // Never destroyed: bitmaps held by other statics may be destroyed after it.
  static auto* pool = new BitmapPool(kDefaultMaximumBuffers, kDefaultMaximumBytes);
  return *pool;
}

cairo_surface_t* BitmapPool::createBitmap(int width, int height, bool cleared) {
  static const cairo_user_data_key_t leaseKey{};
  if (width <= 0 || height <= 0) return nullptr;
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  if (stride <= 0) return nullptr;
  std::size_t bytes = std::size_t(stride) * std::size_t(height);
  unsigned char* pixels = take(bytes);
  if (pixels) {
    if (cleared) std::memset(pixels, 0, bytes);
  } else {
    // calloc leaves freshly mapped pages untouched rather than zeroing them.
    pixels = static_cast<unsigned char*>(cleared ? std::calloc(bytes, 1) : std::malloc(bytes));
    if (!pixels) return nullptr;
  }
  auto* lease = new Lease{this, {pixels, bytes}};
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, stride);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_set_user_data(surface, &leaseKey, lease, returnLease) == CAIRO_STATUS_SUCCESS) {
    return surface;
  }
  cairo_surface_destroy(surface);
  returnLease(lease);
  return nullptr;
}

// cairo calls this once the surface is finished and every snapshot of it
// has taken its own copy, so nothing reads the pixels any more.
void BitmapPool::returnLease(void* data) {
  auto* lease = static_cast<Lease*>(data);
  lease->pool->giveBack(lease->buffer);
  delete lease;
}

unsigned char* BitmapPool::take(std::size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // The most recently returned first: its pages are the likeliest to be warm.
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    if (it->bytes != bytes) continue;
    unsigned char* pixels = it->pixels;
    keptBytes_ -= bytes;
    kept_.erase(std::next(it).base());
    return pixels;
  }
  return nullptr;
}

void BitmapPool::giveBack(Buffer buffer) {
  std::vector<unsigned char*> released;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (buffer.bytes > maximumBytes_ || maximumBuffers_ == 0) {
      released.push_back(buffer.pixels);
    } else {
      kept_.push_back(buffer);
      keptBytes_ += buffer.bytes;
      // The oldest make room: they are the least likely to be asked for again.
      std::size_t dropped = 0;
      while (kept_.size() - dropped > maximumBuffers_ || keptBytes_ > maximumBytes_) {
        released.push_back(kept_[dropped].pixels);
        keptBytes_ -= kept_[dropped].bytes;
        ++dropped;
      }
      kept_.erase(kept_.begin(), kept_.begin() + std::ptrdiff_t(dropped));
    }
  }
  // Unmapping large buffers is slow: not while others wait for the lock.
  for (unsigned char* pixels : released) std::free(pixels);
}

std::size_t BitmapPool::keptBuffers() const {
  std::lock_guard<std::mutex> guard(lock_);
  return kept_.size();
}

std::size_t BitmapPool::keptBytes() const {
  std::lock_guard<std::mutex> guard(lock_);
  return keptBytes_;
}
