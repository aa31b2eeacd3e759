#pragma once
// What a banner view tells the publisher. Every operation is optional: the
// defaults ignore the event. Called on the main thread, on a weakly held
// delegate, with the banner view kept alive for the call.

#include <memory>

#include "platform/foundation/NSError.h"

class ORVBannerView;

class ORVBannerViewDelegate {
 public:
  virtual ~ORVBannerViewDelegate() = default;
  virtual void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) {}
  // The error is a public ads error.
  virtual void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                                 const std::shared_ptr<NSError>& error) {}
  virtual void adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>& view) {}
  virtual void adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>& view) {}
  virtual void adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>& view) {}
  virtual void adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>& view) {}
};
