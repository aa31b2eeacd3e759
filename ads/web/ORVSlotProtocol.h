#pragma once
// What the web runtime, the full-screen ad screens and the mediation glue ask
// of the ad slot that owns a web view. The slot engine sits above all three,
// so they reach it only through this interface; `ORVSlot` implements it.
//
// Main thread only. Holders keep the slot weakly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVStatisticDictionary.h"
#include "ads/foundation/ORVStatistics.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class ORVWebView;
class ORVActiveViewMonitor;

// Posted on the default notification center when a full-screen ad screen is
// about to cover the application and after it went; every slot pauses its
// refresh timer in between, whoever the sender.
inline constexpr const char kAdModalViewControllerWillPresentFullScreen[] =
    "kAdModalViewControllerWillPresentFullScreen";
inline constexpr const char kAdModalViewControllerDidDismissFullScreen[] =
    "kAdModalViewControllerDidDismissFullScreen";

enum ORVSlotState : long {
  ORVSlotStateIdle = 0,
  ORVSlotStateSDKCoreFailed = 1,
  ORVSlotStateRequestingAdURL = 2,
  ORVSlotStateReceivedAdURL = 3,
  ORVSlotStateFetchingAd = 4,
  ORVSlotStateRenderingAd = 5,
  ORVSlotStateValidAd = 6,
  ORVSlotStateFailed = 7,
  ORVSlotStateInvalidated = 8,
};

class ORVSlotProtocol {
 public:
  virtual ~ORVSlotProtocol() = default;

  // --- state transitions the web view delegates and the glue drive ---
  virtual long state() const = 0;
  virtual void didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
      const std::shared_ptr<NSError>& error, bool shouldReloadTimer, bool shouldCancelPendingActions) = 0;
  virtual void didReceiveValidAd() = 0;
  virtual void willLoadAdHTMLInWebView() = 0;
  virtual void didLoadAdHTMLInWebView() = 0;
  virtual void didMakeAdImpression() = 0;
  virtual void willLeaveAppDueToClick() = 0;
  // The MRAID script is being served to the page of the slot's ad web view:
  // the ad being loaded and the ad on display are MRAID ads.
  virtual void willLoadMRAIDAd() = 0;
  // The MRAID creative on display has finished loading: the slot starts
  // following orientation changes and tells the page it is ready.
  virtual void didLoadMRAIDAd() = 0;
  // The web process of the slot's ad web view ended (a crash, the system's
  // memory killer): the page and the ad it showed are gone.
  virtual void adWebContentProcessDidTerminate() = 0;

  // --- events forwarded to the owner's event sink ---
  virtual void adFinishedLoadingContent() = 0;
  virtual void adFailedToReceiveContentWithError(const std::shared_ptr<NSError>& error) = 0;
  virtual void adWillPresentScreen() = 0;
  virtual void adWillDismissScreen() = 0;
  virtual void adDidDismissScreen() = 0;
  virtual void adWillLeaveApplication() = 0;

  // --- full-screen web-app screen of an interstitial ---
  virtual void interstitialViewWillAppear() = 0;
  virtual void interstitialViewWillDisappear() = 0;

  // --- viewability reporting of the ad on display ---
  // Ends the previous ad's reporting and starts the current one's (a new
  // monitor when the ad asks for viewability).
  virtual void resetActiveViewReporting() = 0;
  // Whether the view the monitor measures is in a window.
  virtual bool monitoredViewIsSubviewOfDeviceScreen() const = 0;

  // --- what the runtime reads ---
  virtual std::shared_ptr<ORVWebView> webView() const = 0;
  virtual std::shared_ptr<ORVActiveViewMonitor> activeViewMonitor() const = 0;
  // Milliseconds of the monotonic clock when the ad's HTML last finished
  // loading; nothing before the first load.
  virtual std::optional<unsigned long long> timeLastLoaded() const = 0;
  virtual bool isMRAIDEnabled() const = 0;
  // Whether the page in the slot's web view is an MRAID ad's; it stays so
  // while the next ad loads, until that ad's page replaces it.
  virtual bool webViewShowsMRAIDAd() const { return isMRAIDEnabled(); }
  virtual std::optional<std::string> adUnitID() const = 0;
  // Whether the slot's ad type is an interstitial.
  virtual bool adTypeIsInterstitial() const = 0;
  // The publisher's request, as the errors of this slot carry it; nil before
  // the first load.
  virtual ORVRequestParameterSource* requestForErrors() const = 0;
  // The statistics of the ad on display; nil while none is.
  virtual std::shared_ptr<ORVStatisticDictionary> adStatistics() const = 0;

  // --- what the mediation glue asks ---
  // Shows the view a mediated network delivered as the slot's ad and tells
  // the owner about it.
  virtual void setViewForAdUsingView(const std::shared_ptr<UIView>& view) = 0;
  // A mediated banner network replaced its ad by itself.
  virtual void mediatedAdNetworkAutoRefreshed() = 0;
  // The owner's root view controller, when the owner has one.
  virtual std::shared_ptr<UIViewController> ownerRootViewController() const = 0;
  // The slot's own statistics, where mediation times its adapters.
  virtual std::shared_ptr<ORVSlotStatistics> slotStats() const = 0;

  // --- clicks (message handlers, web-view delegates, opener) ---
  // Counts a click on the URL and answers the URL to open (possibly
  // annotated); nil in, nil out.
  virtual NSURLPtr updateStatsAndReturnSpamClickURL(const NSURLPtr& url) = 0;
  // Pings the displayed ad's click URLs.
  virtual void pingClickURLs() = 0;
  // An in-app purchase the ad offers, for the owner's purchase delegate:
  // the product, a quantity of 1 to 10 and the reporting URL templates.
  virtual void didReceiveInAppPurchase(const std::string& productID, long quantity,
                                       const std::vector<std::string>& reportingURLStringFormats) = 0;

  // --- creative messages relayed to the owner ---
  // An app event of the creative for the slot's owner: dropped unless the
  // owner listens for app events. `info` may be absent.
  virtual void didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) = 0;
  // Plain stores into the displayed ad's swipe configuration: the direction
  // (0 none, 1 top to bottom, 2 bottom to top) and whether the ad follows
  // the finger.
  virtual void setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) = 0;
  // The swipe from the ad to the store sheet, as configured.
  virtual void enableSwipeToViewController() = 0;
  virtual void disableSwipeToViewController() = 0;
};
