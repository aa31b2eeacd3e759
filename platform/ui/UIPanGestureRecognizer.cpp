/*
 * Turns the moves of the tracked touches into one translation and velocity of their common centre.
 * Touches update lastCentre_ in window coordinates, and the translation is lastCentre_ minus
 * origin_, so shifting origin_ is how the code rebases it. The state goes from Possible to Began,
 * then Changed, and finishes as Ended, Cancelled or Failed. A view matters only when a result is
 * read or set.
 */
#include "platform/ui/UIPanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

namespace {

constexpr CGFloat kPanThreshold = 10;

// A vector from window coordinates into the view's (scale and rotation only).
CGPoint vectorInView(CGPoint vector, const UIView* view) {
  if (!view) return vector;
  // Subtracting the converted zero point cancels the view's position: for an unscaled view at
  // (100, 50), the vector (30, 0) gives (-70, -50) less (-100, -50), again (30, 0).
  CGPoint origin = view->convertPointFromView(CGPointZero, nullptr);
  CGPoint tip = view->convertPointFromView(vector, nullptr);
  return {tip.x - origin.x, tip.y - origin.y};
}

CGPoint vectorFromView(CGPoint vector, const UIView* view) {
  if (!view) return vector;
  CGPoint origin = view->convertPointToView(CGPointZero, nullptr);
  CGPoint tip = view->convertPointToView(vector, nullptr);
  return {tip.x - origin.x, tip.y - origin.y};
}

bool isDown(const std::shared_ptr<UITouch>& t) {
  return t->phase() != UITouchPhaseEnded && t->phase() != UITouchPhaseCancelled;
}

}  // namespace

std::size_t UIPanGestureRecognizer::fingersDown() const {
  std::size_t count = 0;
  for (const auto& t : trackedTouches()) count += isDown(t);
  return count;
}

CGPoint UIPanGestureRecognizer::translationInView(const UIView* view) const {
  CGPoint centre = lastCentre_;
  return vectorInView({centre.x - origin_.x, centre.y - origin_.y}, view);
}

void UIPanGestureRecognizer::setTranslation(CGPoint translation, const UIView* view) {
  CGPoint inWindow = vectorFromView(translation, view);
  // Solves translation = lastCentre_ - origin_ for the origin: with the centre at (200, 300), a
  // translation of (50, 0) puts it at (150, 300).
  origin_ = {lastCentre_.x - inWindow.x, lastCentre_.y - inWindow.y};
}

CGPoint UIPanGestureRecognizer::velocityInView(const UIView* view) const { return vectorInView(velocity_, view); }

void UIPanGestureRecognizer::reset() {
  UIGestureRecognizer::reset();
  velocity_ = CGPointZero;
}

void UIPanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesBegan(touches, event);
  // One finger too many fails a pan that has not begun; one under way goes on.
  if (fingersDown() > maximumTouches_) {
    if (state() == UIGestureRecognizerStatePossible) return setState(UIGestureRecognizerStateFailed);
    return;
  }
  // A new finger moves the centre: keep the translation continuous.
  CGPoint translation = translationInView(nullptr);
  // With a translation of (10, 0), a centre that jumps to (150, 100) puts the origin at (140,
  // 100).
  lastCentre_ = locationInView(nullptr);
  origin_ = {lastCentre_.x - translation.x, lastCentre_.y - translation.y};
  lastTime_ = touches.front()->timestamp();
}

void UIPanGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  CGPoint centre = locationInView(nullptr);
  double now = touches.front()->timestamp();
  double dt = now - lastTime_;
  // Must run before lastCentre_ and lastTime_ are overwritten. Events with equal timestamps keep
  // the previous velocity instead of dividing by zero.
  if (dt > 0) velocity_ = {(centre.x - lastCentre_.x) / dt, (centre.y - lastCentre_.y) / dt};
  lastCentre_ = centre;
  lastTime_ = now;
  if (state() == UIGestureRecognizerStatePossible) {
    CGPoint t = translationInView(nullptr);
    // The straight-line distance counts, so a move of (6, 8) is just enough at 10.
    if (fingersDown() >= minimumTouches_ && std::hypot(t.x, t.y) >= kPanThreshold) {
      setState(UIGestureRecognizerStateBegan);
    }
  } else if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
    setState(UIGestureRecognizerStateChanged);
  }
}

void UIPanGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Lifting one of several fingers does not end the pan; lifting the last one does.
  if (fingersDown() > 0) return;
  if (state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged) {
    setState(UIGestureRecognizerStateEnded);
  } else if (state() == UIGestureRecognizerStatePossible) {
    setState(UIGestureRecognizerStateFailed);
  }
}

void UIPanGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  setState(state() == UIGestureRecognizerStatePossible ? UIGestureRecognizerStateFailed
                                                        : UIGestureRecognizerStateCancelled);
}
