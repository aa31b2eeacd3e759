/*
 * The pan controller makes one of these two calls when a pan ends, after it has already finished
 * or cancelled the transition itself.
 */
#pragma once
// Told how a pull that the finger drove ended.

class ORVPercentDrivenUserInteractionAnimationController;

class ORVPercentDrivenUserInteractionAnimationControllerDelegate {
 public:
  virtual ~ORVPercentDrivenUserInteractionAnimationControllerDelegate() = default;
  virtual void animationControllerDidFinishAnimationTransition(
      ORVPercentDrivenUserInteractionAnimationController* controller) = 0;
  virtual void animationControllerDidCancelAnimationTransition(
      ORVPercentDrivenUserInteractionAnimationController* controller) = 0;
};
