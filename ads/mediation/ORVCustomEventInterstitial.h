#pragma once
// A publisher's own interstitial network: a class of the publisher's that
// fetches a full-screen ad its own way, presents it when asked and reports
// through the delegate. Registered as a banner custom event is
// (ORVCustomEventClass.h).

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVCustomEventRequest.h"
#include "platform/foundation/NSError.h"
#include "platform/ui/UIViewController.h"

inline constexpr const char kORVCustomEventInterstitialProtocol[] = "ORVCustomEventInterstitial";

class ORVCustomEventInterstitial;

class ORVCustomEventInterstitialDelegate {
 public:
  virtual ~ORVCustomEventInterstitialDelegate() = default;
  virtual void customEventInterstitialDidReceiveAd(ORVCustomEventInterstitial* customEvent, const id& ad) = 0;
  virtual void customEventInterstitialDidFailAd(ORVCustomEventInterstitial* customEvent,
                                                const std::shared_ptr<NSError>& error) = 0;
  virtual void customEventInterstitialWillPresent(ORVCustomEventInterstitial* customEvent) = 0;
  virtual void customEventInterstitialWillDismiss(ORVCustomEventInterstitial* customEvent) = 0;
  virtual void customEventInterstitialDidDismiss(ORVCustomEventInterstitial* customEvent) = 0;
  virtual void customEventInterstitialWillLeaveApplication(ORVCustomEventInterstitial* customEvent) = 0;
};

class ORVCustomEventInterstitial {
 public:
  virtual ~ORVCustomEventInterstitial() = default;
  virtual void requestInterstitialAdWithParameter(const std::optional<std::string>& serverParameter,
                                                  const std::optional<std::string>& serverLabel,
                                                  const std::shared_ptr<ORVCustomEventRequest>& request) = 0;
  virtual void presentFromRootViewController(const std::shared_ptr<UIViewController>& rootViewController) = 0;
  // Held weakly: the delegate owns the custom event.
  std::shared_ptr<ORVCustomEventInterstitialDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<ORVCustomEventInterstitialDelegate>& delegate) { delegate_ = delegate; }

 private:
  std::weak_ptr<ORVCustomEventInterstitialDelegate> delegate_;
};
