#pragma once
// The phone's one screen: 320 x 568 points in portrait at two pixels per
// point unless configured otherwise. The size may be set with
// QUORLIN_SCREEN_SIZE ("320x480") before first use, or with setSize (for
// tests); windows made afterwards take the new bounds.

#include <memory>
#include <mutex>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

class UIScreen : public NSObject {
 public:
  static std::shared_ptr<UIScreen> mainScreen();
  // The height of the status bar along the top edge.
  static constexpr CGFloat kStatusBarHeight = 20;

  UIScreen(CGSize size, CGFloat scale) : size_(size), scale_(scale) {}
  NS_DECLARE_CLASS(UIScreen)

  CGRect bounds() const;
  CGFloat scale() const;
  // The bounds less the status bar when the application shows it.
  CGRect applicationFrame() const;

  // Sizes with a side of zero or less, and scales of zero or less, are ignored.
  void setSize(CGSize size);
  void setScale(CGFloat scale);

 private:
  mutable std::mutex lock_;
  CGSize size_;
  CGFloat scale_;
};
