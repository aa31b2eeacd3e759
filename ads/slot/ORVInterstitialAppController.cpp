/*
 * Puts itself in as the window's root view controller and keeps what it displaced for the way
 * back. An arriving ad stops the timer and is presented from here; a failure, a dismissal or the
 * time-out restores the window and then breaks the link to the interstitial. That link is a pair
 * of shared pointers, one in each object, so neither is freed through the other until
 * removeSelfAsDelegate has run.
 */
#include "ads/slot/ORVInterstitialAppController.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVInterstitial.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIApplication.h"

std::shared_ptr<ORVInterstitialAppController> ORVInterstitialAppController::initWithWindowImageTimeoutInterstitial(
    const std::shared_ptr<UIWindow>& window, const UIImagePtr& image, double timeout,
    const std::shared_ptr<ORVInterstitial>& interstitial) {
  std::shared_ptr<ORVInterstitialAppController> controller(new ORVInterstitialAppController());
  controller->interstitial_ = interstitial;
  controller->window_ = window;
  // The root controller, the views and the status bar state are read before each is changed, as
  // restoreWindow depends on them. The window must not be null.
  controller->originalRootViewController_ = window->rootViewController();
  controller->storedUserViews_ = window->subviews();
  // Walks the stored list, since removing a view changes the window's own.
  for (const auto& view : controller->storedUserViews_) view->removeFromSuperview();

  auto application = UIApplication::sharedApplication();
  controller->hideStatusBar_ = application->isStatusBarHidden();
  application->setStatusBarHidden(true);

  controller->timeout_ = NSTimer::scheduledTimerWithTimeInterval(timeout, controller,
                                                                 &ORVInterstitialAppController::timeout, nullptr, false);
  CGSize size = window->bounds().size;
  controller->setView(std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height)));
  window->setRootViewController(controller);
  controller->imageView_ = std::make_shared<UIImageView>(image);
  controller->view()->addSubview(controller->imageView_);
  return controller;
}

ORVInterstitialAppController::~ORVInterstitialAppController() {
  if (timeout_) timeout_->invalidate();
  if (imageView_) imageView_->removeFromSuperview();
}

void ORVInterstitialAppController::interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) {
  // Without this the timer could fire while the ad is on screen and take the window back.
  timeout_->invalidate();
  interstitial->presentFromRootViewController(self<ORVInterstitialAppController>());
}

void ORVInterstitialAppController::interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>&,
                                                                           const std::shared_ptr<NSError>& error) {
  timeout_->invalidate();
  // Must precede removeSelfAsDelegate, because recordStatistic does nothing once interstitial_ is
  // gone.
  if (error && error->code() == kORVErrorNoFill) recordStatistic("aoi_nofill");
  restoreWindow();
  removeSelfAsDelegate();
}

void ORVInterstitialAppController::interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>&) {
  restoreWindow();
  removeSelfAsDelegate();
}

// The order matters. The statistic needs the link, which the dismissal step then cuts. The error
// is sent after that, so it reaches the publisher without running this controller's own failure
// path and restoring the window twice. Cancelling comes last, once the failure has been delivered.
void ORVInterstitialAppController::timeout(NSTimer*) {
  // Detaching may drop the last other reference to this controller; the copy below likewise
  // outlives interstitial_, which detaching empties.
  auto keep = self<ORVInterstitialAppController>();
  auto interstitial = interstitial_;
  timeout_->invalidate();
  recordStatistic("aoi_timedout");
  ORVMacros::pubLog("Interstitial request timed out.");
  interstitialWillDismissScreen(interstitial);
  if (!interstitial) return;
  interstitial->sendInterstitialError(
      ORVRequestError::errorWithCode(kORVErrorTimeout, interstitial->request().get()));
  interstitial->cancel();
}

void ORVInterstitialAppController::restoreWindow() {
  UIApplication::sharedApplication()->setStatusBarHidden(hideStatusBar_);
  imageView_->removeFromSuperview();
  // Added in their stored order, so the views stack as before.
  for (const auto& view : storedUserViews_) window_->addSubview(view);
  window_->setRootViewController(originalRootViewController_);
}

void ORVInterstitialAppController::removeSelfAsDelegate() {
  auto keep = self<ORVInterstitialAppController>();
  // Moving the pointer out first makes a second call harmless: it finds null and stops.
  auto interstitial = std::move(interstitial_);
  if (interstitial) interstitial->setInterstitialAppController(nullptr);
}

void ORVInterstitialAppController::recordStatistic(const char* key) {
  if (!interstitial_) return;
  const auto& ad = interstitial_->slot()->ad();
  if (auto statistics = ad ? ad->statistics() : nullptr) statistics->setObjectForKey(NSNumber::numberWithBool(true), key, true);
}
