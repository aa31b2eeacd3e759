/*
 * Keeps a current link type and a count of its changes, fed by a system reachability watcher.
 * Starting creates the watcher for a fixed host and schedules it on the main run loop; its
 * callback turns flags into a type, which readers on other threads fetch under the same lock. The
 * watcher reference doubles as the on/off state: it is set only while watching.
 */
#include "ads/foundation/ORVNetwork.h"

#include "ads/foundation/ORVServerHosts.h"

// The callback captures this, so it must be removed before the object goes away.
ORVNetwork::~ORVNetwork() { stopNetworkChecking(); }

void ORVNetwork::enableNetworkChecking() {
  // The lock has to be recursive: startNetworkChecking and setNetworkType take it again on this
  // thread.
  std::lock_guard guard(recursiveLock_);
  if (!networkReachabilityRef_) startNetworkChecking();
}

void ORVNetwork::disableNetworkChecking() {
  std::lock_guard guard(recursiveLock_);
  if (networkReachabilityRef_) stopNetworkChecking();
}

bool ORVNetwork::networkCheckingIsEnabled() const {
  std::lock_guard guard(recursiveLock_);
  return networkReachabilityRef_ != nullptr;
}

unsigned long long ORVNetwork::networkType() const {
  std::lock_guard guard(recursiveLock_);
  return networkType_;
}

void ORVNetwork::setNetworkType(unsigned long long type) {
  std::lock_guard guard(recursiveLock_);
  if (type == networkType_) return;
  networkType_ = type;
  // Going 0, 2, 1, 0 leaves the count at 2: the return to undetermined changes the type but isn't
  // counted.
  if (type != ORVNetworkTypeUndetermined) ++changeCount_;
}

void ORVNetwork::setNetworkTypeFromFlags(SCNetworkReachabilityFlags flags) {
  if (flags & kSCNetworkReachabilityFlagsReachable) {
    setNetworkType(ORVNetworkTypeLocal);
    if (flags & kSCNetworkReachabilityFlagsIsWWAN) setNetworkType(ORVNetworkTypeWWAN);
  } else {
    setNetworkType(ORVNetworkTypeNotReachable);
  }
}

std::optional<std::string> ORVNetwork::networkTypeString() const {
  std::lock_guard guard(recursiveLock_);
  switch (networkType_) {
    case ORVNetworkTypeUndetermined:
    case ORVNetworkTypeNotReachable:
      return std::nullopt;
    case ORVNetworkTypeLocal:
      return "wi";
    default:
      return "ed";
  }
}

unsigned long long ORVNetwork::changeCount() const {
  std::lock_guard guard(recursiveLock_);
  return changeCount_;
}

void ORVNetwork::startNetworkChecking() {
  std::lock_guard guard(recursiveLock_);
  if (networkReachabilityRef_) return;
  setNetworkType(ORVNetworkTypeUndetermined);
  auto target = SCNetworkReachabilityCreateWithName(kORVReachabilityHost);
  if (!target) return;
  if (!SCNetworkReachabilityScheduleWithRunLoop(target, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes)) return;
  // The callback holds the watcher unretained: releasing it stops the watching first.
  if (!SCNetworkReachabilitySetCallback(
          target, [this](SCNetworkReachability&, SCNetworkReachabilityFlags flags) { setNetworkTypeFromFlags(flags); })) {
    SCNetworkReachabilityUnscheduleFromRunLoop(target, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
    return;
  }
  // Stored last, so a failed schedule or callback leaves checking off and a later enable tries
  // again.
  networkReachabilityRef_ = target;
}

void ORVNetwork::stopNetworkChecking() {
  std::lock_guard guard(recursiveLock_);
  if (!networkReachabilityRef_) return;
  SCNetworkReachabilitySetCallback(networkReachabilityRef_, nullptr);
  SCNetworkReachabilityUnscheduleFromRunLoop(networkReachabilityRef_, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
  networkReachabilityRef_.reset();
  // Clears the last known link, which the watcher no longer keeps up to date.
  setNetworkType(ORVNetworkTypeUndetermined);
}
