/*
 * Keeps one process-wide size and scale behind a mutex, so a reader gets a whole size and not half
 * of a new one. The starting size comes from the environment, and the setters replace it later.
 */
#include "platform/ui/internal/ScreenMetrics.h"

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/POSIXNumbers.h"

namespace {

CGSize configuredSize() {
  CGSize size{320, 568};
  if (const char* text = std::getenv("QUORLIN_SCREEN_SIZE")) {
    char* end = nullptr;
    double width = strtodPOSIX(text, &end);
    // For "320x480" the first number stops at the 'x' and the second starts after it. "320" alone
    // gives a height of 0, so the default size stays.
    double height = *end == 'x' ? strtodPOSIX(end + 1, &end) : 0;
    if (width > 0 && height > 0) size = {width, height};
  }
  return size;
}

}  // namespace

ScreenMetrics& ScreenMetrics::main() {
  static auto* metrics = new ScreenMetrics(configuredSize(), 2.0);
  return *metrics;
}

CGSize ScreenMetrics::size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return size_;
}

CGFloat ScreenMetrics::scale() const {
  std::lock_guard<std::mutex> guard(lock_);
  return scale_;
}

void ScreenMetrics::setSize(CGSize size) {
  if (size.width <= 0 || size.height <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  size_ = size;
}

void ScreenMetrics::setScale(CGFloat scale) {
  if (scale <= 0) return;
  std::lock_guard<std::mutex> guard(lock_);
  scale_ = scale;
}
