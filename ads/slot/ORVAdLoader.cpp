/*
 * Runs native ad requests for one ad unit, each on its own ORVAppEventAdLoader, and passes the
 * outcome to the application's delegate. loadRequest stores the new load in appEventAdLoaders_,
 * and either outcome callback takes it out before the delegate is told. The ad types are checked
 * at creation; the delegate is checked against them when set, and again against the class of the
 * ad that arrives. The delegate and the root view controller are held weakly, so either may be
 * gone when a load starts or ends.
 */
#include "ads/slot/ORVAdLoader.h"

#include <algorithm>

#include "ads/foundation/ORVInternalError.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/slot/ORVAppEventAdLoader.h"
#include "ads/slot/ORVNativeAd.h"
#include "ads/slot/ORVNativeAdLookup.h"
#include "platform/foundation/NSFormat.h"

std::shared_ptr<ORVAdLoader> ORVAdLoader::initWithAdUnitID(const std::optional<std::string>& adUnitID,
                                                           const std::shared_ptr<UIViewController>& rootViewController,
                                                           const std::vector<std::string>& adTypes,
                                                           NSErrorPtr* error) {
  // The set drops duplicates and sorts: "2", "1", "2" becomes "1", "2". One type without a class
  // refuses the whole loader.
  std::set<std::string> types(adTypes.begin(), adTypes.end());
  for (const std::string& type : types) {
    if (!ORVNativeAdClassForFormat(type, error)) return nullptr;
  }
  return std::make_shared<ORVAdLoader>(adUnitID, rootViewController, std::move(types));
}

ORVAdLoader::ORVAdLoader(std::optional<std::string> adUnitID,
                         const std::shared_ptr<UIViewController>& rootViewController, std::set<std::string> adTypes)
    : adUnitID_(std::move(adUnitID)), adTypes_(std::move(adTypes)), rootViewController_(rootViewController) {}

void ORVAdLoader::setDelegate(const std::shared_ptr<ORVAdLoaderDelegate>& delegate) {
  // An expired delegate locks to null, so setting null after the old one has died ends here too.
  if (delegate == delegate_.lock()) return;
  if (!delegate) {
    delegate_.reset();
    return;
  }
  // The first type that fails, in set order, is the one logged, and the return leaves delegate_
  // untouched.
  for (const std::string& type : adTypes_) {
    NSErrorPtr error;
    const ORVAdLoadingClass* adClass = ORVNativeAdClassForFormat(type, &error);
    if (adClass && delegateIsValidForAdClass(delegate.get(), *adClass, &error)) continue;
    if (error) ORVMacros::pubLog(error->localizedDescription());
    return;
  }
  delegate_ = delegate;
}

bool ORVAdLoader::delegateIsValidForAdClass(const ORVAdLoaderDelegate* delegate, const ORVAdLoadingClass& adClass,
                                            NSErrorPtr* error) {
  const std::string protocol = adClass.requiredDelegateProtocol();
  if (ORVAdLoaderDelegateConformsToProtocol(delegate, protocol)) return true;
  if (error) {
    *error = orv_errorWithCode(ORVInternalErrorInvalidArgument,
                               stringWithFormat("Delegate does not conform to the required protocol, %@.", protocol));
  }
  return false;
}

void ORVAdLoader::loadRequest(const std::shared_ptr<ORVRequest>& request) {
  auto appEventAdLoader = ORVAppEventAdLoader::initWithAdUnitID(adUnitID_, rootViewController(), adTypes_);
  appEventAdLoader->setDelegate(self<ORVAdLoader>());
  // Kept before it starts: a load may end while it starts.
  appEventAdLoaders_.push_back(appEventAdLoader);
  // The local pointer keeps the load alive through this call even if an immediate failure erases
  // it from the vector.
  appEventAdLoader->loadRequest(request);
}

void ORVAdLoader::removeAppEventAdLoader(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader) {
  // Compares pointers; a load that is no longer listed is left alone.
  std::erase(appEventAdLoaders_, appEventAdLoader);
}

void ORVAdLoader::appEventAdLoaderDidReceiveAd(const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader,
                                               const std::shared_ptr<ORVNativeAd>& nativeAd) {
  // The loader's own reference may be the last one; the call outlives it.
  auto keptAlive = self<ORVAdLoader>();
  removeAppEventAdLoader(appEventAdLoader);
  const auto delegate = this->delegate();
  NSErrorPtr conformanceError;
  // A null delegate fails this check as well, so an ad that comes after the delegate has died is
  // dropped without a report. A live delegate gets an invalid request error that wraps the
  // conformance error.
  if (!delegateIsValidForAdClass(delegate.get(), nativeAd->adLoadingClass(), &conformanceError)) {
    if (delegate) {
      delegate->adLoaderDidFailToReceiveAdWithError(
          keptAlive, ORVRequestError::errorWithCodeUnderlyingError(kORVErrorInvalidRequest, conformanceError));
    }
    return;
  }
  if (auto adLoading = std::dynamic_pointer_cast<ORVAdLoading>(nativeAd)) adLoading->didReceiveAdForAdLoader(keptAlive);
}

void ORVAdLoader::appEventAdLoaderDidFailToReceiveAdWithError(
    const std::shared_ptr<ORVAppEventAdLoader>& appEventAdLoader, const NSErrorPtr& error) {
  auto keptAlive = self<ORVAdLoader>();
  if (appEventAdLoader) removeAppEventAdLoader(appEventAdLoader);
  if (auto delegate = this->delegate()) delegate->adLoaderDidFailToReceiveAdWithError(keptAlive, error);
}

// Called back by a load while it builds its format parameters, which need the ORVAdLoader.
std::shared_ptr<ORVAdLoader> ORVAdLoader::adLoaderForAppEventAdLoader(const std::shared_ptr<ORVAppEventAdLoader>&) {
  return self<ORVAdLoader>();
}
