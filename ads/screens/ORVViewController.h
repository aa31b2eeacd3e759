#pragma once
// The base of every screen the ads client puts over the whole application:
// presenting over an application screen (a first screen) or over another ad
// screen (a nested screen), hiding the status bar and keeping the device
// awake while a first screen is shown, the allowed orientations, the two
// full-screen notifications, the screen's life reported to its ad slot, the
// landing-page timing statistics, and leaving when the application returns
// to the foreground.
//
// A presented screen keeps itself alive until it relinquishes the screen.
// Main thread only.

#include <memory>

#include "ads/web/ORVAdScreenFactory.h"
#include "ads/web/ORVAdScreenProtocols.h"
#include "platform/foundation/NSNotification.h"
#include "platform/ui/UIViewController.h"

enum ORVSupportedOrientations : long {
  ORVSupportedOrientationsAny = 1,
  ORVSupportedOrientationsPortrait = 2,
  ORVSupportedOrientationsLandscape = 3,
};

class ORVViewController : public UIViewController,
                          public virtual ORVAdScreenProtocol,
                          public virtual ORVOpenedAdScreen {
 public:
  ORVViewController();
  ~ORVViewController() override;
  NS_DECLARE_CLASS(ORVViewController)

  // Shows the screen over the presenter; nothing but a log line without one
  // or with one that is leaving the screen (popped or dismissed meanwhile):
  // the ad would cover the screens that come after it.
  void presentFromViewController(const std::shared_ptr<UIViewController>& presenter) override;
  // Leaves the screen: the action of every close, done and back-out control.
  // Nothing for a screen that is not presented, so that a second close of a
  // screen tells no one of a second dismissal.
  void relinquishScreen() override;
  // Presented by a screen, or put into the window by the screen itself.
  bool isShownOrComingUp() override;

  long supportedOrientations() const { return supportedOrientations_; }
  // 0 keeps the earlier value.
  void setSupportedOrientations(long orientations) override;
  const std::shared_ptr<ORVSlotProtocol>& slot() const { return slot_; }
  void setSlot(const std::shared_ptr<ORVSlotProtocol>& slot) override { slot_ = slot; }
  std::shared_ptr<ORVSlotProtocol> adSlot() const override { return slot_; }
  bool viewDidAppear() const override { return viewDidAppear_; }

  // The view controller that presents this screen; nil while not presented.
  std::shared_ptr<UIViewController> parent() const { return presentingViewController(); }
  // Not presented by another ad screen (also when not presented at all).
  bool isFirstORVViewController() const;

  // --- for subclasses ---
  virtual bool shouldDismissOnAppClose() { return true; }
  virtual void presentFrom(const std::shared_ptr<UIViewController>& presenter);
  virtual void dismiss();
  virtual void hideStatusBar();
  virtual void restoreStatusBar();
  // Presents from the controller, then runs the did-appear step 0.6 s later
  // whether or not the platform reported the appearance by then.
  void scheduleAppearanceNotificationAndPresentFrom(const std::shared_ptr<UIViewController>& presenter);
  // Hides the status bar again, keeping what was saved at presentation.
  void ensureStatusBarHidden();
  void appDidEnterForeground(const NSNotificationPtr& notification);

  // --- platform hooks ---
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }
  bool shouldAutorotate() const override { return true; }
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
  unsigned long supportedInterfaceOrientations() const override;

 protected:
  bool interactingWithParent() const { return interactingWithParent_; }
  // From the presentation until the screen is relinquished.
  bool wasPresentedFromViewController() const { return wasPresentedFromViewController_; }
  bool statusBarWasHidden() const { return statusBarWasHidden_; }

 private:
  void recordLandingPageDismissal();
  // Puts back what presenting changed, once the platform refused the screen.
  void giveUpRefusedPresentation(bool first);
  // Until this screen takes input, the screen it covers takes none either.
  void holdInputOfTheCoveredScreen();
  void releaseInputOfTheCoveredScreen();

  bool viewDidAppear_ = false;
  bool statusBarWasHidden_ = false;
  bool publisherIdleTimerDisabled_ = false;
  bool interactingWithParent_ = false;
  bool wasPresentedFromViewController_ = false;
  long supportedOrientations_ = ORVSupportedOrientationsAny;
  std::shared_ptr<ORVSlotProtocol> slot_;
  std::shared_ptr<ORVViewController> retainCycle_;
  std::weak_ptr<UIViewController> presenter_;
  std::weak_ptr<UIView> heldInputView_;
};
