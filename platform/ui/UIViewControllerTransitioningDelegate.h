#pragma once
// The object a presented view controller asks for its transitions. Every
// answer is optional: no animator means the platform's own slide, no
// interaction controller means the animator runs on the clock.

#include <memory>

class UIViewController;
class UIViewControllerAnimatedTransitioning;
class UIViewControllerInteractiveTransitioning;

class UIViewControllerTransitioningDelegate {
 public:
  virtual ~UIViewControllerTransitioningDelegate() = default;
  // `source` is the controller that was asked to present; `presenting` is
  // the one that does (its outermost container).
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController* presented, UIViewController* presenting, UIViewController* source) {
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController* dismissed) {
    return nullptr;
  }
  // Asked only when there is an animator, with that animator.
  virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) {
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) {
    return nullptr;
  }
};
