/*
 * Starts a custom transition, answers lookups of its two sides by key, and ends it once. start
 * passes the context itself on, so a shared_ptr must own it already, and it has to come before
 * completeTransition, which lets go of the animator and the interaction controller.
 */
#include "platform/ui/internal/ViewControllerTransitionContext.h"

const char* const UITransitionContextFromViewControllerKey = "UITransitionContextFromViewControllerKey";
const char* const UITransitionContextToViewControllerKey = "UITransitionContextToViewControllerKey";
const char* const UITransitionContextFromViewKey = "UITransitionContextFromViewKey";
const char* const UITransitionContextToViewKey = "UITransitionContextToViewKey";

// interactive_ reads the member interaction_, since the parameter is moved from by then; this
// relies on interaction_ being declared first. The answer stays true after completion has released
// the interaction controller.
ViewControllerTransitionContext::ViewControllerTransitionContext(
    Side from, Side to, UIViewPtr container, std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction, std::function<void(bool)> ending)
    : from_(std::move(from)),
      to_(std::move(to)),
      container_(std::move(container)),
      animator_(std::move(animator)),
      interaction_(std::move(interaction)),
      ending_(std::move(ending)),
      interactive_(interaction_ != nullptr) {}

void ViewControllerTransitionContext::start() {
  auto self = shared_from_this();
  if (interaction_) {
    interaction_->startInteractiveTransition(self);
  } else {
    animator_->animateTransition(self);
  }
}

std::shared_ptr<UIViewController> ViewControllerTransitionContext::viewControllerForKey(const std::string& key) const {
  if (key == UITransitionContextFromViewControllerKey) return from_.controller;
  if (key == UITransitionContextToViewControllerKey) return to_.controller;
  return nullptr;
}

UIViewPtr ViewControllerTransitionContext::viewForKey(const std::string& key) const {
  if (key == UITransitionContextFromViewKey) return from_.view;
  if (key == UITransitionContextToViewKey) return to_.view;
  return nullptr;
}

void ViewControllerTransitionContext::completeTransition(bool didComplete) {
  if (completed_) return;
  completed_ = true;
  // The ending may drop the last outside reference to this context, whose members are still used
  // after it. With completed_ already set, a nested call from the ending returns at once.
  auto keep = shared_from_this();
  auto ending = std::move(ending_);
  ending(didComplete);
  auto animator = std::move(animator_);
  interaction_.reset();
  animator->animationEnded(didComplete);
}
