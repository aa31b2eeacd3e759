#pragma once
// The publisher's view of an interstitial's life. Every operation is
// optional: the defaults do nothing. Called on the main thread.

#include <memory>

#include "platform/foundation/NSError.h"

class ORVInterstitial;

class ORVInterstitialDelegate {
 public:
  virtual ~ORVInterstitialDelegate() = default;
  virtual void interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) {}
  virtual void interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>& interstitial,
                                                       const std::shared_ptr<NSError>& error) {}
  virtual void interstitialWillPresentScreen(const std::shared_ptr<ORVInterstitial>& interstitial) {}
  virtual void interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>& interstitial) {}
  virtual void interstitialDidDismissScreen(const std::shared_ptr<ORVInterstitial>& interstitial) {}
  virtual void interstitialWillLeaveApplication(const std::shared_ptr<ORVInterstitial>& interstitial) {}
};
