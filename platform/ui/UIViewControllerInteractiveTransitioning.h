#pragma once
// A driver of a custom transition that follows the user instead of the
// clock. It starts the transition's animator itself and reports progress,
// finishing or cancelling to the context.

#include <memory>

class UIViewControllerContextTransitioning;

class UIViewControllerInteractiveTransitioning {
 public:
  virtual ~UIViewControllerInteractiveTransitioning() = default;
  virtual void startInteractiveTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) = 0;
};
