#pragma once
// What one native ad load tells the ad loader that started it.

#include <memory>

#include "platform/foundation/NSError.h"

class ORVAdLoader;
class ORVAppEventAdLoader;
class ORVNativeAd;

class ORVAppEventAdLoaderDelegate {
 public:
  virtual ~ORVAppEventAdLoaderDelegate() = default;
  virtual void appEventAdLoaderDidReceiveAd(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader,
                                            const std::shared_ptr<ORVNativeAd>& nativeAd) = 0;
  // The load is nothing when the failure belongs to no load of its own.
  virtual void appEventAdLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader,
                                                           const NSErrorPtr& error) = 0;
  virtual std::shared_ptr<ORVAdLoader> adLoaderForAppEventAdLoader(
      const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader) = 0;
};
