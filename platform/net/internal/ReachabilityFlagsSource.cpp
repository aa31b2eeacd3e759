/*
 * Derives reachability flags from GLib's network monitor, or from another source once replace has
 * put one in use. The chosen source is shared by all threads behind one lock and is created when
 * current first needs it.
 */
#include "platform/net/internal/ReachabilityFlagsSource.h"

#include <gio/gio.h>

#include <mutex>

namespace {

bool isLinkLocal(std::uint32_t networkOrderAddress) {
  auto bytes = bytesOfIPv4Address(networkOrderAddress);
  return bytes[0] == 169 && bytes[1] == 254;
}

// A metered connection is taken for a mobile one; a link-local address is
// reached without a gateway whenever any network is up.
class NetworkMonitorSource : public ReachabilityFlagsSource {
 public:
  // Without a network the result is 0, with no other flag set. The host name is not looked up, so
  // it has no influence on the flags.
  SCNetworkReachabilityFlags flagsFor(const ReachabilityEndpoint& endpoint) override {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    if (!g_network_monitor_get_network_available(monitor)) return 0;
    SCNetworkReachabilityFlags flags = kSCNetworkReachabilityFlagsReachable;
    if (g_network_monitor_get_network_metered(monitor)) flags |= kSCNetworkReachabilityFlagsIsWWAN;
    if (endpoint.ipv4Address && isLinkLocal(*endpoint.ipv4Address)) flags |= kSCNetworkReachabilityFlagsIsDirect;
    return flags;
  }
};

std::mutex lock;
std::shared_ptr<ReachabilityFlagsSource> inUse;

}  // namespace

std::shared_ptr<ReachabilityFlagsSource> ReachabilityFlagsSource::current() {
  std::lock_guard guard(lock);
  if (!inUse) inUse = std::make_shared<NetworkMonitorSource>();
  return inUse;
}

void ReachabilityFlagsSource::replace(std::shared_ptr<ReachabilityFlagsSource> source) {
  {
    std::lock_guard guard(lock);
    inUse = std::move(source);
  }
  // Called after the lock is released, because the re-evaluation may come back to current.
  SCNetworkReachabilityFlagsChanged();
}
