/*
 * Turns a pan into the progress and the outcome of a full-screen swipe. The transitioning
 * callbacks hand out one shared animation object and, for a presentation, this controller as its
 * interactive part; handlePanGesture then moves that transition while the finger is down and
 * settles it on lift. Progress is worked out from the animation's startY and direction, so both
 * have to be set before the pan changes.
 */
#include "ads/screens/ORVPercentDrivenUserInteractionAnimationController.h"

#include "platform/ui/UIScreen.h"

ORVPercentDrivenUserInteractionAnimationController::ORVPercentDrivenUserInteractionAnimationController(
    std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation)
    : transitionAnimation_(std::move(animation)) {}

std::shared_ptr<ORVPercentDrivenUserInteractionAnimationController>
ORVPercentDrivenUserInteractionAnimationController::initWithAnimation(
    std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation) {
  return std::make_shared<ORVPercentDrivenUserInteractionAnimationController>(std::move(animation));
}

void ORVPercentDrivenUserInteractionAnimationController::handlePanGesture(UIPanGestureRecognizer* recognizer) {
  double y = recognizer->locationInView(nullptr).y;
  double startY = transitionAnimation_->startY();
  switch (recognizer->state()) {
    case UIGestureRecognizerStateChanged: {
      double screenHeight = UIScreen::mainScreen()->bounds().size.height;
      // Downwards the full way is from startY to the bottom edge, upwards from startY to the top.
      // On a screen 800 high, a pull from 200 to 500 gives 300 / 600 = 0.5, and one from 600 up to
      // 450 gives 150 / 600 = 0.25. A finger moved back past its start gives a negative value.
      double progress = transitionAnimation_->direction() == 1 ? (y - startY) / (screenHeight - startY)
                                                                : (startY - y) / startY;
      updateInteractiveTransition(progress);
      break;
    }
    case UIGestureRecognizerStateEnded: {
      // Only where the finger is heading when it lifts counts, not how far
      // it went: a flick along the swipe completes, a drag back cancels.
      double velocity = recognizer->velocityInView(nullptr).y;
      // y grows downwards, so a positive velocity is a downward move. A finger lifted at rest,
      // with velocity 0, cancels.
      bool finish = (isAnimatingTopToBottom() && velocity > 0) || (isAnimatingBottomToTop() && velocity < 0);
      auto delegate = delegate_.lock();
      if (finish) {
        finishInteractiveTransition();
        if (delegate) delegate->animationControllerDidFinishAnimationTransition(this);
      } else {
        cancelInteractiveTransition();
        if (delegate) delegate->animationControllerDidCancelAnimationTransition(this);
      }
      break;
    }
    default:
      break;
  }
}

// A dismissal runs opposite to its presentation: direction 1 comes in downwards and leaves
// upwards. Direction 0 gives false here and so counts as bottom to top.
bool ORVPercentDrivenUserInteractionAnimationController::isAnimatingTopToBottom() const {
  long direction = transitionAnimation_->direction();
  return transitionAnimation_->presenting() ? direction == 1 : direction == 2;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
ORVPercentDrivenUserInteractionAnimationController::animationControllerForPresentedController(
    UIViewController* presented, UIViewController* presenting, UIViewController* source) {
  // One object animates both ways, so it has to be told which way comes next before it is handed
  // over.
  transitionAnimation_->willAnimatePresentation();
  return transitionAnimation_;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
ORVPercentDrivenUserInteractionAnimationController::animationControllerForDismissedController(
    UIViewController* dismissed) {
  transitionAnimation_->willAnimateDismissal();
  return transitionAnimation_;
}

std::shared_ptr<UIViewControllerInteractiveTransitioning>
ORVPercentDrivenUserInteractionAnimationController::interactionControllerForPresentation(
    const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) {
  return self<ORVPercentDrivenUserInteractionAnimationController>();
}
