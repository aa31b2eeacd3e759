/*
 * Captures an animator's view animations on a private timeline and moves that timeline by hand. A
 * start fills context_ and timeline_ together, updates hold the timeline at a chosen time, and
 * finish or cancel tells the context the outcome and lets the timeline run. A set context_ marks a
 * transition under way.
 */
#include "platform/ui/UIPercentDrivenInteractiveTransition.h"

#include <algorithm>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/internal/AnimationTimeline.h"
#include "platform/ui/internal/ViewAnimator.h"
#include "platform/ui/internal/ViewControllerTransitionContext.h"

NS_REGISTER_CLASS(NSClassDescription::of<UIPercentDrivenInteractiveTransition>());

UIPercentDrivenInteractiveTransition::UIPercentDrivenInteractiveTransition() = default;
UIPercentDrivenInteractiveTransition::~UIPercentDrivenInteractiveTransition() = default;

void UIPercentDrivenInteractiveTransition::startInteractiveTransition(
    const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) {
  auto* ours = dynamic_cast<ViewControllerTransitionContext*>(transitionContext.get());
  if (!ours || !ours->animator()) {
    NSLog("%s cannot drive a transition without its animator.", description());
    return;
  }
  auto animator = ours->animator();
  context_ = transitionContext;
  timeline_ = std::make_shared<AnimationTimeline>();
  duration_ = animator->transitionDuration(transitionContext.get());
  percentComplete_ = 0;
  auto& viewAnimator = ViewAnimator::shared();
  // captureInto answers the previous target, which is put back afterwards so that later animations
  // do not land on this timeline.
  auto outer = viewAnimator.captureInto(timeline_);
  animator->animateTransition(transitionContext);
  viewAnimator.captureInto(outer);
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(double percentComplete) {
  percentComplete_ = std::clamp(percentComplete, 0.0, 1.0);
  if (!context_) return;
  // At 0.25 of a 0.4 second transition the animations are held at 0.1 seconds.
  timeline_->holdAt(percentComplete_ * duration_);
  context_->updateInteractiveTransition(percentComplete_);
  ViewAnimator::shared().timelineMoved();
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
  if (!context_) return;
  // The context must know the outcome before the animations run out, because the animator's
  // completion ends the transition.
  context_->finishInteractiveTransition();
  release(true);
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
  if (!context_) return;
  context_->cancelInteractiveTransition();
  release(false);
}

void UIPercentDrivenInteractiveTransition::release(bool forward) {
  auto now = AnimationTimeline::Clock::now();
  if (forward) {
    timeline_->runForward(now);
  } else {
    timeline_->runBackward(now);
  }
  ViewAnimator::shared().timelineMoved();
  // With context_ empty, a second finish or cancel does nothing.
  context_.reset();
  timeline_.reset();
}
