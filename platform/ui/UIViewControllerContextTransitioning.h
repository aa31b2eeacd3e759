#pragma once
// What a custom transition between two view controllers is told while it
// runs: the container view that holds the moving views, the controllers
// and views on either side, whether it is driven interactively and whether
// that driving was cancelled. The animator reports the end with
// completeTransition; until then the controllers stay mid-transition.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/UIView.h"

class UIViewController;

// Keys of viewControllerForKey and viewForKey.
extern const char* const UITransitionContextFromViewControllerKey;
extern const char* const UITransitionContextToViewControllerKey;
extern const char* const UITransitionContextFromViewKey;
extern const char* const UITransitionContextToViewKey;

class UIViewControllerContextTransitioning {
 public:
  virtual ~UIViewControllerContextTransitioning() = default;

  // The view the animator puts the moving views into; it covers the window
  // for the length of the transition.
  virtual UIViewPtr containerView() const = 0;
  // The controller leaving (from) or coming (to); nothing for another key.
  virtual std::shared_ptr<UIViewController> viewControllerForKey(const std::string& key) const = 0;
  // The view to move for that side; nothing when that side's view stays
  // where it is (the presenter's, under a screen that does not cover it).
  virtual UIViewPtr viewForKey(const std::string& key) const = 0;
  // Whether an interaction controller drives the transition.
  virtual bool isInteractive() const = 0;
  virtual bool transitionWasCancelled() const = 0;

  // What the interactive driver reports as the finger goes: the fraction
  // done, and at the end whether the transition goes through or back.
  virtual void updateInteractiveTransition(double percentComplete) = 0;
  virtual void finishInteractiveTransition() = 0;
  virtual void cancelInteractiveTransition() = 0;

  // The animator's word that its animations have ended: YES when the new
  // controller took the screen, NO when the old one keeps it. Later calls
  // are ignored.
  virtual void completeTransition(bool didComplete) = 0;
};
