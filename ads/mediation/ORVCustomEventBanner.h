#pragma once
// A publisher's own banner network: a class of the publisher's that fetches
// a banner its own way and reports through the delegate. The server names
// the class; the publisher registers it with ORV_REGISTER_CUSTOM_EVENT_CLASS
// (ORVCustomEventClass.h) so that it can be found by that name.

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVCustomEventRequest.h"
#include "ads/mediation/ORVMAdType.h"
#include "platform/foundation/NSError.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

inline constexpr const char kORVCustomEventBannerProtocol[] = "ORVCustomEventBanner";

class ORVCustomEventBanner;

class ORVCustomEventBannerDelegate {
 public:
  virtual ~ORVCustomEventBannerDelegate() = default;
  virtual void customEventBannerDidReceiveAd(ORVCustomEventBanner* customEvent, const UIViewPtr& view) = 0;
  virtual void customEventBannerDidFailAd(ORVCustomEventBanner* customEvent, const std::shared_ptr<NSError>& error) = 0;
  virtual void customEventBannerClickDidOccurInAd(ORVCustomEventBanner* customEvent, const UIViewPtr& view) = 0;
  virtual void customEventBannerWillPresentModal(ORVCustomEventBanner* customEvent) = 0;
  virtual void customEventBannerWillDismissModal(ORVCustomEventBanner* customEvent) = 0;
  virtual void customEventBannerDidDismissModal(ORVCustomEventBanner* customEvent) = 0;
  virtual void customEventBannerWillLeaveApplication(ORVCustomEventBanner* customEvent) = 0;
  // Where the custom event presents full-screen content.
  virtual std::shared_ptr<UIViewController> viewControllerForPresentingModalView() const = 0;
};

class ORVCustomEventBanner {
 public:
  virtual ~ORVCustomEventBanner() = default;
  // The parameter and the label are the server's for this network.
  virtual void requestBannerAd(ORVMAdSize adSize, const std::optional<std::string>& serverParameter,
                               const std::optional<std::string>& serverLabel,
                               const std::shared_ptr<ORVCustomEventRequest>& request) = 0;
  // Held weakly: the delegate owns the custom event.
  std::shared_ptr<ORVCustomEventBannerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::weak_ptr<ORVCustomEventBannerDelegate>& delegate) { delegate_ = delegate; }

 private:
  std::weak_ptr<ORVCustomEventBannerDelegate> delegate_;
};
