#pragma once
// Where reachability flags come from: the machine's network monitor unless
// another source stands in. Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/SCNetworkReachability.h"

// What a target observes: a host name, or an IPv4 address in network byte order.
struct ReachabilityEndpoint {
  std::string hostName;
  std::optional<std::uint32_t> ipv4Address;
};

class ReachabilityFlagsSource {
 public:
  virtual ~ReachabilityFlagsSource() = default;
  virtual SCNetworkReachabilityFlags flagsFor(const ReachabilityEndpoint& endpoint) = 0;

  // The source in use.
  static std::shared_ptr<ReachabilityFlagsSource> current();
  // Puts the source in use (none: the network monitor) and re-evaluates
  // every scheduled target.
  static void replace(std::shared_ptr<ReachabilityFlagsSource> source);
};
