#pragma once
// The mediation adapter of the client's own ad serving: a mediation response
// may name it as one of its networks. Asked for an ad, it builds a request of
// its own from the network's credentials and extras and the mediating slot's
// targeting, loads it with a fresh banner view or interstitial, and passes
// their events on to the connector. Its banner never refreshes by itself:
// the mediating slot's waterfall stays in charge. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVBannerViewDelegate.h"
#include "ads/slot/ORVInterstitial.h"
#include "ads/slot/ORVInterstitialDelegate.h"
#include "ads/slot/ORVRequest.h"
#include "platform/foundation/NSClass.h"

class ORVMAdapterOrvaneMobileAds : public NSObject,
                                   public ORVMAdNetworkAdapterProtocol,
                                   public ORVBannerViewDelegate,
                                   public ORVInterstitialDelegate {
 public:
  ~ORVMAdapterOrvaneMobileAds() override;
  NS_DECLARE_CLASS(ORVMAdapterOrvaneMobileAds)
  // The class as the registry knows it.
  static const NSClass* adapterClass();
  static std::string adapterVersion() { return ORVRequest::sdkVersion(); }
  static std::optional<std::string> networkExtrasClass() { return ORVOrvMobExtras::kClassName; }
  // The slot whose waterfall asks through this connector; none when the
  // connector belongs to no slot's glue.
  static std::shared_ptr<ORVSlot> slotFromConnector(const std::shared_ptr<ORVMAdNetworkConnectorProtocol>& connector);

  // The nested request, from the connector's answers.
  std::shared_ptr<ORVRequest> request() const;

  // --- ORVMAdNetworkAdapterProtocol ---
  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) override {
    connector_ = connector;
  }
  void getBannerWithSize(ORVMAdSize size) override;
  void getInterstitial() override;
  void stopBeingDelegate() override;
  bool isBannerAnimationOK(long long) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) override;
  // Reloads the nested banner at the new size; nothing without one.
  bool changeAdSizeTo(ORVMAdSize size) override;

  const std::shared_ptr<ORVBannerView>& banner() const { return banner_; }
  const std::shared_ptr<ORVInterstitial>& interstitial() const { return interstitial_; }
  std::shared_ptr<ORVMAdNetworkConnectorProtocol> connector() const { return connector_.lock(); }

  // --- ORVBannerViewDelegate ---
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                         const std::shared_ptr<NSError>& error) override;
  void adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>& view) override;

  // --- ORVInterstitialDelegate ---
  void interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) override;
  void interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>& interstitial,
                                               const std::shared_ptr<NSError>& error) override;
  void interstitialWillPresentScreen(const std::shared_ptr<ORVInterstitial>& interstitial) override;
  void interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>& interstitial) override;
  void interstitialDidDismissScreen(const std::shared_ptr<ORVInterstitial>& interstitial) override;
  void interstitialWillLeaveApplication(const std::shared_ptr<ORVInterstitial>& interstitial) override;

 private:
  // The nested slot clicks without a user's touch only when the mediating
  // slot lets its own ad do so.
  void copyAutoClickProtectionTo(ORVSlot& nestedSlot) const;
  std::shared_ptr<NSDictionary> additionalParameters() const;
  std::shared_ptr<NSDictionary> privateMediationExtras() const;

  std::shared_ptr<ORVBannerView> banner_;
  std::shared_ptr<ORVInterstitial> interstitial_;
  std::weak_ptr<ORVMAdNetworkConnectorProtocol> connector_;
};
