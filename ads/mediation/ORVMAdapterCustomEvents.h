#pragma once
// The mediation adapter that runs a publisher's custom event: the network's
// credentials name the custom event class ("class_name"), a parameter and a
// label; the adapter makes an object of that class, hands it a snapshot of
// the targeting and passes its reports on to the connector. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVCustomEventBanner.h"
#include "ads/mediation/ORVCustomEventInterstitial.h"
#include "ads/mediation/ORVMAdNetworkAdapterProtocol.h"
#include "platform/foundation/NSClass.h"

class ORVMAdapterCustomEvents : public NSObject,
                                public ORVMAdNetworkAdapterProtocol,
                                public ORVCustomEventBannerDelegate,
                                public ORVCustomEventInterstitialDelegate {
 public:
  // The domain of the failures the adapter reports itself.
  static constexpr const char kErrorDomain[] = "ad_mediation";

  ~ORVMAdapterCustomEvents() override;
  NS_DECLARE_CLASS(ORVMAdapterCustomEvents)
  // The class as the registry knows it.
  static const NSClass* adapterClass();
  static std::string adapterVersion();
  static std::optional<std::string> networkExtrasClass();

  // --- ORVMAdNetworkAdapterProtocol ---
  void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) override {
    connector_ = connector;
  }
  void getBannerWithSize(ORVMAdSize size) override;
  void getInterstitial() override;
  void stopBeingDelegate() override;
  bool isBannerAnimationOK(long long) override { return true; }
  void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) override;

  // A new custom event of the class the credentials name; none, with the
  // failure reported, when there is no such class, it does not conform to
  // the kind's protocol (it is then never made) or it cannot be made.
  id customEventWithCredentials(const std::shared_ptr<NSDictionary>& credentials, bool isInterstitial);
  // Fails the network with an "ad_mediation" error carrying the message.
  void callBackToConnectorWithError(const std::string& message, bool isInterstitial);

  std::shared_ptr<ORVMAdNetworkConnectorProtocol> connector() const { return connector_.lock(); }
  const std::shared_ptr<ORVCustomEventBanner>& customEventBanner() const { return customEventBanner_; }
  const std::shared_ptr<ORVCustomEventInterstitial>& customEventInterstitial() const {
    return customEventInterstitial_;
  }

  // --- ORVCustomEventBannerDelegate ---
  void customEventBannerDidReceiveAd(ORVCustomEventBanner* customEvent, const UIViewPtr& view) override;
  void customEventBannerDidFailAd(ORVCustomEventBanner* customEvent, const std::shared_ptr<NSError>& error) override;
  void customEventBannerClickDidOccurInAd(ORVCustomEventBanner* customEvent, const UIViewPtr& view) override;
  void customEventBannerWillPresentModal(ORVCustomEventBanner* customEvent) override;
  void customEventBannerWillDismissModal(ORVCustomEventBanner* customEvent) override;
  void customEventBannerDidDismissModal(ORVCustomEventBanner* customEvent) override;
  void customEventBannerWillLeaveApplication(ORVCustomEventBanner* customEvent) override;
  std::shared_ptr<UIViewController> viewControllerForPresentingModalView() const override;

  // --- ORVCustomEventInterstitialDelegate ---
  void customEventInterstitialDidReceiveAd(ORVCustomEventInterstitial* customEvent, const id& ad) override;
  void customEventInterstitialDidFailAd(ORVCustomEventInterstitial* customEvent,
                                        const std::shared_ptr<NSError>& error) override;
  void customEventInterstitialWillPresent(ORVCustomEventInterstitial* customEvent) override;
  void customEventInterstitialWillDismiss(ORVCustomEventInterstitial* customEvent) override;
  void customEventInterstitialDidDismiss(ORVCustomEventInterstitial* customEvent) override;
  void customEventInterstitialWillLeaveApplication(ORVCustomEventInterstitial* customEvent) override;

 private:
  // Makes the custom event of the credentials' class and checks that it
  // conforms to the protocol; reports the failure and answers none when not.
  template <class Protocol>
  std::shared_ptr<Protocol> conformingCustomEvent(bool isInterstitial);
  // Fails the network, and tells the publisher, that the class is no custom
  // event of the kind asked for.
  void reportNonConformingClass(const std::string& className, bool isInterstitial);
  // Fails the network, and tells the publisher, that its custom event threw
  // while it was made or asked for an ad; an answer it gave first stands.
  void reportThrowingCustomEvent(const std::string& className, const std::string& what, bool isInterstitial);

  std::weak_ptr<ORVMAdNetworkConnectorProtocol> connector_;
  std::shared_ptr<ORVCustomEventBanner> customEventBanner_;
  std::shared_ptr<ORVCustomEventInterstitial> customEventInterstitial_;
  bool customEventHasAnswered_ = false;
};
