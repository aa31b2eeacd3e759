#pragma once
// Views that take the display's wheel and touchpad scrolling. A shown
// window hands the scrolling to the innermost such view under the pointer
// that takes it, else to the next one out.

#include "platform/graphics/CGGeometry.h"

class UIWindow;

// Where a step of scrolling lies in its gesture: a wheel's notch is a
// gesture of its own; a touchpad's smooth scrolling is one gesture of many
// steps, which ends with a step that says so (and moves nothing), or when
// the steps pause.
enum class UIScrollWheelPhase { Notch, Smooth, SmoothEnded };

class UIScrollWheelInput {
 public:
  virtual ~UIScrollWheelInput() = default;
  // At the point, in the view's own coordinates, by points. False when the
  // view can do nothing with it (a scroll view already at its edge that
  // way), so that the view around it may.
  virtual bool scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase phase) = 0;
};

// Wheel scrolling at a point of the window, by points: goes to the innermost
// view under the point that takes it, else nowhere.
void UIWindowScrollWheel(UIWindow* window, CGPoint point, CGFloat deltaX, CGFloat deltaY,
                         UIScrollWheelPhase phase = UIScrollWheelPhase::Notch);
