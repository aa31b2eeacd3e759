#pragma once
// What a native ad tells the application about the screens its clicks open.
// Every operation is sent to any delegate that is set, on the main thread.

#include <memory>

class ORVNativeAd;

class ORVNativeAdDelegate {
 public:
  virtual ~ORVNativeAdDelegate() = default;
  virtual void nativeAdWillPresentScreen(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
  virtual void nativeAdWillDismissScreen(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
  virtual void nativeAdDidDismissScreen(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
  virtual void nativeAdWillLeaveApplication(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
};
