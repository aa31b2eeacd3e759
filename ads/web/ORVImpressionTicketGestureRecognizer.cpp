/*
 * Follows a finger through four alternating horizontal legs and fires when it lifts on the fourth.
 * The touch operations called by the platform run the base class first and then hand a count or
 * two positions to the overloads that hold the rules. Those share a leg number, 0 before the first
 * move and then 1 to 4, and the length of the current leg. The class keeps its own state beside
 * the platform recognizer's, and a failed one ignores moves until reset().
 */
#include "ads/web/ORVImpressionTicketGestureRecognizer.h"

#include <cmath>

#include "platform/ui/UITouch.h"

ORVImpressionTicketGestureRecognizer::ORVImpressionTicketGestureRecognizer(std::function<void()> action)
    : action_(std::move(action)), vars_(std::make_shared<ORVImpressionTicketGestureRecognizerPrivate>()) {}

void ORVImpressionTicketGestureRecognizer::reset() {
  setGestureState(0);
  setDistanceMoved(0);
  state_ = ORVGestureRecognizerStatePossible;
  UIGestureRecognizer::reset();
}

// Sets both states: its own, which stops further moves, and the platform's, which lets other
// recognizers know.
void ORVImpressionTicketGestureRecognizer::fail() {
  state_ = ORVGestureRecognizerStateFailed;
  UIGestureRecognizer::setState(UIGestureRecognizerStateFailed);
}

void ORVImpressionTicketGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesBegan(touches, event);
  touchesBegan(touches.size());
}

void ORVImpressionTicketGestureRecognizer::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesMoved(touches, event);
  if (touches.empty()) return;
  const auto& touch = touches.front();
  touchesMoved(touch->locationInView(view()), touch->previousLocationInView(view()));
}

void ORVImpressionTicketGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesEnded(touches, event);
  touchesEnded();
}

void ORVImpressionTicketGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  UIGestureRecognizer::touchesCancelled(touches, event);
  touchesCancelled();
}

void ORVImpressionTicketGestureRecognizer::touchesBegan(std::size_t touchCount) {
  if (touchCount != 1) fail();
}

void ORVImpressionTicketGestureRecognizer::addStep(double dx) {
  // The fraction is dropped at every step, not at the end: 5 plus 0.9 stays 5, so very small steps
  // do not lengthen a leg.
  setDistanceMoved(static_cast<std::uint64_t>(std::floor(static_cast<double>(distanceMoved()) + dx)));
}

void ORVImpressionTicketGestureRecognizer::turn(double dx, int nextLeg) {
  // A leg of 14 fails and one of 15 may turn. The step that turned already belongs to the next
  // leg: a turn by 4.6 starts it at 4.
  if (distanceMoved() < kMinimumLegLength) return fail();
  setDistanceMoved(static_cast<std::uint64_t>(std::floor(dx)));
  setGestureState(nextLeg);
}

void ORVImpressionTicketGestureRecognizer::touchesMoved(CGPoint location, CGPoint previousLocation) {
  if (state_ == ORVGestureRecognizerStateFailed) return;
  // Measured against the previous position only, so a slow drift over many steps is accepted.
  if (std::fabs(location.y - previousLocation.y) > kVerticalTolerance) return fail();
  double dx = std::fabs(location.x - previousLocation.x);
  // Both are true when x has not changed, so such a step extends the current leg by 0 and is never
  // taken for a turn.
  bool right = location.x >= previousLocation.x;
  bool left = location.x <= previousLocation.x;
  switch (gestureState()) {
    case 0:
      // The first move may not go left; one with no sideways movement still begins leg 1.
      if (location.x < previousLocation.x) return fail();
      addStep(dx);
      setGestureState(1);
      return;
    case 1:
      return right ? addStep(dx) : turn(dx, 2);
    case 2:
      return left ? addStep(dx) : turn(dx, 3);
    case 3:
      return right ? addStep(dx) : turn(dx, 4);
    case 4:
      // There is no fifth leg, so turning right again fails the gesture.
      return left ? addStep(dx) : fail();
    default:
      return fail();
  }
}

void ORVImpressionTicketGestureRecognizer::touchesEnded() {
  // Being on leg 4 is enough; the minimum length is checked only at turns, so the last leg may be
  // short.
  if (state_ == ORVGestureRecognizerStatePossible && gestureState() == 4) {
    state_ = ORVGestureRecognizerStateRecognized;
    // The platform asks the delegate whether to begin and fires the targets.
    UIGestureRecognizer::setState(UIGestureRecognizerStateEnded);
    // The delegate may have refused, and then the action must not run. The qualified call is
    // needed because this class's own state() hides the platform's.
    if (UIGestureRecognizer::state() == UIGestureRecognizerStateFailed) {
      state_ = ORVGestureRecognizerStateFailed;
      return;
    }
    if (action_) action_();
    return;
  }
  fail();
  setGestureState(0);
}

void ORVImpressionTicketGestureRecognizer::touchesCancelled() {
  // Failing comes first so that the platform hears of it; reset() then sets this class's own state
  // back to possible.
  fail();
  reset();
}
