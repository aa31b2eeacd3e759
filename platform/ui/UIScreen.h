#pragma once
// The phone's one screen: 320 x 568 points in portrait at two pixels per
// point unless configured otherwise. The size may be set with
// QUORLIN_SCREEN_SIZE ("320x480") before first use.

#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

class UIScreen : public NSObject {
 public:
  static std::shared_ptr<UIScreen> mainScreen();
  // The height of the status bar along the top edge.
  static constexpr CGFloat kStatusBarHeight = 20;

  NS_DECLARE_CLASS(UIScreen)

  CGRect bounds() const;
  CGFloat scale() const;
  // The bounds less the status bar when the application shows it.
  CGRect applicationFrame() const;

 private:
  UIScreen() = default;
};
