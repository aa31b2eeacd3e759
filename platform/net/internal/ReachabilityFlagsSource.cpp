#include "platform/net/internal/ReachabilityFlagsSource.h"

#include <gio/gio.h>

#include <mutex>

namespace {

class NetworkMonitorSource : public ReachabilityFlagsSource {
 public:
  SCNetworkReachabilityFlags flagsForHost(const std::string&) override {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    return g_network_monitor_get_network_available(monitor) ? kSCNetworkReachabilityFlagsReachable : 0;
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
  SCNetworkReachabilityFlagsChanged();
}
