#pragma once
// What a native ad class offers the ad loaders: its class side (the delegate
// protocol an application must adopt to receive its ads, the request
// parameters that ask the server for them, and its making from a server's
// configuration) and, on its instances, the hand-over to the application.

#include <memory>
#include <string>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSDictionary.h"

class ORVAdLoader;
class ORVNativeAd;

struct ORVAdLoadingClass {
  // The class as the class registry knows it.
  const NSClass* (*registeredClass)();
  std::string (*requiredDelegateProtocol)();
  std::shared_ptr<NSDictionary> (*requestParametersForAdLoader)(const std::shared_ptr<ORVAdLoader>& adLoader);
  // Nothing when the dictionary does not make an ad of the class.
  std::shared_ptr<ORVNativeAd> (*initWithDictionary)(const NSDictionary& dictionary);
};

class ORVAdLoading {
 public:
  virtual ~ORVAdLoading() = default;
  // Hands the ad to the loader's delegate with the operation for its class.
  virtual void didReceiveAdForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader) = 0;
};

// The class side of the native ad class T.
template <class T>
const ORVAdLoadingClass& ORVAdLoadingClassOf() {
  static const ORVAdLoadingClass adClass{[] { return NSClassFromString(T::kClassName); }, &T::requiredDelegateProtocol,
                                         &T::requestParametersForAdLoader, &T::initWithDictionary};
  return adClass;
}
