#pragma once
// What a native ad tells the loader that made it about its assets: each ad
// tells exactly one of the two, once.

#include <memory>

class ORVNativeAd;

class ORVNativeAdLoadDelegate {
 public:
  virtual ~ORVNativeAdLoadDelegate() = default;
  virtual void nativeAdDidFinishLoadingAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
  virtual void nativeAdDidFailToLoadRequiredAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
};
