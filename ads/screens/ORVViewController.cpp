/*
 * Takes a full-screen ad screen through its life: presentation, appearance, dismissal,
 * destruction. presentFromViewController makes the screen hold itself through retainCycle_, and
 * relinquishScreen or a refused presentation lets go again. Only the first screen, one not
 * presented over another ORVViewController, tells the slot and changes the status bar and idle
 * timer; nested ones leave these alone. Disabled input on the screen's own view marks an
 * appearance still to come, and viewDidAppear, holdInputOfTheCoveredScreen and relinquishScreen
 * all depend on that mark.
 */
#include "ads/screens/ORVViewController.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVTiming.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UIApplication.h"
#include "platform/graphics/UIColor.h"

namespace {

constexpr double kAppearanceDelay = 0.6;

}  // namespace

ORVViewController::ORVViewController() { setModalTransitionStyle(UIModalTransitionStyleCoverVertical); }

ORVViewController::~ORVViewController() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // A screen that goes away before it appeared would otherwise leave the covered screen without
  // input for good.
  releaseInputOfTheCoveredScreen();
  // The presenting screen is judged by the presenter recorded at
  // presentation: the platform's own link cannot be asked from here.
  bool first = !std::dynamic_pointer_cast<ORVViewController>(presenter_.lock());
  // The slot hears of the finished dismissal only here, when the last reference is gone;
  // relinquishScreen announces just its start. A presenter that no longer exists counts as not
  // being an ad screen.
  if (first && slot_) slot_->adDidDismissScreen();
}

// Zero means no choice and keeps the earlier setting.
void ORVViewController::setSupportedOrientations(long orientations) {
  if (orientations != 0) supportedOrientations_ = orientations;
}

bool ORVViewController::isFirstORVViewController() const {
  return !std::dynamic_pointer_cast<ORVViewController>(parent());
}

bool ORVViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const {
  switch (supportedOrientations_) {
    case ORVSupportedOrientationsPortrait:
      return orientation == UIInterfaceOrientationPortrait;
    case ORVSupportedOrientationsLandscape:
      return orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight;
    default:
      return true;
  }
}

// The mask form of the answer shouldAutorotateToInterfaceOrientation gives; the two switches have
// to change together, or the platform gets conflicting answers.
unsigned long ORVViewController::supportedInterfaceOrientations() const {
  switch (supportedOrientations_) {
    case ORVSupportedOrientationsPortrait:
      return UIInterfaceOrientationMaskPortrait;
    case ORVSupportedOrientationsLandscape:
      return UIInterfaceOrientationMaskLandscape;
    default:
      return UIInterfaceOrientationMaskAll;
  }
}

void ORVViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto view = this->view();
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view->setOpaque(true);
  view->setBackgroundColor(UIColor::blackColor());
  view->setClipsToBounds(true);
}

// Both refusals come before anything is changed, so they need no undoing. After them the state and
// observers are set up first and the platform is asked last, because its appearance callbacks rely
// on that state.
void ORVViewController::presentFromViewController(const std::shared_ptr<UIViewController>& presenter) {
  if (!presenter) {
    ORVMacros::pubLog("No UIViewController supplied to the ad. Cannot continue.");
    return;
  }
  if (presenter->isLeavingTheScreen()) {
    ORVMacros::pubLog("The UIViewController supplied to the ad is leaving the screen. Cannot continue.");
    return;
  }
  auto self = this->self<ORVViewController>();
  presenter_ = presenter;
  // Input stays off until viewDidAppear turns it on; that method also takes this as the sign that
  // its work is still to be done.
  view()->setUserInteractionEnabled(false);
  NSNotificationCenter::defaultCenter()->addObserver(self, &ORVViewController::appDidEnterForeground,
                                                     UIApplicationWillEnterForegroundNotification);
  // The screen owns itself while it is up, so whoever presented it need not keep a reference. Each
  // way out has to reset this, or the screen is never freed.
  retainCycle_ = self;
  wasPresentedFromViewController_ = true;
  NSNotificationCenter::defaultCenter()->postNotificationName(kAdModalViewControllerWillPresentFullScreen, self);

  const bool nested = std::dynamic_pointer_cast<ORVViewController>(presenter) != nullptr;
  if (nested) {
    interactingWithParent_ = false;
    presentFrom(presenter);
  } else {
    interactingWithParent_ = true;
    if (slot_) slot_->adWillPresentScreen();
    hideStatusBar();
    auto application = UIApplication::sharedApplication();
    // The application's own setting is read before it is overwritten, so that it can be put back
    // when the ad leaves.
    publisherIdleTimerDisabled_ = application->isIdleTimerDisabled();
    application->setIdleTimerDisabled(true);
    scheduleAppearanceNotificationAndPresentFrom(presenter);
  }
  // The platform shows one screen over a presenter at a time and refuses the
  // rest: a refused screen must neither keep itself alive (with its web view
  // and its page's process) nor leave the application as if it were shown.
  if (!isShownOrComingUp()) {
    giveUpRefusedPresentation(!nested);
    return;
  }
  // Done only after the refusal check, so a screen that never came up does not block the one
  // beneath it.
  holdInputOfTheCoveredScreen();
}

bool ORVViewController::isShownOrComingUp() {
  return presentingViewController() != nullptr || view()->window() != nullptr;
}

// Takes back, step by step, what presentFromViewController set up. The local self keeps the object
// alive once retainCycle_ is reset, and the final notification pairs with the will-present one
// already sent.
void ORVViewController::giveUpRefusedPresentation(bool first) {
  auto self = this->self<ORVViewController>();
  // The pending delayed call holds the screen strongly and would report an appearance that never
  // happened.
  cancelPreviousPerformRequestsWithTarget(this, "viewDidAppear:");
  NSNotificationCenter::defaultCenter()->removeObserver(this, UIApplicationWillEnterForegroundNotification);
  retainCycle_.reset();
  wasPresentedFromViewController_ = false;
  interactingWithParent_ = false;
  if (first) {
    if (slot_) slot_->adWillDismissScreen();
    restoreStatusBar();
    UIApplication::sharedApplication()->setIdleTimerDisabled(publisherIdleTimerDisabled_);
  }
  NSNotificationCenter::defaultCenter()->postNotificationName(kAdModalViewControllerDidDismissFullScreen, self);
}

// While this screen comes up and waits for its appearance, its own view
// takes no input, and a tap would go through it to the screen it covers: a
// Back there popped the article from under the ad, which then covered the
// list.
void ORVViewController::holdInputOfTheCoveredScreen() {
  auto covered = parent();
  // Input already on in this screen's view means viewDidAppear has run; a hold taken now would
  // miss its release there.
  if (!covered || !covered->isViewLoaded() || view()->isUserInteractionEnabled()) return;
  auto coveredView = covered->view();
  // A view whose input someone else turned off is not recorded, because the release would wrongly
  // turn it on.
  if (!coveredView->isUserInteractionEnabled()) return;
  coveredView->setUserInteractionEnabled(false);
  heldInputView_ = coveredView;
}

// Forgetting the view makes a repeated call harmless, which matters because appearance, dismissal
// and destruction all come through here.
void ORVViewController::releaseInputOfTheCoveredScreen() {
  if (auto coveredView = heldInputView_.lock()) coveredView->setUserInteractionEnabled(true);
  heldInputView_.reset();
}

void ORVViewController::scheduleAppearanceNotificationAndPresentFrom(
    const std::shared_ptr<UIViewController>& presenter) {
  if (!presenter) return;
  presentFrom(presenter);
  auto self = this->self<ORVViewController>();
  // A fallback in case the platform's own appearance call does not come. If that call arrives
  // after 0.3 s, it enables input, and this one at 0.6 s finds input on and skips the work.
  performAfterDelay(self, "viewDidAppear:", kAppearanceDelay, [self] { self->viewDidAppear(false); });
}

void ORVViewController::presentFrom(const std::shared_ptr<UIViewController>& presenter) {
  presenter->presentViewController(self<ORVViewController>(), true);
}

void ORVViewController::dismiss() {
  if (auto presenter = parent()) presenter->dismissViewControllerAnimated(true);
}

void ORVViewController::hideStatusBar() {
  if (modalPresentationStyle() != UIModalPresentationFullScreen) return;
  auto application = UIApplication::sharedApplication();
  statusBarWasHidden_ = application->isStatusBarHidden();
  if (!statusBarWasHidden_) application->setStatusBarHidden(true);
}

void ORVViewController::restoreStatusBar() {
  // A bar that was hidden before the ad came stays hidden.
  if (statusBarWasHidden_ || modalPresentationStyle() != UIModalPresentationFullScreen) return;
  UIApplication::sharedApplication()->setStatusBarHidden(false);
}

// hideStatusBar records the bar's present state, which by now may be the ad's doing. If the bar
// was visible before the ad, the field is false; hiding again would record true and
// restoreStatusBar would then leave the bar hidden, so the first value is put back.
void ORVViewController::ensureStatusBarHidden() {
  bool saved = statusBarWasHidden_;
  hideStatusBar();
  statusBarWasHidden_ = saved;
}

void ORVViewController::viewDidAppear(bool animated) {
  // The platform's call and the delayed one both arrive; the first does the work.
  auto view = this->view();
  if (!view->isUserInteractionEnabled()) {
    UIViewController::viewDidAppear(animated);
    view->setUserInteractionEnabled(true);
    releaseInputOfTheCoveredScreen();
    // For a first screen the flag spans the change between application and ad: it is set when
    // presenting or dismissing starts and cleared once the screen has appeared or disappeared.
    if (isFirstORVViewController() && interactingWithParent_) interactingWithParent_ = false;
  }
  viewDidAppear_ = true;
}

void ORVViewController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  recordLandingPageDismissal();
  if (isFirstORVViewController() && interactingWithParent_) interactingWithParent_ = false;
  viewDidAppear_ = false;
}

void ORVViewController::recordLandingPageDismissal() {
  auto statistics = slot_ ? slot_->adStatistics() : nullptr;
  if (!statistics) return;
  auto now = NSNumber::numberWithUnsignedLongLong(ORVAbsoluteTime::absoluteTimeInMilliseconds());
  statistics->setObjectForKey(now, "tlanding_page_load_dismiss", true);
  // Only a dismissal that follows a recorded click adds a pair: a click at 1000 and a dismissal at
  // 5000 append [1000, 5000] to "tclick".
  if (id clickTime = statistics->objectForKeyedSubscript("tclickcurr")) {
    statistics->addObjectToArrayWithKey(NSArray::arrayWithObjects({clickTime, now}), "tclick", true);
  }
}

void ORVViewController::relinquishScreen() {
  // A second request, or one for a screen that was never presented, stops here, so the slot and
  // the observers hear of a dismissal once.
  if (!wasPresentedFromViewController_) return;
  // Resetting retainCycle_ below may drop the last other reference, so this one keeps the object
  // alive to the end of the method.
  auto self = this->self<ORVViewController>();
  // Whoever hears of the dismissal may let go of the presenter (an app-open
  // controller gives the window back then), yet the presenter has to take
  // the screen down.
  auto presenter = parent();
  view()->setUserInteractionEnabled(false);
  releaseInputOfTheCoveredScreen();
  retainCycle_.reset();
  wasPresentedFromViewController_ = false;
  // Asked before dismiss(), while the link to the presenting screen is still there to be judged.
  if (isFirstORVViewController()) {
    interactingWithParent_ = true;
    if (slot_) slot_->adWillDismissScreen();
    restoreStatusBar();
    UIApplication::sharedApplication()->setIdleTimerDisabled(publisherIdleTimerDisabled_);
  } else {
    interactingWithParent_ = false;
  }
  dismiss();
  NSNotificationCenter::defaultCenter()->postNotificationName(kAdModalViewControllerDidDismissFullScreen, self);
}

void ORVViewController::appDidEnterForeground(const NSNotificationPtr&) {
  if (!shouldDismissOnAppClose()) {
    // The screen stays up, so the status bar is hidden again in case it came back while the
    // application was away.
    ensureStatusBarHidden();
    return;
  }
  auto nestedOver = std::dynamic_pointer_cast<ORVViewController>(parent());
  // The ad screen underneath closes on its own and takes this one down with it. A second dismissal
  // from here would be one too many, so only the self-reference is dropped.
  if (nestedOver && nestedOver->shouldDismissOnAppClose()) {
    retainCycle_.reset();
    return;
  }
  auto self = this->self<ORVViewController>();
  // Put on the main queue so that the screen is taken down after the notification has been
  // delivered, not in the middle of it; the block keeps the screen alive until then.
  NSOperationQueue::mainQueue()->addOperationWithBlock([self] { self->relinquishScreen(); });
}
