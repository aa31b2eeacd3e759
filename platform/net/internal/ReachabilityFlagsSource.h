#pragma once
// Where reachability flags come from: the machine's network monitor
// (reachable whenever a network is available; this machine has no cellular
// link) unless another source stands in. Any thread.

#include <memory>
#include <string>

#include "platform/net/SCNetworkReachability.h"

class ReachabilityFlagsSource {
 public:
  virtual ~ReachabilityFlagsSource() = default;
  virtual SCNetworkReachabilityFlags flagsForHost(const std::string& host) = 0;

  // The source in use.
  static std::shared_ptr<ReachabilityFlagsSource> current();
  // Puts the source in use (none: the network monitor) and re-evaluates
  // every scheduled target.
  static void replace(std::shared_ptr<ReachabilityFlagsSource> source);
};
