/*
 * Stands in for a real ad slot in tests: callbacks append their name to one ordered list, and
 * queries answer from public members that the test sets beforehand. Callbacks never change the
 * slot's state, so a test moves it by hand. Some calls keep their arguments in members of their
 * own, and clicked URLs and app events go only to their own lists, not to the shared one. Tests
 * then compare the lists or count an event by its exact text.
 */
#pragma once
// An ad slot that writes down what the screens and mediation tell it.

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "ads/web/ORVSlotProtocol.h"

class RecordingSlot : public NSObject, public ORVSlotProtocol {
 public:
  // Kept in call order, so a test can check the sequence as well as the presence of callbacks.
  std::vector<std::string> events;
  // Written by both failure callbacks; the event text tells which of them came last.
  std::shared_ptr<NSError> lastError;
  // Holds the reload argument of the latest didFail. A content failure leaves it untouched, so it
  // may belong to an earlier call than lastError does.
  bool lastReloadTimer = false;
  std::shared_ptr<UIView> adView;
  bool interstitial = false;
  bool mraid = false;
  // Null until a test supplies one, unlike stats below, which exists from the start.
  std::shared_ptr<ORVStatisticDictionary> statistics;
  std::shared_ptr<ORVSlotStatistics> stats = std::make_shared<ORVSlotStatistics>();
  std::shared_ptr<UIViewController> rootViewController;
  bool lastCancelPendingActions = false;
  // Starts idle and is changed by no callback here; a test that needs another state, such as one
  // of a load under way, assigns it.
  long currentState = ORVSlotStateIdle;
  std::shared_ptr<ORVWebView> adWebView;
  std::shared_ptr<ORVActiveViewMonitor> monitor;
  // Empty means that no load time is known, which is different from a time of zero.
  std::optional<unsigned long long> loadedAt;
  // The answer to whether the monitored view is on the device's screen; no view hierarchy is
  // consulted.
  bool onScreen = false;

  long state() const override { return currentState; }
  void didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(const std::shared_ptr<NSError>& error,
                                                                            bool reload, bool cancel) override {
    // The arguments are stored before the event is added, and each failure overwrites those of the
    // one before; only the event list shows how many there were.
    lastError = error;
    lastReloadTimer = reload;
    lastCancelPendingActions = cancel;
    events.push_back("didFail");
  }
  void didReceiveValidAd() override { events.push_back("didReceiveValidAd"); }
  void willLoadAdHTMLInWebView() override { events.push_back("willLoadAdHTMLInWebView"); }
  void didLoadAdHTMLInWebView() override { events.push_back("didLoadAdHTMLInWebView"); }
  void didMakeAdImpression() override { events.push_back("didMakeAdImpression"); }
  void willLeaveAppDueToClick() override { events.push_back("willLeaveAppDueToClick"); }
  void willLoadMRAIDAd() override { events.push_back("willLoadMRAIDAd"); }
  void didLoadMRAIDAd() override { events.push_back("didLoadMRAIDAd"); }
  void adWebContentProcessDidTerminate() override { events.push_back("adWebContentProcessDidTerminate"); }
  void resetActiveViewReporting() override { events.push_back("resetActiveViewReporting"); }
  bool monitoredViewIsSubviewOfDeviceScreen() const override { return onScreen; }
  void adFinishedLoadingContent() override { events.push_back("adFinishedLoadingContent"); }
  // Records a different event from didFail and carries no reload or cancel flags, so the two kinds
  // of failure can be counted apart.
  void adFailedToReceiveContentWithError(const std::shared_ptr<NSError>& error) override {
    lastError = error;
    events.push_back("adFailedToReceiveContent");
  }
  void adWillPresentScreen() override { events.push_back("adWillPresentScreen"); }
  void adWillDismissScreen() override { events.push_back("adWillDismissScreen"); }
  void adDidDismissScreen() override { events.push_back("adDidDismissScreen"); }
  void adWillLeaveApplication() override { events.push_back("adWillLeaveApplication"); }
  void interstitialViewWillAppear() override { events.push_back("interstitialViewWillAppear"); }
  void interstitialViewWillDisappear() override { events.push_back("interstitialViewWillDisappear"); }
  std::shared_ptr<ORVWebView> webView() const override { return adWebView; }
  std::shared_ptr<ORVActiveViewMonitor> activeViewMonitor() const override { return monitor; }
  std::optional<unsigned long long> timeLastLoaded() const override { return loadedAt; }
  bool isMRAIDEnabled() const override { return mraid; }
  // A fixed identifier, so code that needs an ad unit finds one without any setup.
  std::optional<std::string> adUnitID() const override { return "unit"; }
  bool adTypeIsInterstitial() const override { return interstitial; }
  // Callers get no parameter source from this slot, so code under test has to cope with null here.
  ORVRequestParameterSource* requestForErrors() const override { return nullptr; }
  std::shared_ptr<ORVStatisticDictionary> adStatistics() const override { return statistics; }
  // Keeps the view alive through shared ownership and lets the test compare it with the one it
  // expects; the view is not added to any superview.
  void setViewForAdUsingView(const std::shared_ptr<UIView>& view) override {
    adView = view;
    events.push_back("setViewForAdUsingView");
  }
  void mediatedAdNetworkAutoRefreshed() override { events.push_back("mediatedAdNetworkAutoRefreshed"); }
  std::shared_ptr<UIViewController> ownerRootViewController() const override { return rootViewController; }
  std::shared_ptr<ORVSlotStatistics> slotStats() const override { return stats; }

  // Clicks come back with a mark, so callers can tell the counted URL.
  NSURLPtr updateStatsAndReturnSpamClickURL(const NSURLPtr& url) override {
    // A null URL is still counted, as an empty string, so the list's size equals the number of
    // calls.
    countedClicks.push_back(url ? url->absoluteString() : "");
    return url ? NSURL::URLWithString(url->absoluteString() + (url->query() ? "&" : "?") + "counted=1") : nullptr;
  }
  void pingClickURLs() override { events.push_back("pingClickURLs"); }
  void didReceiveInAppPurchase(const std::string& productID, long quantity,
                               const std::vector<std::string>& formats) override {
    // The product and quantity are part of the event text: two of "coins" are recorded as
    // "didReceiveInAppPurchase coins x2", and count needs that whole text to match.
    events.push_back("didReceiveInAppPurchase " + productID + " x" + std::to_string(quantity));
    // Replaced rather than appended to, so only the formats of the latest purchase remain.
    purchaseReportingURLStringFormats = formats;
  }
  std::vector<std::string> purchaseReportingURLStringFormats;
  void didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) override {
    // Goes to its own list with the optional info intact, so missing info stays distinct from
    // empty info. The order relative to the entries in events is not kept.
    appEvents.emplace_back(name, info);
  }
  void setSwipeToViewControllerDirectionDraggable(long direction, bool draggable) override {
    // Only the latest direction and flag are kept; the event list tells how many times they were
    // set.
    swipe = {direction, draggable};
    events.push_back("setSwipeToViewControllerDirectionDraggable");
  }
  void enableSwipeToViewController() override { events.push_back("enableSwipeToViewController"); }
  void disableSwipeToViewController() override { events.push_back("disableSwipeToViewController"); }
  std::vector<std::string> countedClicks;
  std::vector<std::pair<std::string, std::optional<std::string>>> appEvents;
  std::pair<long, bool> swipe{0, false};

  // How often the event was recorded.
  long count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
};

