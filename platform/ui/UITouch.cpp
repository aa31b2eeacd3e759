/*
 * Keeps a finger's current and previous places in window coordinates and converts them to a view's
 * own only when asked. A touch begins with both places equal, and each later move shifts the
 * current place into the previous one before storing the new.
 */
#include "platform/ui/UITouch.h"

#include <chrono>

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

CGPoint UITouch::locationInView(const UIView* view) const {
  return view ? view->convertPointFromView(location_, nullptr) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
  return view ? view->convertPointFromView(previousLocation_, nullptr) : previousLocation_;
}

void UITouch::begin(UIWindow* window, std::shared_ptr<UIView> view, CGPoint point, int tapCount, double timestamp) {
  window_ = window;
  view_ = std::move(view);
  location_ = previousLocation_ = point;
  phase_ = UITouchPhaseBegan;
  tapCount_ = tapCount;
  timestamp_ = timestamp;
}

void UITouch::moveTo(CGPoint point, UITouchPhase phase, double timestamp) {
  previousLocation_ = location_;
  location_ = point;
  phase_ = phase;
  timestamp_ = timestamp;
}

double UITouchClockNow() {
  // A steady clock does not jump when the system time is set, so differences between stamps stay
  // usable.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
