#pragma once
// Slides a full-screen view controller in from above or below and back, and
// can push a picture of the ad off the screen in front of it. A
// presentation remembers where it started the screen and left the picture,
// so that the dismissal after it runs the same way back. Main thread.

#include <memory>

#include "ads/screens/ORVAnimationContext.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIViewControllerAnimatedTransitioning.h"
#include "platform/ui/UIViewControllerContextTransitioning.h"

class ORVViewControllerFullScreenSwipeAnimation : public NSObject, public UIViewControllerAnimatedTransitioning {
 public:
  NS_DECLARE_CLASS(ORVViewControllerFullScreenSwipeAnimation)

  void willAnimatePresentation() { presenting_ = true; }
  void willAnimateDismissal() { presenting_ = false; }

  double transitionDuration(UIViewControllerContextTransitioning* transitionContext) override {
    return transitionDuration_;
  }
  void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) override;

  std::shared_ptr<ORVAnimationContext> animationContextForTopToBottomAnimationPresentationWithTransitionContext(
      UIViewControllerContextTransitioning& transitionContext);
  std::shared_ptr<ORVAnimationContext> animationContextForBottomToTopAnimationPresentationWithTransitionContext(
      UIViewControllerContextTransitioning& transitionContext);
  std::shared_ptr<ORVAnimationContext> animationContextForTopToBottomAnimationDismissalWithTransitionContext(
      UIViewControllerContextTransitioning& transitionContext) {
    return animationContextForRestoringAnimationToSavedState(transitionContext);
  }
  std::shared_ptr<ORVAnimationContext> animationContextForBottomToTopAnimationDismissalWithTransitionContext(
      UIViewControllerContextTransitioning& transitionContext) {
    return animationContextForRestoringAnimationToSavedState(transitionContext);
  }
  std::shared_ptr<ORVAnimationContext> animationContextForRestoringAnimationToSavedState(
      UIViewControllerContextTransitioning& transitionContext);
  // The ad's picture may move only when its frames keep the ad's size (a
  // scaled ad's would not); otherwise the picture is dropped, its frames
  // zeroed, and the answer is YES.
  bool removeDraggableViewAnimationIfInvalidForAnimationContext(ORVAnimationContext& context);

  bool presenting() const { return presenting_; }
  bool draggableViewShownOnPresentation() const { return draggableViewShownOnPresentation_; }
  // 1 top to bottom; any other value bottom to top.
  long direction() const { return direction_; }
  void setDirection(long direction) { direction_ = direction; }
  // Where the pan began, in window coordinates.
  double startY() const { return startY_; }
  void setStartY(double y) { startY_ = y; }
  const UIViewPtr& draggableView() const { return draggableView_; }
  void setDraggableView(UIViewPtr view) { draggableView_ = std::move(view); }
  void setTransitionDuration(double seconds) { transitionDuration_ = seconds; }
  CGRect draggableViewEndFrameAfterAnimation() const { return draggableViewEndFrameAfterAnimation_; }
  CGRect animatedViewFrameBeforeAnimation() const { return animatedViewFrameBeforeAnimation_; }

 private:
  // Starts the picture of the ad at its place in the container; false when
  // its movement turned out invalid.
  bool addDraggableViewScreenshot(ORVAnimationContext& context, const UIView& container, double endY);

  bool presenting_ = false;
  bool draggableViewShownOnPresentation_ = false;
  long direction_ = 0;
  double startY_ = 0;
  UIViewPtr draggableView_;
  double transitionDuration_ = 0;
  CGRect draggableViewEndFrameAfterAnimation_ = CGRectZero;
  CGRect animatedViewFrameBeforeAnimation_ = CGRectZero;
};
