/*
 * Stands in for a slot in web runtime tests: a test sets the fields that the getters report, lets
 * the runtime call in, then reads the counters and lists. Click, app event and swipe calls leave a
 * trace, while the empty overrides accept a notice and drop it. Getters without a field behind
 * them give fixed answers, such as no web view.
 */
#pragma once
// A slot that records what the web runtime asks of it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/web/ORVSlotProtocol.h"

class FakeSlot : public ORVSlotProtocol {
 public:
  long state() const override { return currentState; }
  void didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(const std::shared_ptr<NSError>&, bool,
                                                                              bool) override {}
  void didReceiveValidAd() override {}
  void willLoadAdHTMLInWebView() override {}
  void didLoadAdHTMLInWebView() override {}
  void didMakeAdImpression() override {}
  void willLeaveAppDueToClick() override { ++leftDueToClick; }
  void didLoadMRAIDAd() override {}
  void resetActiveViewReporting() override {}
  bool monitoredViewIsSubviewOfDeviceScreen() const override { return false; }
  void adFinishedLoadingContent() override {}
  void adFailedToReceiveContentWithError(const std::shared_ptr<NSError>&) override {}
  void adWillPresentScreen() override {}
  void adWillDismissScreen() override {}
  void adDidDismissScreen() override {}
  // Counted apart from leftDueToClick, so a test can tell the two notices of leaving the app from
  // each other.
  void adWillLeaveApplication() override { ++willLeave; }
  void interstitialViewWillAppear() override {}
  void interstitialViewWillDisappear() override {}
  std::shared_ptr<ORVWebView> webView() const override { return nullptr; }
  std::shared_ptr<ORVActiveViewMonitor> activeViewMonitor() const override { return nullptr; }
  std::optional<unsigned long long> timeLastLoaded() const override { return std::nullopt; }
  bool isMRAIDEnabled() const override { return mraid; }
  std::optional<std::string> adUnitID() const override { return std::nullopt; }
  bool adTypeIsInterstitial() const override { return false; }
  ORVRequestParameterSource* requestForErrors() const override { return nullptr; }
  std::shared_ptr<ORVStatisticDictionary> adStatistics() const override { return nullptr; }

  NSURLPtr updateStatsAndReturnSpamClickURL(const NSURLPtr& url) override {
    countedClicks.push_back(url ? url->absoluteString() : "");
    return url ? NSURL::URLWithString(url->absoluteString() + (url->query() ? "&" : "?") + "counted=1") : nullptr;
  }
  void pingClickURLs() override { ++clickPings; }
  void didReceiveAppEventWithInfo(const std::string& name, const std::optional<std::string>& info) override {
    appEvents.emplace_back(name, info);
  }
  void enableSwipeToViewControllerWithDirectionDraggable(unsigned long direction, bool draggable) override {
    swipe = {direction, draggable};
    swipeEnabled = true;
  }
  // Clears the stored direction too, so a test that wants it must read swipe before this call.
  void disableSwipeToViewController() override {
    swipeEnabled = false;
    swipe = {0, false};
  }

  long currentState = ORVSlotStateIdle;
  bool mraid = false;
  int willLeave = 0;
  int leftDueToClick = 0;
  int clickPings = 0;
  std::vector<std::string> countedClicks;
  std::vector<std::pair<std::string, std::optional<std::string>>> appEvents;
  std::pair<unsigned long, bool> swipe{0, false};
  bool swipeEnabled = false;
};
