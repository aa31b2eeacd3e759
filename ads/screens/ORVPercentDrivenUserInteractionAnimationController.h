#pragma once
// Lets a pan drive the presentation of a full-screen swipe: the finger's
// share of the way from where it began to the screen's edge is the
// fraction shown, and the direction it moves in when it lifts decides
// whether the screen comes in or goes back. It is the presented screen's
// transitioning delegate; dismissals run on the clock. Main thread.

#include <memory>

#include "ads/screens/ORVPercentDrivenUserInteractionAnimationControllerDelegate.h"
#include "ads/screens/ORVViewControllerFullScreenSwipeAnimation.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIPercentDrivenInteractiveTransition.h"
#include "platform/ui/UIViewControllerTransitioningDelegate.h"

class ORVPercentDrivenUserInteractionAnimationController : public UIPercentDrivenInteractiveTransition,
                                                           public UIViewControllerTransitioningDelegate {
 public:
  explicit ORVPercentDrivenUserInteractionAnimationController(
      std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation);
  static std::shared_ptr<ORVPercentDrivenUserInteractionAnimationController> initWithAnimation(
      std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation);
  NS_DECLARE_CLASS(ORVPercentDrivenUserInteractionAnimationController)

  // Changed: updates the fraction; ended: finishes or cancels and tells the
  // delegate. Other states change nothing.
  void handlePanGesture(UIPanGestureRecognizer* recognizer);
  bool isAnimatingTopToBottom() const;
  bool isAnimatingBottomToTop() const { return !isAnimatingTopToBottom(); }

  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController* presented, UIViewController* presenting, UIViewController* source) override;
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController* dismissed) override;
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) override;

  // Held weakly.
  std::shared_ptr<ORVPercentDrivenUserInteractionAnimationControllerDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(const std::shared_ptr<ORVPercentDrivenUserInteractionAnimationControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  const std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation>& transitionAnimation() const {
    return transitionAnimation_;
  }

 private:
  std::weak_ptr<ORVPercentDrivenUserInteractionAnimationControllerDelegate> delegate_;
  std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> transitionAnimation_;
};
