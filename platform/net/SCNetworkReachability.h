#pragma once
// Whether a host or an IPv4 address can be reached, and over which link, as
// flags; scheduled targets hear of changes on their run loop. The flags come
// from the machine's network monitor: reachable whenever a network is
// available, over a mobile network (WWAN) when the connection is metered,
// and directly for the link-local network. The host's name is not resolved:
// nothing leaves the machine to ask.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/net/IPv4SocketAddress.h"

using SCNetworkReachabilityFlags = std::uint32_t;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsTransientConnection = 1u << 0;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsReachable = 1u << 1;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnTraffic = 1u << 3;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsInterventionRequired = 1u << 4;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsConnectionOnDemand = 1u << 5;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsLocalAddress = 1u << 16;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsDirect = 1u << 17;
inline constexpr SCNetworkReachabilityFlags kSCNetworkReachabilityFlagsIsWWAN = 1u << 18;

class SCNetworkReachability;
using SCNetworkReachabilityRef = std::shared_ptr<SCNetworkReachability>;
using SCNetworkReachabilityCallBack = std::function<void(SCNetworkReachability& target, SCNetworkReachabilityFlags)>;

// Nothing for an empty host name.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(const std::string& host);
// Nothing for a record of another family than IPv4.
SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const IPv4SocketAddress& address);
// The callback replaces any earlier one; an empty callback removes it.
bool SCNetworkReachabilitySetCallback(const SCNetworkReachabilityRef& target, SCNetworkReachabilityCallBack callback);
// Once scheduled, the target reports its first answer on the loop soon
// after, and every change later. A target is scheduled on one loop at a time.
bool SCNetworkReachabilityScheduleWithRunLoop(const SCNetworkReachabilityRef& target,
                                              const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
bool SCNetworkReachabilityUnscheduleFromRunLoop(const SCNetworkReachabilityRef& target,
                                                const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode);
bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags* flags);

// Re-evaluates every scheduled target; those whose flags changed are told.
// Called on every change the network monitor reports.
void SCNetworkReachabilityFlagsChanged();
