#pragma once
// What the mediation manager and its connectors ask of their delegate (the
// glue to the ad slot): results, full-screen events, the publisher's
// targeting and the slot's adapter timing.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVLocation.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewController.h"

class ORVMDelegate {
 public:
  virtual ~ORVMDelegate() = default;

  virtual std::shared_ptr<UIViewController> viewControllerForPresentingModalView() = 0;
  virtual void orvmDidReceiveAd(const std::shared_ptr<UIView>& view) = 0;
  virtual void orvmDidReceiveInterstitial(const id& interstitial) = 0;
  virtual void orvmDidFailToReceiveAdWithError(const std::shared_ptr<NSError>& error) = 0;
  virtual void orvmBannerAdRefreshFailedWithError(const std::shared_ptr<NSError>& error) = 0;
  virtual void orvmWillPresentFullScreenModal() = 0;
  virtual void orvmWillDismissFullScreenModal() = 0;
  virtual void orvmDidDismissFullScreenModal() = 0;
  virtual void orvmWillPresentInterstitial() = 0;
  virtual void orvmWillDismissInterstitial() = 0;
  virtual void orvmDidDismissInterstitial() = 0;
  virtual void orvmWillLeaveApplication() = 0;
  virtual bool orvmTestMode() = 0;
  // The extras the publisher registered for the extras class of that name.
  virtual id networkExtrasFor(const std::string& extrasClassName) = 0;
  virtual long long userGender() = 0;
  virtual std::shared_ptr<NSDate> userBirthday() = 0;
  virtual std::shared_ptr<ORVLocation> userLocation() = 0;
  virtual std::shared_ptr<NSArray> userKeywords() = 0;
  virtual std::shared_ptr<NSNumber> childDirectedTreatment() = 0;
  virtual void startTimingAdapter() = 0;
  virtual void resetTimingAdapters() = 0;
  virtual void endTimingAdapterWithExitCode(long long exitCode) = 0;
  // The networks' durations in milliseconds and their exit codes since the
  // last reset, joined by ","; nothing while none ended.
  virtual std::optional<std::string> adapterDurationsParameter() = 0;
  virtual std::optional<std::string> adapterExitCodesParameter() = 0;
};
