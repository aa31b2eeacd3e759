#pragma once
// The mediation waterfall of one ad slot: asks the response's ad networks
// one at a time, each for at most the response's network time-out, through a
// fresh connector; the first network that delivers wins and, for banners,
// stays in charge of refreshing its ad. Sends the impression, click and
// no-fill pings. Main thread only.

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVMAdNetworkConnector.h"
#include "ads/mediation/ORVMConfig.h"
#include "ads/mediation/ORVMDelegate.h"
#include "platform/foundation/NSTimer.h"

class ORVMAdManager : public NSObject {
 public:
  static std::shared_ptr<ORVMAdManager> init() { return std::make_shared<ORVMAdManager>(); }
  ~ORVMAdManager() override;
  NS_DECLARE_CLASS(ORVMAdManager)

  void mediateForAdTypeConfig(const std::shared_ptr<ORVMAdType>& adType, const std::shared_ptr<ORVMConfig>& config);
  void requestNextAdNetwork() { makeAdRequest(); }
  void makeAdRequest();
  // The next queued network that has an adapter class; networks without one
  // end their timing with exit code 4 on the way.
  std::shared_ptr<ORVMAdNetworkConfig> dequeueAdNetworkConfig();
  // Whether the network on show took the new size in place.
  bool changeAdTypeTo(const std::shared_ptr<ORVMAdType>& adType);
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller);
  void cancelPendingActions();
  // Detaches both connectors from their adapters and from this manager. The
  // waterfall under way ends with them, so the next mediation starts afresh.
  void cancel();

  // --- what the connectors report ---
  void adRequestReturnsFromConnectorWithView(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                             const std::shared_ptr<UIView>& view);
  void adRequestReturnsFromConnectorWithInterstitial(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                                     const id& interstitial);
  void adRequestFailedFromConnectorWithError(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                             const std::shared_ptr<NSError>& error);
  void reportImpressionFromConnectorIsRefresh(const std::shared_ptr<ORVMAdNetworkConnector>& connector,
                                              bool isRefresh);
  void reportClickFromConnectorIsRefresh(const std::shared_ptr<ORVMAdNetworkConnector>& connector, bool isRefresh);

  // Pings each template of the list (the default template when there is no
  // list; nothing for an empty list).
  static void pingMediationURLs(const std::shared_ptr<NSArray>& urls, const std::string& defaultURL,
                                const std::optional<std::string>& networkID,
                                const std::optional<std::string>& allocationID,
                                const std::optional<std::string>& qData, const std::string& appKey, bool refresh,
                                const std::optional<std::string>& durations,
                                const std::optional<std::string>& exitCodes);
  // Where pings go; the click-tracker collection unless replaced.
  using URLPinger = std::function<void(const NSURLPtr&)>;
  static void setURLPinger(URLPinger pinger);
  static std::string defaultImpressionURL();
  static std::string defaultClickURL();
  static std::string defaultNoFillURL();

  std::shared_ptr<ORVMDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<ORVMDelegate>& delegate);
  bool requestInProgress() const { return requestInProgress_; }
  const std::shared_ptr<ORVMConfig>& config() const { return config_; }
  const std::shared_ptr<ORVMAdType>& adType() const { return adType_; }
  const std::shared_ptr<ORVMAdNetworkConnector>& requestingConnector() const { return requestingConnector_; }
  const std::shared_ptr<ORVMAdNetworkConnector>& receivedConnector() const { return receivedConnector_; }
  const std::shared_ptr<ORVMAdNetworkConnector>& lastConnectorNotifiedForAClick() const {
    return lastConnectorNotifiedForAClick_;
  }
  std::shared_ptr<NSTimer> adNetworkTimeoutTimer() const { return adNetworkTimeoutTimer_.lock(); }

 private:
  void adNetworkTimeoutHandler(const std::shared_ptr<ORVMAdNetworkConnector>& connector);
  // After a network failed: the next one is asked on a later turn of the
  // main run loop, once the failing adapter's call has returned.
  void requestNextAdNetworkOnceThisCallHasReturned();
  bool shouldProcessResponseFromConnector(const std::shared_ptr<ORVMAdNetworkConnector>& connector);
  void resetRequestingState();
  void invalidateTimeoutTimer();
  void updateAdapterTimingsForError(const std::shared_ptr<NSError>& error);
  void notifyDelegateOfFailureToReceiveWithError(const std::shared_ptr<NSError>& error);
  void reportNoFill();
  // The old network on show no longer reaches this manager or the delegate.
  void replaceReceivedConnector(const std::shared_ptr<ORVMAdNetworkConnector>& connector);
  static void detach(const std::shared_ptr<ORVMAdNetworkConnector>& connector);
  // The durations and exit codes since the last reset; resets them.
  std::pair<std::optional<std::string>, std::optional<std::string>> takeAdapterTimings();

  // The records not yet asked, first in front: taking one off the front
  // costs the same however long the response's list is.
  std::deque<id> adNetworkConfigQueue_;
  std::shared_ptr<ORVMAdNetworkConnector> lastConnectorNotifiedForAClick_;
  bool requestInProgress_ = false;
  std::weak_ptr<ORVMDelegate> delegate_;
  std::shared_ptr<ORVMConfig> config_;
  std::shared_ptr<ORVMAdType> adType_;
  std::shared_ptr<ORVMAdNetworkConnector> requestingConnector_;
  std::shared_ptr<ORVMAdNetworkConnector> receivedConnector_;
  std::weak_ptr<NSTimer> adNetworkTimeoutTimer_;
};
