#pragma once
// An interaction controller that drives a transition's animator by a
// fraction. On start it runs the animator with its view animations held at
// the beginning; each update puts them at that fraction of the transition's
// duration. Finishing lets them run on to the end from where they are,
// cancelling runs them back to the start (and the context then reports the
// transition as cancelled). The animator's own completion ends the
// transition either way. One transition at a time; main thread only.

#include <memory>

#include "platform/foundation/NSObject.h"
#include "platform/ui/UIViewControllerInteractiveTransitioning.h"

class AnimationTimeline;

class UIPercentDrivenInteractiveTransition : public NSObject, public UIViewControllerInteractiveTransitioning {
 public:
  UIPercentDrivenInteractiveTransition();
  ~UIPercentDrivenInteractiveTransition() override;
  NS_DECLARE_CLASS(UIPercentDrivenInteractiveTransition)

  void startInteractiveTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) override;

  // Seconds the transition takes, as its animator said at the start.
  double duration() const { return duration_; }
  // The last fraction set, between 0 and 1.
  double percentComplete() const { return percentComplete_; }

  // These act on the transition under way; with none they change nothing
  // but the fraction kept. The fraction is held between 0 and 1.
  void updateInteractiveTransition(double percentComplete);
  void finishInteractiveTransition();
  void cancelInteractiveTransition();

 private:
  // Lets the held animations go and forgets the transition.
  void release(bool forward);

  std::shared_ptr<UIViewControllerContextTransitioning> context_;
  std::shared_ptr<AnimationTimeline> timeline_;
  double duration_ = 0;
  double percentComplete_ = 0;
};
