#pragma once
// The engine behind one banner view or one interstitial: it runs each ad load
// through a single state, owns the ad web view and everything a load needs,
// pauses its refresh timer while the application is inactive or a full-screen
// ad covers the screen, counts clicks and pings the ad's tracking URLs, and
// tells its owner the outcome of every load exactly once.
//
// Made with `initWithFrame`; held strongly by its owner, which it holds
// weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVStatisticDictionary.h"
#include "ads/foundation/ORVStatistics.h"
#include "ads/mediation/ORVMTargetingSource.h"
#include "ads/screens/ORVPercentDrivenUserInteractionAnimationController.h"
#include "ads/screens/ORVViewControllerFullScreenSwipeAnimation.h"
#include "ads/slot/ORVAd.h"
#include "ads/slot/ORVAdFetcher.h"
#include "ads/slot/ORVAdType.h"
#include "ads/slot/ORVInAppPurchase.h"
#include "ads/slot/ORVRequest.h"
#include "ads/slot/ORVSlotAdEventDelegate.h"
#include "ads/slot/ORVSlotDelegate.h"
#include "ads/web/ORVActiveViewMonitor.h"
#include "ads/web/ORVSDKCoreControllerDelegate.h"
#include "ads/web/ORVSlotProtocol.h"
#include "ads/web/ORVWebView.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/SKStoreProductViewControllerDelegate.h"

class ORVBannerWebViewDelegate;
class ORVMToORVGlue;
class ORVSDKCoreWebView;
class UIGestureRecognizer;
class UIPanGestureRecognizer;

// Posted on the default notification center, with the slot as sender and no
// user information, when the slot's web view moved or changed size in its
// window while the slot follows device orientation changes.
inline constexpr const char kORVSlotCreativeOrientationChangedNotification[] = "orv_slot_creative_orientation_changed";

class ORVSlot : public NSObject,
                public ORVSlotProtocol,
                public ORVAdFetcherDelegate,
                public ORVSDKCoreControllerDelegate,
                public ORVMTargetingSource,
                public ORVActiveViewMonitorDelegate,
                public ORVWebViewActiveViewMonitoring,
                public ORVPercentDrivenUserInteractionAnimationControllerDelegate,
                public SKStoreProductViewControllerDelegate {
 public:
  // The first slot made in the process runs the client's early activities.
  static std::shared_ptr<ORVSlot> initWithFrame(CGRect frame);
  static std::shared_ptr<ORVSlot> init() { return initWithFrame(CGRectZero); }
  ~ORVSlot() override;
  NS_DECLARE_CLASS(ORVSlot)

  // --- state ---
  long state() const override { return state_; }
  void willRequestAdURL();
  void didFailToRetrieveSDKCoreWithError(const std::shared_ptr<NSError>& error);
  void didReceiveAdURL();
  void willFetchAdContent();
  void didFetchAdContent();
  void willProcessMediationResponse();
  void didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      const std::shared_ptr<NSError>& error, bool shouldReloadTimer, bool shouldCancelPendingActions) override;
  void didReceiveValidAd() override;
  void willStartAdRendering();
  void willLoadAdHTMLInWebView() override;
  void didLoadAdHTMLInWebView() override;
  void didMakeAdImpression() override;
  void willLeaveAppDueToClick() override;
  void resetState();
  void invalidateState();
  // True unless idle, failed to get the core page, showing a valid ad or
  // failed: an invalidated slot counts as busy for good.
  bool isMakingRequest() const;
  // Whether a new request may start now; the request itself is not looked at.
  bool shouldMakeRequest(const std::shared_ptr<ORVRequest>& request) const;
  // The ad on display becomes `ad`; the loading one is dropped.
  void finishedLoadingAdResponse(const std::shared_ptr<ORVAd>& ad);
  // Whether the ad on display came from a mediation response.
  bool isMediating() const;

  // --- lifecycle ---
  // Stops everything of the current load and returns to idle.
  void cancelPendingActions();
  // Stops for good: no owner, no reloads, no state changes any more. The
  // event sink stays set for late events.
  void cancelPendingAndFutureActions();
  void setAdTypeAndReloadRequest(const std::shared_ptr<ORVAdType>& adType, bool reload);
  void setAdType(const std::shared_ptr<ORVAdType>& adType) { setAdTypeAndReloadRequest(adType, true); }
  void loadRequest(const std::shared_ptr<ORVRequest>& request);

  // --- refresh timer ---
  void scheduleReloadTimer(double seconds);
  void scheduleAdReloadTimer();
  void deactivateReloadTimer();
  void reloadCurrentRequest();

  // --- notifications ---
  void appWillBecomeInactive(const NSNotificationPtr& notification);
  void appDidBecomeActive(const NSNotificationPtr& notification);
  void adWillPresentFullScreen(const NSNotificationPtr& notification);
  void adDidRelinquishFullScreen(const NSNotificationPtr& notification);
  // Whether a full-screen ad, of this slot or another, covers the screen.
  bool isFullScreenAdUp() const;

  // --- owner-facing queries ---
  // The class that served the ad on display; nothing unless showing a valid ad.
  std::optional<std::string> adNetworkClassName() const;
  void presentMediatedInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller);
  id mediatedInterstitial() const;
  bool isMRAIDEnabled() const override;
  bool webViewShowsMRAIDAd() const override { return webViewShowsMRAIDAd_; }
  std::shared_ptr<ORVInAppPurchaseDelegate> inAppPurchaseDelegate() const;
  void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase);
  void didReceiveInAppPurchase(const std::string& productID, long quantity,
                               const std::vector<std::string>& reportingURLStringFormats) override;
  std::string jsBuildAdURL() const;
  void mediatedAdNetworkAutoRefreshed() override { hasAutoRefreshed_ = true; }
  std::shared_ptr<UIViewController> ownerRootViewController() const override;

  // --- what mediated networks learn of the current request ---
  bool requestIsATestDevice() const override;
  id requestAdNetworkExtrasFor(const std::string& extrasClassName) const override;
  long long requestGender() const override;
  std::shared_ptr<NSDate> requestBirthday() const override;
  std::shared_ptr<ORVLocation> requestLocation() const override;
  std::shared_ptr<NSArray> requestKeywords() const override;
  std::shared_ptr<NSNumber> requestChildDirectedTreatment() const override;

  // --- viewability hooks ---
  void bannerWillMoveToWindow(const std::shared_ptr<UIWindow>& window);
  void interstitialViewWillAppear() override;
  void interstitialViewWillDisappear() override;

  // --- events forwarded to the event sink ---
  void adFinishedLoadingContent() override;
  void adFailedToReceiveContentWithError(const std::shared_ptr<NSError>& error) override;
  void adWillPresentScreen() override;
  void adWillDismissScreen() override;
  void adDidDismissScreen() override;
  void adWillLeaveApplication() override;

  // --- clicks, impressions and pings ---
  // Counts a click and answers the URL to open.
  NSURLPtr updateStatsAndReturnSpamClickURL(const NSURLPtr& url) override;
  bool isOrvaneAdURL(const NSURL& url) const;
  void pingClickURLs() override;
  void pingImpressionURLs();
  void pingManualTrackingURLs();

  // --- viewability reporting ---
  // Ends the previous run, then, for an ad that asks for it, starts a new
  // one: a monitor over the ad's view, the next sequence number and a
  // borrowed SDK-core page that receives every sample.
  void resetActiveViewReporting() override;
  // Sends the run's last update (marked unloaded) and gives the page back.
  void finishActiveViewReporting();
  // The ad has an active-view configuration, is MRAID-enabled or can be
  // swiped to a store product.
  bool canEnableActiveViewMonitoring() const;
  bool monitoredViewIsSubviewOfDeviceScreen() const override;
  void didRefreshActiveViewMonitor(ORVActiveViewMonitor* monitor) override;
  void activeViewMonitorWillUnload();
  // The update object {"units": [unit]} from the monitor's last sample.
  std::shared_ptr<NSDictionary> activeViewParameters(const ORVActiveViewMonitor& monitor, bool unloaded) const;
  // ORMA_updateActiveView(<compact JSON>); nothing for nothing or for a
  // dictionary that is no JSON.
  static std::optional<std::string> activeViewJSCommandWithParams(const std::shared_ptr<NSDictionary>& params);
  // "interstitial_mb" or "banner_mb".
  std::string adFormat() const;
  // "top", "bottom", "left", "right" of the standardized rectangle.
  static std::shared_ptr<NSDictionary> dictionaryForBounds(CGRect bounds);
  // The SDK-core page reported a visibility change: the MRAID creative hears it.
  void webViewDidChangeActiveViewVisibility(ORVWebView* webView) override;

  // --- MRAID events ---
  // The MRAID script was served to the slot's page: the loading ad and the
  // one on display become MRAID-enabled.
  void willLoadMRAIDAd() override;
  // Follows orientation changes and tells the page its screen, the device's
  // features and that the client is ready, in that order.
  void didLoadMRAIDAd() override;
  void didUnloadMRAIDAd();
  // "onAdVisibilityChanged", only for an MRAID-enabled slot.
  void notifyMRAIDCreativeWithVisibility(bool visible);
  // "onScreenInfoChanged", only for an MRAID-enabled slot.
  void notifyOrientationToMRAIDCreative();
  void notifyDeviceFeatures();
  void SDKDidBecomeReady();

  // --- the end of the ad web view's process ---
  // A banner showing the dead ad loads a new one at once, as a refresh
  // would; one whose load the end cut short (its owner heard of that
  // failure) goes on with its refreshes; an interstitial not yet shown has
  // lost its ad, and its owner hears so.
  void adWebContentProcessDidTerminate() override;

  // --- device orientation ---
  // Both are idempotent, so the device's notification requests stay balanced.
  void beginListeningToDeviceOrientationChangeEvent();
  void endListeningToDeviceOrientationChangeEvent();
  // The observer (held weakly) hears this slot's
  // kORVSlotCreativeOrientationChangedNotification.
  void addCreativeOrientationChangeObserver(const std::shared_ptr<NSObject>& observer, NSNotificationHandler handler);
  // Measures the web view in its window and announces a changed rectangle.
  void didChangeDeviceOrientation();

  // --- creative messages ---
  // Stores into the swipe configuration of the ad on display.
  void setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) override;

  // --- swipe to the store sheet ---
  // Attaches the pan recognizer to the owner's swipe view and gives the
  // animation the configured direction and, for a draggable ad, the swipe
  // view to move.
  void enableSwipeToViewController() override;
  // Takes the recognizer off again; nothing when not enabled.
  void disableSwipeToViewController() override;
  // Makes the animation, its interactive controller and the recognizer, once.
  void setUpAnimationController();
  // A pan beginning inside a swipeable rectangle pulls the store sheet in
  // (when there is a product and a root view controller); one beginning
  // elsewhere is cancelled. The interactive controller follows the rest.
  void handlePanGesture(UIPanGestureRecognizer* recognizer);
  // The point (in the view's coordinates; no view: the window's) lies in
  // one of the configuration's swipeable rectangles of the swipe view.
  bool shouldProcessTouch(CGPoint point, const UIView* view) const;
  // A kept sheet for the product, or a new one loading it; the animation
  // controller becomes its transitioning delegate.
  void loadStoreProductViewController();
  // For an ad that can be swiped: tells the page "onAdVisible" where the
  // creative and the screen are, the device's orientation and whether any
  // ancestor of the web view scrolls, when that changed since last told.
  void canEnableSwipeToViewController();
  void animationControllerDidFinishAnimationTransition(
      ORVPercentDrivenUserInteractionAnimationController* controller) override;
  void animationControllerDidCancelAnimationTransition(
      ORVPercentDrivenUserInteractionAnimationController* controller) override;
  // The user closed the sheet: it goes, the page hears it and the sheet is
  // handed back to the application record.
  void productViewControllerDidFinish(const std::shared_ptr<SKStoreProductViewController>& controller) override;
  // A creative's app event, for an owner that listens for them.
  void didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) override;

  // --- request road and rendering ---
  // Starts a load of the request when the slot admits it; `autoRefresh` tells
  // whether the refresh timer started it. Ready-made ads and ad URLs in the
  // request's extras skip the SDK-core page.
  void loadRequestAutoRefresh(const std::shared_ptr<ORVRequest>& request, bool autoRefresh);
  // What the SDK-core page turns into the ad URL: the request's parameters
  // with the slot's own on top. Takes the pending ad statistics and clears
  // the load-and-display flag; never calls back into the SDK-core controller.
  std::shared_ptr<NSDictionary> requestParameters() override;
  // The identifier the SDK-core page echoes with its answer.
  void setRequestID(const std::string& requestID) override { requestID_ = requestID; }
  // The page's answer: fails the request, or loads the ad from its URL.
  void loadAdURL(const NSNotificationPtr& message) override;
  // The page refused the request.
  void invalidJavaScriptRequest() override;
  // The page could not be loaded, or did not answer in time.
  void failedJavaScriptFile() override;
  // "<width>x<height>" of each size, joined by "|".
  static std::string multipleAdSizeParameterFromSizes(const std::vector<ORVAdSize>& sizes);

  // Fetches the ad (unless it has its HTML already) and renders it.
  void loadAdHeaders(const std::shared_ptr<ORVAd>& ad, const std::shared_ptr<NSDictionary>& headers);
  void adFetcherDidFetchAd(ORVAdFetcher* fetcher, const std::shared_ptr<ORVAd>& ad) override;
  void adFetcherDidFailToFetchAdWithError(ORVAdFetcher* fetcher, const NSErrorPtr& error) override;
  // The dispatch targets of a fetched ad, by its response type.
  void processAdResponse(const std::shared_ptr<ORVAd>& ad);
  void processMediationAdResponse(const std::shared_ptr<ORVAd>& ad);
  void processNativeAdResponse(const std::shared_ptr<ORVAd>& ad);
  void processCustomRenderingAdResponse(const std::shared_ptr<ORVAd>& ad);
  // An ad carrying another network's script, watched for its passback.
  void loadAdNetworkJavaScriptRequest(const std::shared_ptr<ORVAd>& ad);
  // Hands a ready ad view to the owner and applies a size the response
  // announced when the owner accepts it.
  void setViewForAdUsingView(const std::shared_ptr<UIView>& view) override;
  static bool validateAdResponseWithAdSizeAndValidAdSizes(ORVAdSize size, const std::vector<ORVAdSize>& validSizes);
  // Clears what the ad on display set up; back to idle.
  void resetRequestState();

  // --- what the web runtime reads ---
  std::optional<std::string> adUnitID() const override { return adUnitID_; }
  bool adTypeIsInterstitial() const override { return adType_ && adType_->isInterstitial(); }
  ORVRequestParameterSource* requestForErrors() const override { return request_.get(); }
  std::shared_ptr<ORVStatisticDictionary> adStatistics() const override { return ad_ ? ad_->statistics() : nullptr; }

  // --- properties ---
  std::shared_ptr<ORVSlotDelegate> slotDelegate() const { return slotDelegate_.lock(); }
  void setSlotDelegate(const std::shared_ptr<ORVSlotDelegate>& delegate) { slotDelegate_ = delegate; }
  std::shared_ptr<ORVSlotAdEventDelegate> adEventDelegate() const { return adEventDelegate_.lock(); }
  void setAdEventDelegate(const std::shared_ptr<ORVSlotAdEventDelegate>& delegate) { adEventDelegate_ = delegate; }
  // Also names the per-slot statistics after the ad unit.
  void setAdUnitID(const std::optional<std::string>& adUnitID);
  bool hasAutoRefreshed() const { return hasAutoRefreshed_; }
  void setHasAutoRefreshed(bool value) { hasAutoRefreshed_ = value; }
  bool manualImpressionsEnabled() const { return manualImpressionsEnabled_; }
  void setManualImpressionsEnabled(bool enabled) { manualImpressionsEnabled_ = enabled; }
  const std::shared_ptr<ORVAd>& ad() const { return ad_; }
  void setAd(std::shared_ptr<ORVAd> ad) { ad_ = std::move(ad); }
  const std::shared_ptr<ORVAdType>& adType() const { return adType_; }
  const std::shared_ptr<ORVRequest>& request() const { return request_; }
  void setRequest(const std::shared_ptr<ORVRequest>& request) { request_ = request ? request->copy() : nullptr; }
  std::optional<unsigned long long> timeLastLoaded() const override { return timeLastLoaded_; }
  void setTimeLastLoaded(std::optional<unsigned long long> milliseconds) { timeLastLoaded_ = milliseconds; }
  std::shared_ptr<ORVWebView> webView() const override { return webView_; }
  void setWebView(std::shared_ptr<ORVWebView> webView) { webView_ = std::move(webView); }
  std::shared_ptr<ORVSlotStatistics> slotStats() const override { return slotStats_; }
  void setSlotStats(std::shared_ptr<ORVSlotStatistics> stats) { slotStats_ = std::move(stats); }
  bool calledLoadAndDisplayRequest() const { return calledLoadAndDisplayRequest_; }
  void setCalledLoadAndDisplayRequest(bool called) { calledLoadAndDisplayRequest_ = called; }
  const std::shared_ptr<ORVBannerWebViewDelegate>& webViewDelegate() const { return webViewDelegate_; }
  void setWebViewDelegate(std::shared_ptr<ORVBannerWebViewDelegate> delegate) { webViewDelegate_ = std::move(delegate); }
  const std::shared_ptr<ORVAd>& loadingAd() const { return loadingAd_; }
  void setLoadingAd(std::shared_ptr<ORVAd> ad) { loadingAd_ = std::move(ad); }
  const std::shared_ptr<ORVAdFetcher>& adFetcher() const { return adFetcher_; }
  void setAdFetcher(std::shared_ptr<ORVAdFetcher> fetcher) { adFetcher_ = std::move(fetcher); }
  const std::shared_ptr<NSDictionary>& applicationStatistics() const { return applicationStatistics_; }
  void setApplicationStatistics(const std::shared_ptr<NSDictionary>& statistics) {
    applicationStatistics_ = statistics ? statistics->copy() : nullptr;
  }
  const std::vector<std::shared_ptr<ORVStatisticDictionary>>& pendingAdStatistics() const {
    return pendingAdStatistics_;
  }
  void setPendingAdStatistics(std::vector<std::shared_ptr<ORVStatisticDictionary>> statistics) {
    pendingAdStatistics_ = std::move(statistics);
  }
  double reloadInterval() const { return reloadInterval_; }
  void setReloadInterval(double seconds) { reloadInterval_ = seconds; }
  const std::shared_ptr<NSTimer>& reloadTimer() const { return reloadTimer_; }
  bool reloadable() const { return reloadable_; }
  void setReloadable(bool reloadable) { reloadable_ = reloadable; }
  const std::optional<std::string>& requestID() const { return requestID_; }
  // The interstitial object that owns the slot; nothing reads it.
  id interstitial() const { return interstitial_.lock(); }
  void setInterstitial(const id& interstitial) { interstitial_ = interstitial; }
  CGSize newAdSize() const { return newAdSize_; }
  void setNewAdSize(CGSize size) { newAdSize_ = size; }
  const std::shared_ptr<ORVMToORVGlue>& adMediationGlue() const { return adMediationGlue_; }
  void setAdMediationGlue(std::shared_ptr<ORVMToORVGlue> glue) { adMediationGlue_ = std::move(glue); }
  std::shared_ptr<ORVActiveViewMonitor> activeViewMonitor() const override { return activeViewMonitor_; }
  void setActiveViewMonitor(std::shared_ptr<ORVActiveViewMonitor> monitor) { activeViewMonitor_ = std::move(monitor); }
  unsigned long long activeViewMonitorSequenceNumber() const { return activeViewMonitorSequenceNumber_; }
  void setActiveViewMonitorSequenceNumber(unsigned long long number) { activeViewMonitorSequenceNumber_ = number; }
  const std::shared_ptr<ORVSDKCoreWebView>& SDKCoreWebView() const { return SDKCoreWebView_; }
  void setSDKCoreWebView(std::shared_ptr<ORVSDKCoreWebView> webView) { SDKCoreWebView_ = std::move(webView); }
  const UIViewPtr& activeViewMonitoredView() const { return activeViewMonitoredView_; }
  void setActiveViewMonitoredView(UIViewPtr view) { activeViewMonitoredView_ = std::move(view); }
  bool isListeningToDeviceOrientationChangeEvent() const { return isListeningToDeviceOrientationChangeEvent_; }
  void setIsListeningToDeviceOrientationChangeEvent(bool listening) {
    isListeningToDeviceOrientationChangeEvent_ = listening;
  }
  CGRect creativeViewBounds() const { return creativeViewBounds_; }
  void setCreativeViewBounds(CGRect bounds) { creativeViewBounds_ = bounds; }
  const std::shared_ptr<NSDictionary>& savedParamsForCheckingSwipeToViewController() const {
    return savedParamsForCheckingSwipeToViewController_;
  }
  void setSavedParamsForCheckingSwipeToViewController(const std::shared_ptr<NSDictionary>& params) {
    savedParamsForCheckingSwipeToViewController_ = params ? params->copy() : nullptr;
  }
  bool swipeToViewControllerEnabled() const { return swipeToViewControllerEnabled_; }
  void setSwipeToViewControllerEnabled(bool enabled) { swipeToViewControllerEnabled_ = enabled; }
  bool swipeToViewControllerAnimationControllerInitialized() const {
    return swipeToViewControllerAnimationControllerInitialized_;
  }
  void setSwipeToViewControllerAnimationControllerInitialized(bool initialized) {
    swipeToViewControllerAnimationControllerInitialized_ = initialized;
  }
  const std::shared_ptr<ORVPercentDrivenUserInteractionAnimationController>& animationController() const {
    return animationController_;
  }
  const std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation>& animation() const { return animation_; }
  const std::shared_ptr<UIViewController>& swipeableStoreProductViewController() const {
    return swipeableStoreProductViewController_;
  }
  void setSwipeableStoreProductViewController(std::shared_ptr<UIViewController> sheet) {
    swipeableStoreProductViewController_ = std::move(sheet);
  }
  const std::shared_ptr<UIGestureRecognizer>& swipeGestureRecognizer() const { return swipeGestureRecognizer_; }
  void setSwipeGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer) {
    swipeGestureRecognizer_ = std::move(recognizer);
  }
  const std::shared_ptr<ORVSlot>& strongSlotForSwipeToViewController() const {
    return strongSlotForSwipeToViewController_;
  }
  void setStrongSlotForSwipeToViewController(std::shared_ptr<ORVSlot> slot) {
    strongSlotForSwipeToViewController_ = std::move(slot);
  }
  bool adCustomRendered() const { return adCustomRendered_; }
  void setAdCustomRendered(bool rendered) { adCustomRendered_ = rendered; }

 protected:
  explicit ORVSlot(CGRect frame);

 private:
  // The steps of creation that need the slot to be shared already.
  void setUpAfterCreation();
  // The only way the state changes; a load holds the MRAID interceptor's
  // interception from its start until it is over.
  void setState(long state);
  // Raises or lowers the interceptor's count once per load, whatever state
  // the load started from or ended in.
  void holdMRAIDInterception(bool hold);
  // A creative whose page never finishes loading (a hung or endless page)
  // fails the load after this long instead of holding the slot for ever.
  // Started when the page starts loading, stopped by any other state.
  static constexpr double kRenderTimeoutSeconds = 30;
  void startRenderTimeout();
  void stopRenderTimeout();
  void renderTimedOut();
  // Schedules the refresh unless one is due already.
  void keepRefreshingAfterFailure();
  void forwardToAdEventDelegate(void (ORVSlotAdEventDelegate::*event)(ORVSlot*));
  // --- request road and rendering ---
  bool isAwaitingAdURL() const { return state_ == ORVSlotStateRequestingAdURL; }
  std::shared_ptr<NSMutableDictionary> qualitySignals();
  void addPlacementParameters(NSMutableDictionary& parameters);
  void countRequestScenario(const std::shared_ptr<NSString>& scenario);
  void useBannerWebViewDelegate();
  // Sends a fetched ad on by its response type.
  void dispatchFetchedAd(const std::shared_ptr<ORVAd>& ad);
  // The answer held while a full-screen ad was up, now that none is.
  void renderHeldAnswer();
  // --- viewability reporting ---
  bool adCanBeSwipedToAStoreProduct() const;
  // --- swipe to the store sheet ---
  // The swipe configuration of the ad on display, if any.
  std::shared_ptr<ORVSwipeToViewControllerConfigurations> swipeConfigurations() const;
  // Queues the update in the borrowed page; the sample that produced it has
  // ended by the time the page runs it.
  void sendActiveViewUpdate(const ORVActiveViewMonitor& monitor, bool unloaded);

  long state_ = ORVSlotStateIdle;
  bool holdsMRAIDInterception_ = false;
  std::weak_ptr<ORVSlotDelegate> slotDelegate_;
  std::weak_ptr<ORVSlotAdEventDelegate> adEventDelegate_;
  std::optional<std::string> adUnitID_;
  bool hasAutoRefreshed_ = false;
  bool manualImpressionsEnabled_ = false;
  std::shared_ptr<ORVAd> ad_;
  std::shared_ptr<ORVAdType> adType_;
  std::shared_ptr<ORVRequest> request_;
  std::optional<unsigned long long> timeLastLoaded_;
  std::shared_ptr<ORVWebView> webView_;
  std::shared_ptr<ORVSlotStatistics> slotStats_;
  bool calledLoadAndDisplayRequest_ = false;
  std::shared_ptr<ORVBannerWebViewDelegate> webViewDelegate_;
  std::shared_ptr<ORVAd> loadingAd_;
  std::shared_ptr<ORVAdFetcher> adFetcher_;
  std::shared_ptr<NSDictionary> applicationStatistics_;
  std::vector<std::shared_ptr<ORVStatisticDictionary>> pendingAdStatistics_;
  double reloadInterval_ = 0;
  std::shared_ptr<NSTimer> reloadTimer_;
  std::shared_ptr<NSTimer> renderTimeoutTimer_;
  bool reloadable_ = true;
  std::optional<std::string> requestID_;
  std::weak_ptr<NSObject> interstitial_;
  CGSize newAdSize_{0, 0};
  std::shared_ptr<ORVMToORVGlue> adMediationGlue_;
  std::shared_ptr<ORVActiveViewMonitor> activeViewMonitor_;
  unsigned long long activeViewMonitorSequenceNumber_ = 0;
  std::shared_ptr<ORVSDKCoreWebView> SDKCoreWebView_;
  UIViewPtr activeViewMonitoredView_;
  bool isListeningToDeviceOrientationChangeEvent_ = false;
  CGRect creativeViewBounds_ = CGRectZero;
  std::shared_ptr<NSDictionary> savedParamsForCheckingSwipeToViewController_;
  bool swipeToViewControllerEnabled_ = false;
  bool swipeToViewControllerAnimationControllerInitialized_ = false;
  std::shared_ptr<ORVPercentDrivenUserInteractionAnimationController> animationController_;
  std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation_;
  std::shared_ptr<UIViewController> swipeableStoreProductViewController_;
  std::shared_ptr<UIGestureRecognizer> swipeGestureRecognizer_;
  std::shared_ptr<ORVSlot> strongSlotForSwipeToViewController_;
  bool adCustomRendered_ = false;
  // The full-screen ad screens up now, by the sender of their notice; a
  // mediated network's modal screen is announced without one.
  std::vector<std::weak_ptr<NSObject>> fullScreenAdsUp_;
  bool mediatedFullScreenAdUp_ = false;
  std::shared_ptr<ORVAd> heldAnswer_;
  // The page in the web view is an MRAID ad's, from its load until another
  // page replaces it: the displayed ad is dropped before that, at the start
  // of the next load.
  bool webViewShowsMRAIDAd_ = false;
};
