/*
 * Runs one slide of a full-screen view, in or out, inside the transition's container.
 * animateTransition stacks the two screens, has a context built with start and end frames, applies
 * the start, animates to the end and reports completion. A presentation derives its frames from
 * the pan's start or the ad's place, and saves the screen's start frame and the picture's end
 * frame. Both dismissals read those saved values, so the same object has to serve a presentation
 * and the dismissal after it.
 */
#include "ads/screens/ORVViewControllerFullScreenSwipeAnimation.h"

namespace {

// The key picks the screen that moves: the incoming one for a presentation, the outgoing one for a
// dismissal.
std::shared_ptr<ORVAnimationContext> contextFor(UIViewControllerContextTransitioning& transitionContext,
                                                const char* controllerKey) {
  auto context = std::make_shared<ORVAnimationContext>();
  context->setAnimatedViewController(transitionContext.viewControllerForKey(controllerKey));
  return context;
}

}  // namespace

void ORVViewControllerFullScreenSwipeAnimation::animateTransition(
    const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) {
  UIViewPtr container = transitionContext->containerView();
  UIViewPtr from = transitionContext->viewForKey(UITransitionContextFromViewKey);
  UIViewPtr to = transitionContext->viewForKey(UITransitionContextToViewKey);
  // The moving screen has to lie on top both ways: presenting, it slides in over the old one;
  // dismissing, it slides off and uncovers the one beneath.
  UIViewPtr below = presenting_ ? from : to;
  UIViewPtr above = presenting_ ? to : from;
  if (below) container->addSubview(below);
  if (above) container->addSubview(above);

  auto& t = *transitionContext;
  std::shared_ptr<ORVAnimationContext> context;
  if (direction_ == 1) {
    context = presenting_ ? animationContextForTopToBottomAnimationPresentationWithTransitionContext(t)
                          : animationContextForTopToBottomAnimationDismissalWithTransitionContext(t);
  } else {
    context = presenting_ ? animationContextForBottomToTopAnimationPresentationWithTransitionContext(t)
                          : animationContextForBottomToTopAnimationDismissalWithTransitionContext(t);
  }
  if (const auto& screenshot = context->draggableViewScreenshot()) {
    screenshot->setFrame(context->draggableViewStartFrame());
    container->addSubview(screenshot);
  }
  UIViewPtr animatedView = context->animatedViewController() ? context->animatedViewController()->view() : nullptr;
  if (animatedView) animatedView->setFrame(context->animatedViewStartFrame());

  UIView::animateWithDuration(
      transitionDuration_,
      [context, animatedView] {
        if (const auto& screenshot = context->draggableViewScreenshot()) {
          screenshot->setFrame(context->draggableViewEndFrame());
        }
        if (animatedView) animatedView->setFrame(context->animatedViewEndFrame());
      },
      [transitionContext, context](bool) {
        // The picture stood in for the ad only while the screens moved.
        if (const auto& screenshot = context->draggableViewScreenshot()) screenshot->removeFromSuperview();
        // UIKit holds the transition open until this call; a cancelled one is reported as not
        // completed.
        transitionContext->completeTransition(!transitionContext->transitionWasCancelled());
      });
}

bool ORVViewControllerFullScreenSwipeAnimation::addDraggableViewScreenshot(ORVAnimationContext& context,
                                                                           const UIView& container, double endY) {
  context.setDraggableViewScreenshot(draggableView_->snapshotViewAfterScreenUpdates(true));
  CGRect place = draggableView_->convertRectToView(draggableView_->bounds(), &container);
  CGRect end = place;
  end.origin.y = endY;
  context.setDraggableViewStartFrame(place);
  context.setDraggableViewEndFrame(end);
  // Saved before the check below, which zeroes it again when the picture is dropped.
  draggableViewEndFrameAfterAnimation_ = end;
  draggableViewShownOnPresentation_ = true;
  if (!removeDraggableViewAnimationIfInvalidForAnimationContext(context)) return true;
  draggableViewShownOnPresentation_ = false;
  return false;
}

std::shared_ptr<ORVAnimationContext>
ORVViewControllerFullScreenSwipeAnimation::animationContextForTopToBottomAnimationPresentationWithTransitionContext(
    UIViewControllerContextTransitioning& transitionContext) {
  auto context = contextFor(transitionContext, UITransitionContextToViewControllerKey);
  UIViewPtr container = transitionContext.containerView();
  CGRect bounds = container->bounds();
  double height = bounds.size.height;
  // Without a moving ad the screen's bottom edge follows the finger; with
  // one it starts at the ad's top edge and pushes the ad down and out.
  double startY = startY_ - height;
  // Cleared first, so that a presentation without an ad does not leave an earlier one's flag to
  // the dismissal.
  draggableViewShownOnPresentation_ = false;
  if (draggableView_ && addDraggableViewScreenshot(*context, *container, height)) {
    // In a container 800 high with the ad's top at 400, the screen starts at -400 with its bottom
    // edge on the ad; both then travel 400 down, the ad to 800 and the screen to 0. Without an ad,
    // a pan begun at 300 starts the screen at -500.
    startY = context->draggableViewStartFrame().origin.y - height;
  }
  CGRect start = CGRectMake(bounds.origin.x, startY, bounds.size.width, height);
  animatedViewFrameBeforeAnimation_ = start;
  context->setAnimatedViewStartFrame(start);
  context->setAnimatedViewEndFrame(bounds);
  return context;
}

std::shared_ptr<ORVAnimationContext>
ORVViewControllerFullScreenSwipeAnimation::animationContextForBottomToTopAnimationPresentationWithTransitionContext(
    UIViewControllerContextTransitioning& transitionContext) {
  auto context = contextFor(transitionContext, UITransitionContextToViewControllerKey);
  UIViewPtr container = transitionContext.containerView();
  CGRect bounds = container->bounds();
  double startY = startY_;
  draggableViewShownOnPresentation_ = false;
  if (draggableView_) {
    double adHeight = draggableView_->bounds().size.height;
    // The ad ends just above the container. With its top at 400 and a height of 50 it goes to -50
    // while the screen goes from 450 to 0: both travel 450, so their edges stay together.
    if (addDraggableViewScreenshot(*context, *container, -adHeight)) {
      CGRect place = context->draggableViewStartFrame();
      startY = place.origin.y + place.size.height;
    }
  }
  CGRect start = CGRectMake(bounds.origin.x, startY, bounds.size.width, bounds.size.height);
  animatedViewFrameBeforeAnimation_ = start;
  context->setAnimatedViewStartFrame(start);
  context->setAnimatedViewEndFrame(bounds);
  return context;
}

std::shared_ptr<ORVAnimationContext>
ORVViewControllerFullScreenSwipeAnimation::animationContextForRestoringAnimationToSavedState(
    UIViewControllerContextTransitioning& transitionContext) {
  auto context = contextFor(transitionContext, UITransitionContextFromViewControllerKey);
  UIViewPtr container = transitionContext.containerView();
  // Only an ad that was pushed out on the way in is brought back on the way out.
  if (draggableView_ && draggableViewShownOnPresentation_) {
    context->setDraggableViewScreenshot(draggableView_->snapshotViewAfterScreenUpdates(true));
    context->setDraggableViewStartFrame(draggableViewEndFrameAfterAnimation_);
    // Measured again rather than remembered, so the picture lands where the ad is now.
    context->setDraggableViewEndFrame(draggableView_->convertRectToView(draggableView_->bounds(), container.get()));
  }
  // Drops the picture when the ad changed size since the presentation, as the saved frame no
  // longer fits it.
  removeDraggableViewAnimationIfInvalidForAnimationContext(*context);
  if (const auto& controller = context->animatedViewController()) {
    context->setAnimatedViewStartFrame(controller->view()->frame());
  }
  // The zero rectangle if this object ran no presentation before.
  context->setAnimatedViewEndFrame(animatedViewFrameBeforeAnimation_);
  return context;
}

bool ORVViewControllerFullScreenSwipeAnimation::removeDraggableViewAnimationIfInvalidForAnimationContext(
    ORVAnimationContext& context) {
  if (draggableView_) {
    CGSize size = draggableView_->bounds().size;
    // The comparison is exact: a 320 x 50 ad shown at half scale converts to 160 x 25 in the
    // container and loses its picture.
    auto keepsSize = [size](CGRect frame) {
      return frame.size.width == size.width && frame.size.height == size.height;
    };
    if (keepsSize(context.draggableViewStartFrame()) && keepsSize(context.draggableViewEndFrame())) return false;
  }
  context.setDraggableViewScreenshot(nullptr);
  context.setDraggableViewStartFrame(CGRectZero);
  context.setDraggableViewEndFrame(CGRectZero);
  draggableViewEndFrameAfterAnimation_ = CGRectZero;
  return true;
}
