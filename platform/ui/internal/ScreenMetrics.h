#pragma once
// The main screen's size in points and pixels per point, which UIScreen
// reports: 320 x 568 at two pixels per point, unless QUORLIN_SCREEN_SIZE
// ("320x480") names another size when they are first read. Any thread.

#include <mutex>

#include "platform/graphics/CGGeometry.h"

class ScreenMetrics {
 public:
  static ScreenMetrics& main();

  CGSize size() const;
  CGFloat scale() const;
  // Sizes with a side of zero or less, and scales of zero or less, are ignored.
  void setSize(CGSize size);
  void setScale(CGFloat scale);

 private:
  ScreenMetrics(CGSize size, CGFloat scale) : size_(size), scale_(scale) {}

  mutable std::mutex lock_;
  CGSize size_;
  CGFloat scale_;
};
