/*
 * Joins a view to the slot that fills it. The static initializers make the view and then run
 * commonInitialization, which creates the slot; most operations after that use the slot without a
 * check, so nothing else may come before it. A new size, whether it arrives as a frame, bounds or
 * an ad size, goes to setAdSizeAndReload, which resizes the view and then gives the slot a new ad
 * type. The slot's events come back through tellDelegate and leave as calls on the publisher's
 * delegate.
 */
#include "ads/slot/ORVBannerView.h"

#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVViewUtilities.h"
#include "ads/slot/ORVAdType.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIWindow.h"

namespace {
constexpr ORVAdSize kNoAdSize{{0, 0}, 0};

bool sameSize(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }
}  // namespace

void ORVBannerView::logInvalidAdSize(ORVAdSize adSize) {
  ORVMacros::pubLog(stringWithFormat(
      "Unable to set adSize property with %@. Please use one of the standard ad sizes or create a custom ad size "
      "using ORVAdSizeFromCGSize.",
      ORVAdSizeDescription(adSize)));
}

std::shared_ptr<ORVBannerView> ORVBannerView::initWithAdSize(ORVAdSize adSize) {
  return makeWithAdSize<ORVBannerView>(adSize);
}

// The origin is set last, through setFrame. The size stays the same there, so placing the banner
// does not start a reload.
std::shared_ptr<ORVBannerView> ORVBannerView::initWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin) {
  return makeWithAdSizeOrigin<ORVBannerView>(adSize, origin);
}

// The frame gives its origin, the ad size the dimensions: a 100 x 100 frame at (10, 20) with a 320
// x 50 ad size ends as 320 x 50 at (10, 20).
std::shared_ptr<ORVBannerView> ORVBannerView::initWithFrameAdSize(CGRect frame, ORVAdSize adSize) {
  return makeWithFrameAdSize<ORVBannerView>(frame, adSize);
}

std::shared_ptr<ORVBannerView> ORVBannerView::initWithFrame(CGRect frame) {
  return makeWithFrame<ORVBannerView>(frame);
}

void ORVBannerView::commonInitialization(ORVAdSize adSize) {
  // This cannot be done in the constructor: no shared pointer owns the view there yet, and the
  // slot is given one for both of its delegates.
  auto self = this->self<ORVBannerView>();
  slot_ = ORVSlot::initWithFrame(bounds());
  slot_->setSlotDelegate(self);
  slot_->setAdEventDelegate(self);
  auto webView = slot_->webView();
  webView->configureAsAdView();
  setAdView(webView);
  setBackgroundColor(UIColor::clearColor());
  setClipsToBounds(true);
  // Comes after the slot is made, because the size change returns at once without one. No reload,
  // since a new banner has no request to repeat.
  setAdSizeAndReload(adSize, false);
}

ORVBannerView::~ORVBannerView() {
  // The slot is shared through slot() and may outlive the banner, so it is told to stop instead of
  // being left to its own destructor. It is null if commonInitialization never ran.
  if (slot_) {
    slot_->finishActiveViewReporting();
    slot_->cancelPendingAndFutureActions();
  }
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void ORVBannerView::loadRequest(const std::shared_ptr<ORVRequest>& request) {
  // The controller is held weakly, so this also fails when one was set but has been destroyed
  // since.
  if (!rootViewController()) {
    ORVMacros::pubLog(
        stringWithFormat("Must set the rootViewController property of ORVBannerView before calling %@", "loadRequest:"));
    slot_->adFailedToReceiveContentWithError(ORVRequestError::errorWithCode(kORVErrorInvalidRequest, request.get()));
    return;
  }
  slot_->loadRequest(request);
}

std::optional<std::string> ORVBannerView::adUnitID() const { return slot_->adUnitID(); }

void ORVBannerView::setAdUnitID(const std::optional<std::string>& adUnitID) { slot_->setAdUnitID(adUnitID); }

void ORVBannerView::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
  if (controller == rootViewController()) return;
  rootViewController_ = controller;
  if (auto webView = slot_->webView()) webView->setViewController(controller);
  // A mediated ad view gets the controller only when it is itself an ORVBannerView; a view of
  // another class is left as it is.
  if (auto mediated = std::dynamic_pointer_cast<ORVBannerView>(mediatedAdView())) {
    mediated->setRootViewController(controller);
  }
}

ORVAdSize ORVBannerView::adSize() const {
  // A frame set before commonInitialization gets here through setFrame while there is no slot,
  // hence the check.
  return slot_ && slot_->adType() ? slot_->adType()->adSize() : kNoAdSize;
}

void ORVBannerView::setAdSize(ORVAdSize adSize) { setAdSizeAndReload(adSize, true); }

bool ORVBannerView::hasAutoRefreshed() const { return slot_->hasAutoRefreshed(); }

UIViewPtr ORVBannerView::mediatedAdView() const { return slot_ && slot_->isMediating() ? adView_ : nullptr; }

std::optional<std::string> ORVBannerView::adNetworkClassName() const { return slot_->adNetworkClassName(); }

std::shared_ptr<ORVWebView> ORVBannerView::webView() const { return slot_->webView(); }

void ORVBannerView::setAdView(const UIViewPtr& view) {
  // Without this, setting the current view again would take it out and add it back. Null removes
  // the old view and leaves the banner without one.
  if (view == adView_) return;
  if (adView_) adView_->removeFromSuperview();
  adView_ = view;
  if (view) addSubview(view);
}

void ORVBannerView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  // Only a change of size counts: moving a 320 x 50 banner from (0, 0) to (0, 100) keeps its ad,
  // while making it 300 x 250 sets a new ad size and reloads.
  if (!sameSize(ORVAdSizeToCGSize(adSize()), frame.size)) setAdSize(ORVAdSizeFromCGSize(frame.size));
}

void ORVBannerView::setBounds(CGRect bounds) {
  UIView::setBounds(bounds);
  // Needs no comparison of its own, as setAdSizeAndReload ignores an ad size equal to the current
  // one.
  setAdSize(ORVAdSizeFromCGSize(bounds.size));
}

CGSize ORVBannerView::intrinsicContentSize() const { return ORVAdSizeToCGSize(adSize()); }

// An alpha of 0.3 becomes 1.0, and 0 stays 0, so the banner is never half transparent.
void ORVBannerView::setAlpha(CGFloat alpha) { UIView::setAlpha(alpha != 0 ? 1.0 : 0.0); }

void ORVBannerView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  // The slot takes a shared pointer, which is recovered here from the raw one. It is null when the
  // view is leaving its window.
  auto window = newWindow ? std::dynamic_pointer_cast<UIWindow>(newWindow->weak_from_this().lock()) : nullptr;
  slot_->bannerWillMoveToWindow(window);
}

bool ORVBannerView::slotShouldReloadCurrentRequest(ORVSlot*) {
  // The slot keeps its web view hidden until an ad's page has finished: a
  // banner whose first ads failed still refreshes. What the publisher hides
  // is the banner.
  return adView_ && !isHidden() && adView_->superview() != nullptr;
}

std::shared_ptr<NSDictionary> ORVBannerView::coordinatesOfContentInScreen(const std::shared_ptr<UIScreen>& screen) {
  if (!adView_ || !screen) return nullptr;
  return ORVViewUtilities::positionOfView(adView_.get(), *screen);
}

UIViewPtr ORVBannerView::swipeToViewControllerView() { return self<ORVBannerView>(); }

void ORVBannerView::slotDidReceiveAdView(ORVSlot*, const UIViewPtr& view) { setAdView(view); }

void ORVBannerView::setAdSizeAndReload(ORVAdSize adSize, bool reload) {
  if (!slot_ || ORVAdSizesEqual(adSize, this->adSize())) return;
  if (!ORVAdSizeIsValid(adSize)) {
    logInvalidAdSize(adSize);
    return;
  }
  // The base setter: this is the size change itself, not a request for one.
  UIView::setFrame(CGRect{frame().origin, ORVAdSizeToCGSize(adSize)});
  // Until this call adSize() still gives the old size. That is why the frame is set with the base
  // setter: going from 320 x 50 to 300 x 250, the banner's own setFrame would find the two sizes
  // different, call setAdSize and return here without end.
  slot_->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(adSize), reload);
}

void ORVBannerView::tellDelegate(
    const std::function<void(ORVBannerViewDelegate&, const std::shared_ptr<ORVBannerView>&)>& call) {
  // The shared pointer keeps the banner alive even if the delegate lets go of it during the call.
  // The block can borrow the callback by reference because it has finished before this method
  // returns.
  auto self = this->self<ORVBannerView>();
  ORVMacros::runSynchronouslyOnMainThreadWithBlock([self, &call] {
    if (auto delegate = self->delegate()) call(*delegate, self);
  });
}

void ORVBannerView::slotFinishedLoadingAdContent(ORVSlot*) {
  tellDelegate([](ORVBannerViewDelegate& d, const auto& view) { d.adViewDidReceiveAd(view); });
}

void ORVBannerView::slotDidFailToLoadAdContentWithError(ORVSlot*, const std::shared_ptr<NSError>& error) {
  tellDelegate([&error](ORVBannerViewDelegate& d, const auto& view) { d.adViewDidFailToReceiveAdWithError(view, error); });
}

void ORVBannerView::slotWillPresentScreen(ORVSlot*) {
  tellDelegate([](ORVBannerViewDelegate& d, const auto& view) { d.adViewWillPresentScreen(view); });
}

void ORVBannerView::slotWillDismissScreen(ORVSlot*) {
  tellDelegate([](ORVBannerViewDelegate& d, const auto& view) { d.adViewWillDismissScreen(view); });
}

void ORVBannerView::slotDidDismissScreen(ORVSlot*) {
  tellDelegate([](ORVBannerViewDelegate& d, const auto& view) { d.adViewDidDismissScreen(view); });
}

void ORVBannerView::slotWillLeaveApplication(ORVSlot*) {
  tellDelegate([](ORVBannerViewDelegate& d, const auto& view) { d.adViewWillLeaveApplication(view); });
}
