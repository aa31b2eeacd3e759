/*
 * Measures one stroke from where the touches began and settles it while they move. The start point
 * and time are stored when touches begin; each later move with the required number of touches is
 * checked first for time, then for length. The first move that is long enough in time decides
 * between recognized and failed.
 */
#include "platform/ui/UISwipeGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UITouch.h"

namespace {
constexpr CGFloat kSwipeLength = 50;
constexpr double kSwipeTime = 0.5;
}  // namespace

void UISwipeGestureRecognizer::reset() { UIGestureRecognizer::reset(); }

void UISwipeGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesBegan(touches, event);
  if (trackedTouches().size() > touchesRequired_) return setState(UIGestureRecognizerStateFailed);
  // Each further finger up to the required number sets the start again, so length and time count
  // from the last to land.
  start_ = locationInView(nullptr);
  startTime_ = touches.front()->timestamp();
}

void UISwipeGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  if (trackedTouches().size() != touchesRequired_) return;
  CGPoint p = locationInView(nullptr);
  CGFloat dx = p.x - start_.x, dy = p.y - start_.y;
  if (touches.front()->timestamp() - startTime_ > kSwipeTime) return setState(UIGestureRecognizerStateFailed);
  bool horizontal = std::fabs(dx) >= std::fabs(dy);
  CGFloat along = horizontal ? std::fabs(dx) : std::fabs(dy);
  CGFloat across = horizontal ? std::fabs(dy) : std::fabs(dx);
  if (along < kSwipeLength) return;
  unsigned stroke = horizontal ? (dx > 0 ? UISwipeGestureRecognizerDirectionRight : UISwipeGestureRecognizerDirectionLeft)
                               : (dy > 0 ? UISwipeGestureRecognizerDirectionDown : UISwipeGestureRecognizerDirectionUp);
  // Strokes that wander off their line are no swipe.
  bool straight = across <= along / 2;
  // A stroke 60 to the right and 20 down passes, since 20 is within half of 60; with 40 down it
  // fails.
  setState((direction_ & stroke) && straight ? UIGestureRecognizerStateRecognized : UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Lifted before the stroke was long enough; a state already settled is left alone.
  if (state() == UIGestureRecognizerStatePossible) setState(UIGestureRecognizerStateFailed);
}

void UISwipeGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  setState(UIGestureRecognizerStateFailed);
}
