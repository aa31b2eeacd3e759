/*
 * Swaps a timeline of its own into the shared animator, then on destruction restores the earlier
 * one before setting the held one running from now.
 */
#include "tests/support/ui/HeldAnimations.h"

#include "platform/ui/internal/AnimationTimeline.h"
#include "platform/ui/internal/ViewAnimator.h"

HeldAnimations::HeldAnimations()
    : timeline_(std::make_shared<AnimationTimeline>()), outer_(ViewAnimator::shared().captureInto(timeline_)) {}

HeldAnimations::~HeldAnimations() {
  auto& animator = ViewAnimator::shared();
  animator.captureInto(outer_);
  timeline_->runForward(AnimationTimeline::Clock::now());
  animator.timelineMoved();
}
