/*
 * Builds an ad slot around its web view, connects it to its collaborators, takes it apart again,
 * and decides what a change of ad type does to a load in progress. Cancelling comes in two
 * strengths: one stops current work, the other also drops the owner and ends reloading. While the
 * slot is mediating, ad type changes, interstitial presentation and the adapter's class name go
 * through the mediation glue.
 */
#include "ads/slot/ORVSlot.h"

#include <mutex>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/foundation/ORVWeakTimerTarget.h"
#include "ads/screens/ORVAdScreens.h"
#include "ads/slot/ORVEarlyActivities.h"
#include "ads/slot/ORVMAdapterOrvaneMobileAds.h"
#include "ads/slot/ORVSlotCollaborators.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UIApplication.h"

std::shared_ptr<ORVSlot> ORVSlot::initWithFrame(CGRect frame) {
  static std::once_flag classInitialized;
  // Runs for the first slot only. Creating a slot from inside this block would wait on the same
  // flag forever.
  std::call_once(classInitialized, [] {
    ORVRunEarlyActivities();
    // Before this slot's ad can be clicked, its opener has screens to show.
    ORVAdScreens::install();
  });
  // The shared pointer must exist before the second stage, which passes the slot itself to
  // observers and collaborators; the constructor cannot do that yet.
  std::shared_ptr<ORVSlot> slot(new ORVSlot(frame));
  slot->setUpAfterCreation();
  return slot;
}

ORVSlot::ORVSlot(CGRect frame)
    : adType_(ORVAdType::interstitialAdType()), slotStats_(std::make_shared<ORVSlotStatistics>()) {
  webView_ = ORVWebView::initWithFrame(frame);
  webView_->configureAsAdView();
  activeViewMonitoredView_ = webView_;
}

void ORVSlot::setUpAfterCreation() {
  auto self = this->self<ORVSlot>();
  webViewDelegate_ = ORVSlotCollaborators::attachBannerWebViewDelegate(self, *webView_);
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(self, &ORVSlot::appWillBecomeInactive, UIApplicationWillResignActiveNotification);
  center->addObserver(self, &ORVSlot::appDidBecomeActive, UIApplicationDidBecomeActiveNotification);
  center->addObserver(self, &ORVSlot::adWillPresentFullScreen, kAdModalViewControllerWillPresentFullScreen);
  center->addObserver(self, &ORVSlot::adDidRelinquishFullScreen, kAdModalViewControllerDidDismissFullScreen);
  adMediationGlue_ = ORVSlotCollaborators::makeGlue(self);
}

ORVSlot::~ORVSlot() {
  didUnloadMRAIDAd();
  holdMRAIDInterception(false);
  ORVSlotCollaborators::cancelFetcher(adFetcher_);
  // Uses the raw pointer, because shared ownership has already ended and no shared pointer to the
  // slot can be made here.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  ORVSlotCollaborators::detachOpener(webViewDelegate_);
  ORVSlotCollaborators::clearGlueSlot(adMediationGlue_);
  if (reloadTimer_) reloadTimer_->invalidate();
  // A shown interstitial's slot gave its web view to the screen.
  if (webView_) webView_->setDelegate(nullptr);
  // Statistics still pending are handed back to the application as unsent, so they do not vanish
  // with the slot.
  ORVApplication::sharedApplication()->didNotSendAdStatistics(pendingAdStatistics_);
}

void ORVSlot::cancelPendingActions() {
  cancelPreviousPerformRequestsWithTarget(this);
  deactivateReloadTimer();
  ORVSlotCollaborators::cancelFetcher(adFetcher_);
  adFetcher_ = nullptr;
  loadingAd_ = nullptr;
  heldAnswer_ = nullptr;
  ORVSlotCollaborators::cancelGlue(adMediationGlue_);
  resetState();
  holdMRAIDInterception(false);
}

void ORVSlot::cancelPendingAndFutureActions() {
  cancelPendingActions();
  // The owner is dropped only after the cancelling, so it can still be reached while that runs.
  slotDelegate_.reset();
  reloadable_ = false;
  invalidateState();
}

void ORVSlot::setAdUnitID(const std::optional<std::string>& adUnitID) {
  adUnitID_ = adUnitID;
  slotStats_->setIdentifier(adUnitID ? NSString::string(*adUnitID) : nullptr);
}

void ORVSlot::setAdTypeAndReloadRequest(const std::shared_ptr<ORVAdType>& adType, bool reload) {
  // The pointer comparison also covers two null types; a null on just one side counts as a change.
  if (adType == adType_ || (adType && adType_ && adType->isEqual(adType_.get()))) return;
  adType_ = adType;
  if (reload && CGSizeEqualToSize(newAdSize_, CGSizeZero)) webView_->setHidden(true);
  if (isMediating()) {
    // When the glue accepts the new type the work ends here, even if a reload was asked for.
    // Otherwise the owner is given a null ad view and the slot goes on to its own reload.
    if (ORVSlotCollaborators::glueChangeAdTypeTo(adMediationGlue_, adType)) return;
    if (auto owner = slotDelegate()) owner->slotDidReceiveAdView(this, nullptr);
  }
  if (!reload) return;
  // The running load belongs to the old type, so it is cancelled before the stored request is
  // loaded again.
  if (isMakingRequest()) cancelPendingActions();
  if (request_) loadRequestAutoRefresh(request_, false);
}

void ORVSlot::loadRequest(const std::shared_ptr<ORVRequest>& request) { loadRequestAutoRefresh(request, false); }

std::optional<std::string> ORVSlot::adNetworkClassName() const {
  // Only a valid ad has a network to name; in any other state the answer is empty.
  if (state_ != ORVSlotStateValidAd) return std::nullopt;
  if (isMediating()) return ORVSlotCollaborators::glueDeliveringAdapterClassName(adMediationGlue_);
  return NSStringFromClass(ORVMAdapterOrvaneMobileAds::adapterClass());
}

void ORVSlot::presentMediatedInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) {
  // Does nothing unless the slot is both mediating and of an interstitial type.
  if (isMediating() && adTypeIsInterstitial()) ORVSlotCollaborators::gluePresentInterstitial(adMediationGlue_, controller);
}

id ORVSlot::mediatedInterstitial() const { return ORVSlotCollaborators::glueMediatedInterstitial(adMediationGlue_); }

bool ORVSlot::isMRAIDEnabled() const { return ad_ && ad_->isMRAIDEnabled(); }

std::string ORVSlot::jsBuildAdURL() const { return ORVServerHosts::SDKCorePageURL(); }

std::shared_ptr<UIViewController> ORVSlot::ownerRootViewController() const {
  auto owner = slotDelegate();
  return owner ? owner->rootViewController() : nullptr;
}
