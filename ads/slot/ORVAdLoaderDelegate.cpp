/*
 * Answers whether a delegate adopts a protocol given by name, through a fixed table from names to
 * dynamic_cast checks.
 */
#include "ads/slot/ORVAdLoaderDelegate.h"

#include <functional>
#include <map>

namespace {

template <class Protocol>
bool adopts(const ORVAdLoaderDelegate* delegate) {
  return dynamic_cast<const Protocol*>(delegate) != nullptr;
}

}  // namespace

bool ORVAdLoaderDelegateConformsToProtocol(const ORVAdLoaderDelegate* delegate, const std::string& protocol) {
  // A protocol without a row here counts as not adopted, so a new delegate protocol needs its
  // entry under the exact name its ad class requires.
  static const std::map<std::string, bool (*)(const ORVAdLoaderDelegate*), std::less<>> protocols = {
      {"ORVAdLoaderDelegate", &adopts<ORVAdLoaderDelegate>},
      {"ORVNativeContentAdLoaderDelegate", &adopts<ORVNativeContentAdLoaderDelegate>},
      {"ORVNativeAppInstallAdLoaderDelegate", &adopts<ORVNativeAppInstallAdLoaderDelegate>},
  };
  const auto found = protocols.find(protocol);
  return delegate && found != protocols.end() && found->second(delegate);
}
