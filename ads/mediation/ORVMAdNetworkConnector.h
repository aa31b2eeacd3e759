/*
 * Declares the connector that sits between an ad manager and a network adapter, with a banner and
 * an interstitial variant. A connector is made through the static factory, which constructs it and
 * then attaches the adapter; the manager and delegate are set afterwards through their setters.
 * From then on requests go down to the adapter, and its questions and events come back through the
 * overridden protocol methods. The connector owns its adapter and the configurations, but holds
 * the manager and delegate weakly.
 */
#pragma once
// The go-between of the waterfall and one ad network's adapter: it creates
// the adapter, answers its questions from the network's record and the
// manager's delegate, and turns its events into calls of the manager. Banner
// and interstitial requests use the two subclasses, each with its own event
// rules; the base class passes no event on.

#include <memory>

#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "ads/mediation/ORVMAdNetworkConfig.h"
#include "ads/mediation/ORVMConfig.h"
#include "ads/mediation/ORVMDelegate.h"

// A forward declaration is enough here because the header only stores and returns pointers to the
// manager; code that calls it needs the full header.
class ORVMAdManager;

// Usable as it stands for questions, but its event handlers are empty, so a request whose result
// matters needs one of the subclasses.
class ORVMAdNetworkConnector : public NSObject, public ORVMAdNetworkConnectorProtocol {
 public:
  // A connector of class C with its adapter made from the network's adapter
  // class (no adapter when the network has no adapter class).
  template <class C>
  static std::shared_ptr<C> initWithConfigNetworkConfig(const std::shared_ptr<ORVMConfig>& config,
                                                        const std::shared_ptr<ORVMAdNetworkConfig>& networkConfig) {
    // The adapter is made in a second step because it is handed a shared handle to the connector,
    // which needs a finished object already owned by a shared pointer.
    auto connector = std::make_shared<C>(config, networkConfig);
    connector->createAdapter();
    return connector;
  }

  // Public so that std::make_shared can reach it. Calling it directly gives a connector without an
  // adapter, whose requests then do nothing.
  ORVMAdNetworkConnector(const std::shared_ptr<ORVMConfig>& config,
                         const std::shared_ptr<ORVMAdNetworkConfig>& networkConfig);
  ~ORVMAdNetworkConnector() override;
  NS_DECLARE_CLASS(ORVMAdNetworkConnector)

  // A copy without "gwhirl_share_location"; `shareLocation` tells whether it
  // was the string "1".
  static std::shared_ptr<NSDictionary> stripCredentialsAndExtractShareLocationInto(
      const std::shared_ptr<NSDictionary>& credentials, bool* shareLocation);

  void getAdFromAdapterWithType(const std::shared_ptr<ORVMAdType>& adType);
  // The adapter stays owned after this call; only its role as a delegate of the network's ad
  // object ends.
  void askAdapterToStopBeingDelegate();
  bool askAdapterIsBannerAnimationOK(long long animationType);

  // Tells whether the latest banner answer came after an earlier one. It stays false unless the
  // setter is called, which the banner subclass does on each answer.
  bool didNetworkRefresh() const { return didNetworkRefresh_; }
  void setDidNetworkRefresh(bool value) { didNetworkRefresh_ = value; }
  // Gives a strong handle that is null once the delegate is gone. Keep it in a local while using
  // it, rather than calling this twice, so the check and the use see the same object.
  std::shared_ptr<ORVMDelegate> orvmDelegate() const { return orvmDelegate_.lock(); }
  void setOrvmDelegate(const std::weak_ptr<ORVMDelegate>& delegate) { orvmDelegate_ = delegate; }
  // Follows the same rule as orvmDelegate(): test the handle and hold it for the length of the
  // call.
  std::shared_ptr<ORVMAdManager> adManager() const { return adManager_.lock(); }
  void setAdManager(const std::weak_ptr<ORVMAdManager>& manager) { adManager_ = manager; }
  const std::shared_ptr<ORVMConfig>& mediationConfig() const { return mediationConfig_; }
  const std::shared_ptr<ORVMAdNetworkConfig>& networkConfig() const { return networkConfig_; }
  const std::shared_ptr<ORVMAdNetworkAdapterProtocol>& adapter() const { return adapter_; }

  // --- ORVMAdNetworkConnectorProtocol: questions ---
  std::optional<std::string> publisherId() const override;
  // The copy made at construction, without the location key. It is null when there is no network
  // record or the record has no credentials.
  std::shared_ptr<NSDictionary> credentials() const override { return strippedCredentials_; }
  bool testMode() const override;
  id networkExtras() const override;
  std::shared_ptr<UIViewController> viewControllerForPresentingModalView() const override;
  std::shared_ptr<NSNumber> childDirectedTreatment() const override;
  long long userGender() const override;
  std::shared_ptr<NSDate> userBirthday() const override;
  bool userHasLocation() const override;
  double userLatitude() const override;
  double userLongitude() const override;
  double userLocationAccuracyInMeters() const override;
  std::optional<std::string> userLocationDescription() const override;
  std::shared_ptr<NSArray> userKeywords() const override;

  // --- ORVMAdNetworkConnectorProtocol: events (ignored by the base class) ---
  void adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>&) override {}
  void adapterDidFailAd(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>&) override {}
  void adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol*, const id&) override {}
  void adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<NSError>&) override {}
  void adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol*, const std::shared_ptr<UIView>&) override {}
  void adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol*) override {}
  void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol*) override {}

 protected:
  // Compares identity, so a report from another adapter is ignored. The null test matters when
  // this connector has no adapter: null would otherwise equal the empty adapter_ and pass as its
  // own.
  bool isOwnAdapter(const ORVMAdNetworkAdapterProtocol* sender) const { return sender && sender == adapter_.get(); }

 private:
  void createAdapter();
  std::shared_ptr<ORVLocation> sharedLocation() const;

  std::shared_ptr<NSDictionary> strippedCredentials_;
  // Off unless the credentials held the string "1"; while off, no location getter gives anything
  // from the delegate.
  bool shareLocation_ = false;
  bool didNetworkRefresh_ = false;
  // Weak, so an outstanding request does not keep the delegate or the manager alive.
  std::weak_ptr<ORVMDelegate> orvmDelegate_;
  std::weak_ptr<ORVMAdManager> adManager_;
  std::shared_ptr<ORVMConfig> mediationConfig_;
  std::shared_ptr<ORVMAdNetworkConfig> networkConfig_;
  // The owning direction of the pair. An adapter should hold its connector weakly, as
  // ORVMAdapterCustomEvents does, or the two would keep each other alive.
  std::shared_ptr<ORVMAdNetworkAdapterProtocol> adapter_;
};

// Adds refresh tracking: a banner network may answer many times through one connector, and the
// first answer must be told from the later ones.
class ORVMAdNetworkConnectorBanner : public ORVMAdNetworkConnector {
 public:
  using ORVMAdNetworkConnector::ORVMAdNetworkConnector;
  NS_DECLARE_CLASS(ORVMAdNetworkConnectorBanner)

  bool didNetworkReturn() const { return didNetworkReturn_; }

  void adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol* adapter, const std::shared_ptr<UIView>& view) override;
  void adapterDidFailAd(ORVMAdNetworkAdapterProtocol* adapter, const std::shared_ptr<NSError>& error) override;
  void adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol* adapter, const std::shared_ptr<UIView>& view) override;
  void adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol* adapter) override;

 private:
  // Every answer after the first is the network's own refresh.
  void noteNetworkAnswer();
  // Shared by the click, modal and leave-application handlers; each call is passed on separately,
  // without merging.
  void reportClick();

  // Set by the first answer, success or failure, and never cleared, so one connector stands for
  // one request and its later refreshes.
  bool didNetworkReturn_ = false;
};

// Reports the impression at presentation rather than on arrival, and keeps the two dismissal
// events in order for the delegate.
class ORVMAdNetworkConnectorInterstitial : public ORVMAdNetworkConnector {
 public:
  using ORVMAdNetworkConnector::ORVMAdNetworkConnector;
  NS_DECLARE_CLASS(ORVMAdNetworkConnectorInterstitial)

  bool calledWillDismissInterstitial() const { return calledWillDismissInterstitial_; }

  void adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol* adapter, const id& interstitial) override;
  void adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol* adapter, const std::shared_ptr<NSError>& error) override;
  void adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol* adapter) override;
  void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol* adapter) override;

 private:
  // Remembers that the delegate has heard of the coming dismissal, so
  // adapterDidDismissInterstitial() does not announce it twice.
  bool calledWillDismissInterstitial_ = false;
};
