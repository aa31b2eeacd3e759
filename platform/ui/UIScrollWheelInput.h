#pragma once
// Views that take the display's wheel and touchpad scrolling. A shown
// window hands the scrolling to the innermost such view under the pointer.

#include "platform/graphics/CGGeometry.h"

class UIWindow;

class UIScrollWheelInput {
 public:
  virtual ~UIScrollWheelInput() = default;
  // At the point, in the view's own coordinates, by points.
  virtual void scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY) = 0;
};

// Wheel scrolling at a point of the window, by points: goes to the innermost
// view under the point that takes it, else nowhere.
void UIWindowScrollWheel(UIWindow* window, CGPoint point, CGFloat deltaX, CGFloat deltaY);
