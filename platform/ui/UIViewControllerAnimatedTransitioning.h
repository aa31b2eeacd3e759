#pragma once
// An animator of a custom view-controller transition: it puts the views
// into the context's container, animates them with the view animations and
// tells the context when they are done.

#include <memory>

class UIViewControllerContextTransitioning;

class UIViewControllerAnimatedTransitioning {
 public:
  virtual ~UIViewControllerAnimatedTransitioning() = default;
  // Seconds the animations take; an interactive driver maps its fractions
  // onto them.
  virtual double transitionDuration(UIViewControllerContextTransitioning* transitionContext) = 0;
  // Starts the animations and, once they end, calls completeTransition with
  // whether the transition went through (!transitionWasCancelled()).
  virtual void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) = 0;
  // Optional: called after completeTransition.
  virtual void animationEnded(bool transitionCompleted) {}
};
