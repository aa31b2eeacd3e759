/*
 * Lets a pan on the ad pull up a store product sheet. enableSwipeToViewController attaches the
 * recognizer to the owner's swipe view; handlePanGesture then checks where the touch began,
 * presents the sheet and passes the pan to the animation controller. Direction, touch areas and
 * product come from the configurations of ad_, so without an ad on display no touch is accepted.
 * Separately, canEnableSwipeToViewController reports the ad's position and surroundings to its
 * page.
 */
#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVNotificationCenter.h"
#include "ads/foundation/ORVRectDictionary.h"
#include "ads/slot/ORVSlot.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/web/SKStoreProductViewController.h"

namespace {

// The search starts at the superview, so the view itself is not tested.
bool anySuperviewScrollable(const UIView& view) {
  for (const UIView* ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
    if (dynamic_cast<const UIScrollView*>(ancestor)) return true;
  }
  return false;
}

}  // namespace

// The new values reach the animation when enableSwipeToViewController next reads them, so they
// need to be set before that call. Without configurations nothing happens.
void ORVSlot::setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) {
  if (const auto& configurations = ad_ ? ad_->swipeToViewControllerConfigurations() : nullptr) {
    configurations->setSwipeDirection(direction);
    configurations->setAdDraggable(draggable);
  }
}

std::shared_ptr<ORVSwipeToViewControllerConfigurations> ORVSlot::swipeConfigurations() const {
  return ad_ ? ad_->swipeToViewControllerConfigurations() : nullptr;
}

void ORVSlot::enableSwipeToViewController() {
  auto owner = slotDelegate_.lock();
  // An owner without a root view controller still gets the pull: it
  // presents nothing, but the page hears how the gesture ended.
  if (!owner) return;
  UIViewPtr swipeView = owner->swipeToViewControllerView();
  if (!swipeView) return;
  // Creates the recognizer and animation objects that the lines below use, so it has to come
  // first.
  setUpAnimationController();
  swipeView->addGestureRecognizer(swipeGestureRecognizer_);
  swipeToViewControllerEnabled_ = true;
  animationController_->setDelegate(self<ORVSlot>());
  // Removing the target first keeps a repeated enable from registering it twice, which would
  // handle each pan event twice.
  swipeGestureRecognizer_->removeTarget(this);
  swipeGestureRecognizer_->addTarget(self<ORVSlot>(), &ORVSlot::handlePanGesture);
  auto configurations = swipeConfigurations();
  animation_->setDirection(configurations ? configurations->swipeDirection() : ORVSwipeDirectionNone);
  animation_->setDraggableView(configurations && configurations->adDraggable() ? swipeView : nullptr);
}

void ORVSlot::disableSwipeToViewController() {
  // resetRequestState calls this on every load, even before any swipe was enabled, when the
  // recognizer does not exist yet.
  if (!swipeToViewControllerEnabled_) return;
  swipeToViewControllerEnabled_ = false;
  swipeGestureRecognizer_->removeTarget(this);
  if (auto owner = slotDelegate_.lock()) {
    if (UIViewPtr swipeView = owner->swipeToViewControllerView()) {
      swipeView->removeGestureRecognizer(swipeGestureRecognizer_.get());
    }
  }
}

// Builds the objects once per slot. Later enables reuse them and set only the direction, the
// draggable view, the delegate and the target anew.
void ORVSlot::setUpAnimationController() {
  if (swipeToViewControllerAnimationControllerInitialized_) return;
  swipeToViewControllerAnimationControllerInitialized_ = true;
  animation_ = std::make_shared<ORVViewControllerFullScreenSwipeAnimation>();
  auto configurations = swipeConfigurations();
  animation_->setTransitionDuration(configurations ? configurations->swipeAnimationTransitionDuration()
                                                   : ORVSwipeToViewControllerConfigurations::kDefaultTransitionDuration);
  animationController_ = ORVPercentDrivenUserInteractionAnimationController::initWithAnimation(animation_);
  swipeGestureRecognizer_ = std::make_shared<UIPanGestureRecognizer>();
}

void ORVSlot::handlePanGesture(UIPanGestureRecognizer* recognizer) {
  switch (recognizer->state()) {
    case UIGestureRecognizerStateBegan: {
      // A null view asks for window coordinates, and the null passed to shouldProcessTouch makes
      // it convert from the same ones.
      CGPoint touch = recognizer->locationOfTouch(0, nullptr);
      if (!shouldProcessTouch(touch, nullptr)) {
        // Disabling cancels the pan; its cancellation enables it again.
        recognizer->setEnabled(false);
        return;
      }
      animation_->setStartY(touch.y);
      auto owner = slotDelegate_.lock();
      auto root = owner ? owner->rootViewController() : nullptr;
      auto configurations = swipeConfigurations();
      if (root && configurations && configurations->swipeableInAppStoreProductID()) {
        // The slot holds itself while the sheet is up; productViewControllerDidFinish lets go of
        // this reference.
        strongSlotForSwipeToViewController_ = self<ORVSlot>();
        loadStoreProductViewController();
        root->presentViewController(swipeableStoreProductViewController_, true);
      }
      break;
    }
    case UIGestureRecognizerStateCancelled:
      recognizer->setEnabled(true);
      return;
    default:
      break;
  }
  animationController_->handlePanGesture(recognizer);
}

// The rectangles are in the swipe view's coordinates, hence the conversion. The far edges lie
// outside: a rectangle from 0 with width 100 accepts x = 0 but not x = 100.
bool ORVSlot::shouldProcessTouch(CGPoint point, const UIView* view) const {
  auto owner = slotDelegate_.lock();
  UIViewPtr swipeView = owner ? owner->swipeToViewControllerView() : nullptr;
  auto configurations = swipeConfigurations();
  if (!swipeView || !configurations || !configurations->swipeableRectangles()) return false;
  CGPoint inSwipeView = swipeView->convertPointFromView(point, view);
  for (const CGRect& rectangle : *configurations->swipeableRectangles()) {
    if (CGRectContainsPoint(rectangle, inSwipeView)) return true;
  }
  return false;
}

// The configurations and product ID must exist; handlePanGesture checks both before calling.
void ORVSlot::loadStoreProductViewController() {
  auto productID = swipeConfigurations()->swipeableInAppStoreProductID();
  std::optional<std::string> productKey = productID->description();
  auto sheet = std::dynamic_pointer_cast<SKStoreProductViewController>(
      ORVApplication::sharedApplication()->cachedStoreProductViewControllerForProductID(productKey));
  if (!sheet) {
    sheet = std::make_shared<SKStoreProductViewController>();
    sheet->loadProductWithParameters(
        NSDictionary::withStringKeys({{SKStoreProductParameterITunesItemIdentifier, productID}}), nullptr);
  }
  swipeableStoreProductViewController_ = sheet;
  // Done for cached and new sheets alike, before presentation: the delegate brings the dismissal
  // back here, and the transitioning delegate ties the sheet's appearance to the pan.
  sheet->setDelegate(self<ORVSlot>());
  sheet->setTransitioningDelegate(animationController_);
  sheet->setModalPresentationStyle(UIModalPresentationFullScreen);
}

void ORVSlot::canEnableSwipeToViewController() {
  if (!swipeConfigurations() || !webView_) return;
  auto params = NSDictionary::withStringKeys(
      {{"creativeFrame", ORVDictionaryFromCGRect(webView_->convertRectToView(webView_->bounds(), nullptr))},
       {"deviceFrame", ORVDictionaryFromCGRect(UIScreen::mainScreen()->applicationFrame())},
       {"deviceOrientation", NSStr(ORVDevice::currentDevice()->isOrientationLandscape() ? "landscape" : "portrait")},
       {"anySuperViewScrollable", NSStr(anySuperviewScrollable(*webView_) ? "1" : "0")}});
  // The page hears of a change only.
  if (savedParamsForCheckingSwipeToViewController_ && savedParamsForCheckingSwipeToViewController_->isEqual(params.get())) {
    return;
  }
  setSavedParamsForCheckingSwipeToViewController(params);
  ORVNotificationCenter::postJSNotification("onAdVisible", params, webView_);
}
