/*
 * Runs the state machine shared by gesture recognizers and tracks their touches. Subclasses call
 * setState, which may refuse the start, hold it back or accept it, then tells the window, the
 * targets and the recognizers waiting on this one, in that order. Waiting is linked both ways:
 * requiredToFail_ is consulted at the start, and dependents_ is notified of the outcome. reset()
 * returns to the possible state for the next sequence.
 */
#include "platform/ui/UIGestureRecognizer.h"

#include <algorithm>

#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

UIGestureRecognizer::UIGestureRecognizer(const id& target, Action action) { addTarget(target, std::move(action)); }

UIGestureRecognizer::~UIGestureRecognizer() = default;

void UIGestureRecognizer::addTarget(const id& target, Action action) {
  if (action) targets_.push_back({target, target != nullptr, std::move(action)});
}

void UIGestureRecognizer::removeTarget(const NSObject* target) {
  // A target that has already died locks to null and so does not match a given pointer; passing
  // null removes all registrations.
  std::erase_if(targets_, [target](const Target& t) { return !target || t.target.lock().get() == target; });
}

bool UIGestureRecognizer::isTerminal() const {
  return state_ == UIGestureRecognizerStateEnded || state_ == UIGestureRecognizerStateCancelled ||
         state_ == UIGestureRecognizerStateFailed;
}

bool UIGestureRecognizer::hasRecognized() const {
  return state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged ||
         state_ == UIGestureRecognizerStateEnded;
}

// Asks both delegates, each with its own recognizer as the first argument; one yes is enough.
bool UIGestureRecognizer::recognizesSimultaneouslyWith(UIGestureRecognizer* other) {
  if (auto d = delegate(); d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(this, other)) {
    return true;
  }
  auto d = other->delegate();
  return d && d->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(other, this);
}

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
  if (state == state_) {
    // Repeating Changed still notifies, since each move of a continuous gesture is news; other
    // repeats do nothing.
    if (state == UIGestureRecognizerStateChanged) sendActions();
    return;
  }
  // Going straight from Possible to Ended also counts as a start, as for a gesture recognized in
  // one step.
  bool starting = state_ == UIGestureRecognizerStatePossible &&
                  (state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateEnded);
  auto keep = self<UIGestureRecognizer>();
  if (starting) {
    // A refusal becomes a failure, which still reaches the dependents below and frees them to go
    // on.
    if (auto d = delegate(); d && !d->gestureRecognizerShouldBegin(this)) state = UIGestureRecognizerStateFailed;
    for (auto& weak : requiredToFail_) {
      auto other = weak.lock();
      if (!other || state == UIGestureRecognizerStateFailed) continue;
      if (other->hasRecognized()) {
        state = UIGestureRecognizerStateFailed;
      } else if (other->state() == UIGestureRecognizerStatePossible) {
        // state_ stays Possible while waiting. Say a single tap waits for a double tap: its Ended
        // (3) is parked here, and when the double tap fails, requiredRecognizerEnded calls
        // setState(3) again. All checks are then repeated, so a second undecided recognizer holds
        // it once more.
        pendingState_ = state;  // held until the other one fails
        return;
      }
    }
  }
  // Cleared before anything is notified, so that a nested call cannot replay the held state.
  pendingState_ = UIGestureRecognizerStatePossible;
  state_ = state;
  if (starting && state != UIGestureRecognizerStateFailed) UIWindow::gestureRecognizerDidRecognize(this);
  if (state != UIGestureRecognizerStateFailed && state != UIGestureRecognizerStatePossible) sendActions();
  // Dependents hear of the outcome at the start, not again at a normal end: Began reports
  // recognized, and a later Ended tells them nothing.
  if (state == UIGestureRecognizerStateFailed || starting || state == UIGestureRecognizerStateCancelled) {
    bool recognized = state != UIGestureRecognizerStateFailed && state != UIGestureRecognizerStateCancelled;
    // Copied because a dependent's actions may add further dependents during the loop.
    auto dependents = dependents_;
    for (auto& weak : dependents) {
      if (auto dependent = weak.lock()) dependent->requiredRecognizerEnded(recognized);
    }
  }
  if (isTerminal()) UIWindow::gestureRecognizerDidEnd(this);
}

void UIGestureRecognizer::requiredRecognizerEnded(bool recognized) {
  if (state_ != UIGestureRecognizerStatePossible) return;
  if (recognized) {
    pendingState_ = UIGestureRecognizerStatePossible;
    // Goes through setState so that this recognizer's own dependents learn of the failure in turn.
    setState(UIGestureRecognizerStateFailed);
  } else if (pendingState_ != UIGestureRecognizerStatePossible) {
    setState(pendingState_);
  }
}

void UIGestureRecognizer::sendActions() {
  auto targets = targets_;
  for (const Target& t : targets) {
    if (!t.hasTarget) {
      // The copied list lets actions add or remove targets; a change takes effect from the next
      // send.
      t.action(this);
    } else if (auto target = t.target.lock()) {
      t.action(this);
    }
  }
}

void UIGestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled && (state_ == UIGestureRecognizerStateBegan || state_ == UIGestureRecognizerStateChanged)) {
    setState(UIGestureRecognizerStateCancelled);
  }
}

void UIGestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other) {
  if (!other || other.get() == this) return;
  // Both links are weak, so two recognizers never keep each other alive. A null or self
  // requirement is ignored above, as waiting for itself could never finish.
  requiredToFail_.push_back(other);
  other->dependents_.push_back(self<UIGestureRecognizer>());
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
  if (touches_.empty()) return CGPointZero;
  CGFloat x = 0, y = 0;
  for (const auto& touch : touches_) {
    CGPoint p = touch->locationInView(view);
    x += p.x;
    y += p.y;
  }
  // The mean of the touches: (10, 20) and (30, 40) give (20, 30). The empty case returned earlier,
  // which avoids dividing by zero.
  return {x / touches_.size(), y / touches_.size()};
}

CGPoint UIGestureRecognizer::locationOfTouch(std::size_t index, const UIView* view) const {
  return index < touches_.size() ? touches_[index]->locationInView(view) : CGPointZero;
}

void UIGestureRecognizer::reset() {
  // Set directly rather than through setState, so no action runs and no dependent is told.
  state_ = UIGestureRecognizerStatePossible;
  pendingState_ = UIGestureRecognizerStatePossible;
  touches_.clear();
}

void UIGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent*) {
  // Finished touches linger from touchesEnded for the actions to read; they are dropped here so
  // they do not distort the new count and centre.
  std::erase_if(touches_, [](const auto& t) {
    return t->phase() == UITouchPhaseEnded || t->phase() == UITouchPhaseCancelled;
  });
  for (const auto& touch : touches) {
    if (std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) touches_.push_back(touch);
  }
}

void UIGestureRecognizer::touchesMoved(const UITouchSet&, UIEvent*) {}

void UIGestureRecognizer::touchesEnded(const UITouchSet& touches, UIEvent*) {
  // Ended touches stay readable for the actions the ending fires; the
  // next sequence starts from reset().
}

void UIGestureRecognizer::touchesCancelled(const UITouchSet& touches, UIEvent*) {}
