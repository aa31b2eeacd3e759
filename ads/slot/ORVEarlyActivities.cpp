/*
 * Registers the early activities from a namespace-scope initializer while the program starts, and
 * lets a caller run them sooner.
 */
#include "ads/slot/ORVEarlyActivities.h"

#include <mutex>

#include "ads/foundation/ORVApplication.h"
#include "ads/mediation/ORVMAdNetworkAdapter.h"
#include "ads/web/ORVMRAIDInterceptor.h"

namespace {

void runInOrder() {
  ORVMRAIDInterceptor::allow();
  // The names are not used; the call is made for the registry it builds.
  ORVMAdNetworkAdapter::availableAdapterNames();
}

// Before the host's entry function, as the launch handler is.
[[maybe_unused]] const bool installed = (ORVInstallEarlyActivities(), true);

}  // namespace

void ORVInstallEarlyActivities() {
  static std::once_flag once;
  // The initializer above and ORVRunEarlyActivities both come here; the first call sets the
  // activities.
  std::call_once(once, [] { ORVApplication::setEarlyActivities(runInOrder); });
}

void ORVRunEarlyActivities() {
  ORVInstallEarlyActivities();
  ORVApplication::sharedApplication()->runEarlyActivities();
}
