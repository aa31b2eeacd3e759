/*
 * Carries one full-screen ad from loading to its single presentation. Both loading roads store the
 * request and then either fail with the usage error or hand it to the slot. The slot answers
 * through its callbacks, which become delegate calls on the main thread. A presentation either
 * goes to the mediated network or moves the slot's web view to the screen built at initialization,
 * and in both cases sets the used flag that blocks later loads and presentations. The destructor
 * detaches the slot, which was given this object as its owner.
 */
#include "ads/slot/ORVInterstitial.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVViewUtilities.h"
#include "ads/slot/ORVAdFetcher.h"
#include "ads/slot/ORVInterstitialAppController.h"
#include "ads/web/ORVWebViewDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIScreen.h"

namespace {
// Seconds to wait for the app-open ad when the user defaults hold no positive value.
constexpr double kDefaultApplicationTimeout = 5;
}  // namespace

std::shared_ptr<ORVInterstitial> ORVInterstitial::init() { return make<ORVInterstitial>(); }

// Runs from make after the constructor, because self needs a shared_ptr that already owns the
// object. The screen is built around the slot's web view here, long before it is presented.
void ORVInterstitial::commonInitialization() {
  auto interstitial = self<ORVInterstitial>();
  slot_ = ORVSlot::initWithFrame(UIScreen::mainScreen()->bounds());
  slot_->setInterstitial(interstitial);
  slot_->setSlotDelegate(interstitial);
  slot_->setAdEventDelegate(interstitial);

  auto webView = slot_->webView();
  viewController_ = ORVWebAppViewController::initWithWebViewForInterstitial(webView, interstitial);
  webView->setViewController(viewController_);

  // Passing the web view as sender keeps actions of other web views away from this interstitial.
  NSNotificationCenter::defaultCenter()->addObserver(interstitial, &ORVInterstitial::webAction,
                                                     kORVDidReceiveWebActionNotification, webView.get());
}

ORVInterstitial::~ORVInterstitial() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // The slot is null when initialization never ran or setSlot cleared it.
  if (!slot_) return;
  // Reporting is finished while the slot still has its web view and its interstitial; the cancel
  // comes last.
  slot_->finishActiveViewReporting();
  if (auto webView = slot_->webView()) webView->setViewController(nullptr);
  slot_->setInterstitial(nullptr);
  slot_->cancelPendingAndFutureActions();
}

void ORVInterstitial::loadRequest(const std::shared_ptr<ORVRequest>& request) {
  // Stored before the used check, since the usage error is built from request_ and must name the
  // request just refused.
  request_ = request;
  if (hasBeenUsed_) {
    sendInterstitialUsageError();
    return;
  }
  slot_->loadRequest(request);
}

bool ORVInterstitial::isReady() const { return slot_->state() == ORVSlotStateValidAd; }

// The used flag is set on both branches, so a mediated ad is spent by one presentation as well.
void ORVInterstitial::presentFromRootViewController(const std::shared_ptr<UIViewController>& rootViewController) {
  if (!canPresentFullScreen()) return;
  if (slot_->isMediating()) {
    slot_->presentMediatedInterstitialFromRootViewController(rootViewController);
  } else {
    auto screen = viewController_;
    // Has to happen before setWebView(nullptr) below, after which the web view can no longer be
    // reached through the slot.
    if (auto webView = slot_->webView()) webView->setDelegate(nullptr);
    if (const auto& ad = slot_->ad()) screen->setSupportedOrientations(ad->supportedOrientations());
    screen->setSlot(slot_);
    slot_->setWebView(nullptr);
    slot_->didMakeAdImpression();
    screen->presentFromViewController(rootViewController);
    // The local screen pointer keeps the controller alive until this method returns.
    viewController_.reset();
  }
  hasPresentedFullScreen();
}

void ORVInterstitial::loadAndDisplayRequestUsingWindowInitialImage(const std::shared_ptr<ORVRequest>& request,
                                                                   const std::shared_ptr<UIWindow>& window,
                                                                   const UIImagePtr& initialImage) {
  // Set even when the used check below refuses the load.
  slot_->setCalledLoadAndDisplayRequest(true);
  request_ = request;
  if (hasBeenUsed_) {
    sendInterstitialUsageError();
    return;
  }
  double timeout = NSUserDefaults::standardUserDefaults()->doubleForKey(ORVAdFetcher::kApplicationTimeoutKey);
  // A missing key reads as 0 and gives 5 seconds; a stored 8 stays 8. Written as a negated
  // comparison, the test also replaces a NaN.
  if (!(timeout > 0)) timeout = kDefaultApplicationTimeout;
  // Built before the load starts, so that the window is covered and an answer arriving during
  // loadRequest already finds the controller.
  interstitialAppController_ = ORVInterstitialAppController::initWithWindowImageTimeoutInterstitial(
      window, initialImage, timeout, self<ORVInterstitial>());
  slot_->loadRequest(request);
}

// The error must not be null. The two flags ask the slot for no reload timer and for its pending
// actions to be cancelled; the delegates hear of the failure through the slot's callback.
void ORVInterstitial::sendInterstitialError(const std::shared_ptr<NSError>& error) {
  ORVMacros::pubLog(error->localizedDescription());
  slot_->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(error, false, true);
}

void ORVInterstitial::sendInterstitialUsageError() {
  sendInterstitialError(ORVRequestError::errorWithCode(kORVErrorInterstitialAlreadyUsed, request_.get()));
}

// The used check comes first: a spent interstitial reports an error to its delegates, while an
// unused one that is not ready just logs.
bool ORVInterstitial::canPresentFullScreen() {
  if (hasBeenUsed_) {
    sendInterstitialUsageError();
    return false;
  }
  if (isReady()) return true;
  ORVMacros::pubLog("Cannot present interstitial. It is not ready.");
  return false;
}

void ORVInterstitial::webAction(const NSNotificationPtr& notification) {
  const auto& info = notification->userInfo();
  auto action = info ? info->objectForKey("a") : nullptr;
  // A notification without user info or without "a" passes as an action; one whose "a" is, say,
  // "close" is ignored.
  if (action && action->description() != "open") return;
  // Only a load under way has work to stop, and it ends as a failure that
  // the publisher hears of; a ready ad stays ready.
  if (!slot_->isMakingRequest() || slot_->state() == ORVSlotStateInvalidated) return;
  slot_->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      ORVRequestError::errorWithCode(kORVErrorInternalError), false, true);
}

// Gives null when there is no screen or the slot has no web view, as after a presentation has
// handed it over.
std::shared_ptr<NSDictionary> ORVInterstitial::coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>& screen) {
  auto webView = slot_->webView();
  if (!webView || !screen) return nullptr;
  return ORVViewUtilities::positionOfView(webView.get(), *screen);
}

// The block holds a strong reference, so a delegate that drops the interstitial during its call
// cannot destroy it midway. The publisher's delegate is looked up after the controller has
// returned, so it sees any change made there.
void ORVInterstitial::tellDelegates(void (ORVInterstitialDelegate::*call)(const std::shared_ptr<ORVInterstitial>&)) {
  auto self = this->self<ORVInterstitial>();
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([self, call] {
    // Held here: the controller may let go of itself while it is called.
    if (auto controller = self->interstitialAppController_) ((*controller).*call)(self);
    if (auto delegate = self->delegate()) ((*delegate).*call)(self);
  });
}

// On the app-open road the controller presents during this call, so the publisher hears of the ad
// after that attempt.
void ORVInterstitial::slotFinishedLoadingAdContent(ORVSlot*) {
  tellDelegates(&ORVInterstitialDelegate::interstitialDidReceiveAd);
}

void ORVInterstitial::slotDidFailToLoadAdContentWithError(ORVSlot*, const std::shared_ptr<NSError>& error) {
  auto self = this->self<ORVInterstitial>();
  // Capturing the error by reference works because the block finishes before this method returns.
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([self, &error] {
    if (auto controller = self->interstitialAppController_) {
      controller->interstitialDidFailToReceiveAdWithError(self, error);
    }
    if (auto delegate = self->delegate()) delegate->interstitialDidFailToReceiveAdWithError(self, error);
  });
}

void ORVInterstitial::slotWillPresentScreen(ORVSlot*) {
  tellDelegates(&ORVInterstitialDelegate::interstitialWillPresentScreen);
}

// The app-open controller gives the window back and detaches here, so the later did-dismiss call
// goes to the publisher's delegate alone.
void ORVInterstitial::slotWillDismissScreen(ORVSlot*) {
  tellDelegates(&ORVInterstitialDelegate::interstitialWillDismissScreen);
}

void ORVInterstitial::slotDidDismissScreen(ORVSlot*) {
  tellDelegates(&ORVInterstitialDelegate::interstitialDidDismissScreen);
}

void ORVInterstitial::slotWillLeaveApplication(ORVSlot*) {
  tellDelegates(&ORVInterstitialDelegate::interstitialWillLeaveApplication);
}
