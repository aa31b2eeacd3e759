#include "ads/mediation/ORVMAdNetworkAdapter.h"

#include <mutex>

#include "ads/foundation/ORVApplication.h"

namespace {

// Building the registry is one of the client's early activities.
[[maybe_unused]] const bool registered =
    (ORVApplication::addEarlyActivity([] { ORVMAdNetworkAdapter::availableAdapterNames(); }), true);

}  // namespace

std::shared_ptr<const std::set<std::string>> ORVMAdNetworkAdapter::availableAdapterNames() {
  static std::once_flag once;
  static std::shared_ptr<const std::set<std::string>> names;
  std::call_once(once, [] {
    std::set<std::string> found;
    for (const NSClass* cls : NSRegisteredClasses()) {
      if (classIsAdapterClass(cls)) found.insert(cls->name());
    }
    if (!found.empty()) names = std::make_shared<const std::set<std::string>>(std::move(found));
  });
  return names;
}

bool ORVMAdNetworkAdapter::classIsAdapterClass(const NSClass* cls) {
  return cls && cls->conformsToProtocol(kORVMAdNetworkAdapterProtocol);
}

bool ORVMAdNetworkAdapter::classImplementsCurrentAdapterAPI(const NSClass* cls) {
  return cls && cls->instancesRespondToSelector("getBannerWithSize:");
}
