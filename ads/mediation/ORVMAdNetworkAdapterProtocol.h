#pragma once
// How an ad network takes part in mediation: the adapter protocol that a
// network's adapter class adopts (and registers with
// ORVM_REGISTER_ADAPTER_CLASS, see ORVMAdNetworkAdapter.h), and the connector
// protocol through which the adapter asks its questions and reports its
// events.

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVMAdType.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

// The protocol's name, as class registrations and conformance checks use it.
inline constexpr const char kORVMAdNetworkAdapterProtocol[] = "ORVMAdNetworkAdapter";

class ORVMAdNetworkConnectorProtocol;
class ORVMAdNetworkAdapterProtocol;

class ORVMAdNetworkConnectorProtocol {
 public:
  virtual ~ORVMAdNetworkConnectorProtocol() = default;

  // --- what the adapter asks ---
  virtual std::optional<std::string> publisherId() const = 0;
  // The network's credentials without the location-sharing switch.
  virtual std::shared_ptr<NSDictionary> credentials() const = 0;
  virtual bool testMode() const = 0;
  virtual id networkExtras() const = 0;
  virtual std::shared_ptr<UIViewController> viewControllerForPresentingModalView() const = 0;
  virtual std::shared_ptr<NSNumber> childDirectedTreatment() const = 0;
  virtual long long userGender() const = 0;
  virtual std::shared_ptr<NSDate> userBirthday() const = 0;
  virtual bool userHasLocation() const = 0;
  virtual double userLatitude() const = 0;
  virtual double userLongitude() const = 0;
  virtual double userLocationAccuracyInMeters() const = 0;
  virtual std::optional<std::string> userLocationDescription() const = 0;
  virtual std::shared_ptr<NSArray> userKeywords() const = 0;

  // --- what the adapter reports; it passes itself first ---
  virtual void adapterDidReceiveAdView(ORVMAdNetworkAdapterProtocol* adapter,
                                       const std::shared_ptr<UIView>& view) = 0;
  virtual void adapterDidFailAd(ORVMAdNetworkAdapterProtocol* adapter, const std::shared_ptr<NSError>& error) = 0;
  virtual void adapterDidReceiveInterstitial(ORVMAdNetworkAdapterProtocol* adapter, const id& interstitial) = 0;
  virtual void adapterDidFailInterstitial(ORVMAdNetworkAdapterProtocol* adapter,
                                          const std::shared_ptr<NSError>& error) = 0;
  virtual void adapterClickDidOccurInBanner(ORVMAdNetworkAdapterProtocol* adapter,
                                            const std::shared_ptr<UIView>& view) = 0;
  virtual void adapterWillPresentFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterWillDismissFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterDidDismissFullScreenModal(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterWillPresentInterstitial(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterWillDismissInterstitial(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterDidDismissInterstitial(ORVMAdNetworkAdapterProtocol* adapter) = 0;
  virtual void adapterWillLeaveApplication(ORVMAdNetworkAdapterProtocol* adapter) = 0;
};

// Besides these operations an adapter class T answers on its class side:
//   static std::string adapterVersion();
//   static std::optional<std::string> networkExtrasClass();  (optional) the
//     name of the extras class its publishers register for the network.
class ORVMAdNetworkAdapterProtocol {
 public:
  virtual ~ORVMAdNetworkAdapterProtocol() = default;

  // Adapters are made by class name with plain `init`; the connector then
  // introduces itself. The adapter must not own its connector.
  virtual void initWithORVMAdNetworkConnector(const std::weak_ptr<ORVMAdNetworkConnectorProtocol>& connector) = 0;
  virtual void getBannerWithSize(ORVMAdSize size) = 0;
  virtual void getInterstitial() = 0;
  // No further callbacks to the connector; may be called more than once.
  virtual void stopBeingDelegate() = 0;
  virtual bool isBannerAnimationOK(long long animationType) = 0;
  virtual void presentInterstitialFromRootViewController(const std::shared_ptr<UIViewController>& controller) = 0;
  // Resizes the banner on show; false (the default) when the adapter cannot.
  virtual bool changeAdSizeTo(ORVMAdSize size) { return false; }
};
