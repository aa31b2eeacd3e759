#pragma once
// The context of one custom view-controller transition: it hands the
// animator (or the interaction controller) the two sides and the container,
// keeps the cancelled state the driver reports and, on the animator's
// completeTransition, runs the view-controller layer's ending once.

#include <functional>
#include <memory>

#include "platform/ui/UIViewControllerAnimatedTransitioning.h"
#include "platform/ui/UIViewControllerContextTransitioning.h"
#include "platform/ui/UIViewControllerInteractiveTransitioning.h"

class ViewControllerTransitionContext : public UIViewControllerContextTransitioning,
                                        public std::enable_shared_from_this<ViewControllerTransitionContext> {
 public:
  struct Side {
    std::shared_ptr<UIViewController> controller;
    // Missing when this side's view takes no part.
    UIViewPtr view;
  };
  ViewControllerTransitionContext(Side from, Side to, UIViewPtr container,
                                  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator,
                                  std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction,
                                  std::function<void(bool didComplete)> ending);

  // Hands the transition to the interaction controller when there is one,
  // else to the animator.
  void start();
  const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator() const { return animator_; }

  UIViewPtr containerView() const override { return container_; }
  std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const override;
  UIViewPtr viewForKey(const std::string& key) const override;
  bool isInteractive() const override { return interactive_; }
  bool transitionWasCancelled() const override { return cancelled_; }
  // The driver moves the animations itself; the context keeps the outcome.
  void updateInteractiveTransition(double percentComplete) override {}
  void finishInteractiveTransition() override { cancelled_ = false; }
  void cancelInteractiveTransition() override { cancelled_ = true; }
  void completeTransition(bool didComplete) override;

 private:
  Side from_, to_;
  UIViewPtr container_;
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animator_;
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interaction_;
  std::function<void(bool)> ending_;
  bool interactive_;
  bool cancelled_ = false;
  bool completed_ = false;
};
