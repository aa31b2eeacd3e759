#pragma once
// What a native ad loader tells the application. An application adopts the
// protocol of each ad type it asks for; the loader checks that before it
// takes the delegate and again before it hands an ad over.

#include <memory>
#include <string>

#include "platform/foundation/NSError.h"

class ORVAdLoader;
class ORVNativeAppInstallAd;
class ORVNativeContentAd;

class ORVAdLoaderDelegate {
 public:
  virtual ~ORVAdLoaderDelegate() = default;
  virtual void adLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAdLoader>& adLoader,
                                                   const NSErrorPtr& error) = 0;
};

class ORVNativeContentAdLoaderDelegate : public virtual ORVAdLoaderDelegate {
 public:
  virtual void adLoaderDidReceiveNativeContentAd(const std::shared_ptr<ORVAdLoader>& adLoader,
                                                 const std::shared_ptr<ORVNativeContentAd>& nativeContentAd) = 0;
};

class ORVNativeAppInstallAdLoaderDelegate : public virtual ORVAdLoaderDelegate {
 public:
  virtual void adLoaderDidReceiveNativeAppInstallAd(
      const std::shared_ptr<ORVAdLoader>& adLoader, const std::shared_ptr<ORVNativeAppInstallAd>& nativeAppInstallAd) = 0;
};

// Whether the delegate adopts the protocol of that name; no protocol is
// adopted by nothing.
bool ORVAdLoaderDelegateConformsToProtocol(const ORVAdLoaderDelegate* delegate, const std::string& protocol);
