/*
 * Reduces the platform's reachability flags for one target to not reachable, WWAN or WiFi, and
 * announces changes. The factories create the target and give it a key, which serves both as the
 * object's identity in comparisons and as the switch to the stricter local WiFi rule. Flags are
 * read from the platform on each query and not kept. A change notification carries only the
 * object, so an observer has to query it again.
 */
#include "http/Reachability.h"

#include <functional>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr const char kInternetConnectionKey[] = "InternetConnection";
// More than a label: networkStatusForFlags compares the key with this text, so setting it on
// another object changes how that object's flags are judged.
constexpr const char kLocalWiFiConnectionKey[] = "LocalWiFiConnection";

// The flags that say nothing about how the target is reached once it is.
constexpr SCNetworkReachabilityFlags kReachedHowFlags = kSCNetworkReachabilityFlagsReachable |
                                                        kSCNetworkReachabilityFlagsIsLocalAddress |
                                                        kSCNetworkReachabilityFlagsIsDirect;

// The object is held weakly, never retained: a released object posts nothing
// even when a change was already on its way.
void ReachabilityCallback(const std::weak_ptr<NSObject>& context) {
  // The strong reference keeps the object alive until the notification has been posted, even if
  // its last owner lets go meanwhile.
  auto object = context.lock();
  if (!object) return;
  NSNotificationCenter::defaultCenter()->postNotificationName(kNetworkReachabilityChangedNotification, object);
}

// Passes a failed creation through as null.
std::shared_ptr<Reachability> withKey(std::shared_ptr<Reachability> reachability, const char* key) {
  if (reachability) reachability->setKey(key);
  return reachability;
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
  auto target = SCNetworkReachabilityCreateWithName(hostName);
  if (!target) return nullptr;
  auto reachability = std::make_shared<Reachability>(std::move(target));
  // The name is kept exactly as given, so spellings that differ only in case make unequal objects.
  reachability->setKey(hostName);
  return reachability;
}

std::shared_ptr<Reachability> Reachability::reachabilityWithAddress(const IPv4SocketAddress& address) {
  auto target = SCNetworkReachabilityCreateWithAddress(address);
  if (!target) return nullptr;
  auto reachability = std::make_shared<Reachability>(std::move(target));
  reachability->setKey(makeAddressKey(address.address));
  return reachability;
}

std::shared_ptr<Reachability> Reachability::reachabilityForInternetConnection() {
  return withKey(reachabilityWithAddress(IPv4SocketAddress{}), kInternetConnectionKey);
}

std::shared_ptr<Reachability> Reachability::reachabilityForLocalWiFi() {
  IPv4SocketAddress linkLocal;
  linkLocal.address = ipv4AddressFromBytes({169, 254, 0, 0});
  // Without this key the target would be judged by the general rules instead of the local WiFi
  // one.
  return withKey(reachabilityWithAddress(linkLocal), kLocalWiFiConnectionKey);
}

std::string Reachability::makeAddressKey(std::uint32_t networkOrderAddress) {
  auto bytes = bytesOfIPv4Address(networkOrderAddress);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

// The key stays empty until setKey is called, and until then objects made this way compare equal
// to each other.
Reachability::Reachability(SCNetworkReachabilityRef reachabilityRef) : reachabilityRef_(std::move(reachabilityRef)) {}

Reachability::~Reachability() { stopNotifier(); }

// Hands out a copy made under the lock, so the caller's text stays valid while another thread
// changes the key.
std::string Reachability::key() const {
  std::lock_guard guard(keyLock_);
  return key_;
}

void Reachability::setKey(std::string key) {
  std::lock_guard guard(keyLock_);
  key_ = std::move(key);
}

SCNetworkReachabilityFlags Reachability::reachabilityFlags() const {
  SCNetworkReachabilityFlags flags = 0;
  // With no flags, a failed read comes out as not reachable and as no connection required.
  if (!SCNetworkReachabilityGetFlags(reachabilityRef_, &flags)) return 0;
  return flags;
}

ReachabilityStatus Reachability::currentReachabilityStatus() const {
  return networkStatusForFlags(reachabilityFlags());
}

// The order of the tests matters, as each one relies on the cases already ruled out above it.
ReachabilityStatus Reachability::networkStatusForFlags(SCNetworkReachabilityFlags flags) const {
  if (!(flags & kSCNetworkReachabilityFlagsReachable)) return ReachabilityStatusNotReachable;
  // The link-local network counts only when it is attached directly; being reachable through a
  // gateway is not enough. The WWAN flag is not consulted for this key.
  if (key() == kLocalWiFiConnectionKey) {
    return (flags & kSCNetworkReachabilityFlagsIsDirect) ? ReachabilityStatusViaWiFi : ReachabilityStatusNotReachable;
  }
  // Has to come before the mask below, which keeps the WWAN bit: a target with only Reachable and
  // IsWWAN would otherwise fall through to not reachable.
  if (flags & kSCNetworkReachabilityFlagsIsWWAN) return ReachabilityStatusViaWWAN;
  // Reachable with IsDirect leaves 0 here and ends as WiFi.
  SCNetworkReachabilityFlags others = flags & ~kReachedHowFlags;
  // A transient connection that has yet to be made.
  if (others == (kSCNetworkReachabilityFlagsTransientConnection | kSCNetworkReachabilityFlagsConnectionRequired)) {
    return ReachabilityStatusNotReachable;
  }
  // The pair ruled out above is an exact match. Transient alone, or the pair with
  // ConnectionOnTraffic added, still counts as WiFi.
  if (others & kSCNetworkReachabilityFlagsTransientConnection) return ReachabilityStatusViaWiFi;
  if (others == 0) return ReachabilityStatusViaWiFi;
  // ConnectionRequired without Transient counts as WiFi; leftovers without it, such as
  // ConnectionOnTraffic alone, do not count as reachable.
  return (others & kSCNetworkReachabilityFlagsConnectionRequired) ? ReachabilityStatusViaWiFi
                                                                  : ReachabilityStatusNotReachable;
}

// Each of these three reads the flags anew, so answers from successive calls can disagree. To tell
// the links apart, take currentReachabilityStatus once and compare that.
bool Reachability::isReachable() const { return currentReachabilityStatus() != ReachabilityStatusNotReachable; }
bool Reachability::isReachableViaWWAN() const { return currentReachabilityStatus() == ReachabilityStatusViaWWAN; }
bool Reachability::isReachableViaWiFi() const { return currentReachabilityStatus() == ReachabilityStatusViaWiFi; }

// Independent of the status: Reachable with ConnectionRequired is reported as WiFi and also
// answers true here.
bool Reachability::isConnectionRequired() const {
  return reachabilityFlags() & kSCNetworkReachabilityFlagsConnectionRequired;
}

bool Reachability::isConnectionOnDemand() const {
  // One reading serves both tests, so they describe the same moment.
  SCNetworkReachabilityFlags flags = reachabilityFlags();
  return (flags & kSCNetworkReachabilityFlagsConnectionRequired) &&
         (flags & (kSCNetworkReachabilityFlagsConnectionOnTraffic | kSCNetworkReachabilityFlagsConnectionOnDemand));
}

bool Reachability::isInterventionRequired() const {
  SCNetworkReachabilityFlags flags = reachabilityFlags();
  return (flags & kSCNetworkReachabilityFlagsConnectionRequired) &&
         (flags & kSCNetworkReachabilityFlagsInterventionRequired);
}

bool Reachability::isEqual(const NSObject* other) const {
  auto reachability = dynamic_cast<const Reachability*>(other);
  // Each key() call releases its lock before returning, so comparing an object with itself does
  // not deadlock.
  return reachability && reachability->key() == key();
}

// Follows the key, so the key must not change while the object sits in a hashed collection.
std::size_t Reachability::hash() const { return std::hash<std::string>{}(key()); }

bool Reachability::startNotifier() {
  // The object must already be owned by a shared_ptr; otherwise this reference is empty and
  // changes post nothing.
  std::weak_ptr<NSObject> context = weak_from_this();
  if (!SCNetworkReachabilitySetCallback(
          reachabilityRef_,
          [context](SCNetworkReachability&, SCNetworkReachabilityFlags) { ReachabilityCallback(context); })) {
    return false;
  }
  return SCNetworkReachabilityScheduleWithRunLoop(reachabilityRef_, NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}

// The destructor calls this whether or not a notifier was started, so the result is not looked at.
void Reachability::stopNotifier() {
  SCNetworkReachabilityUnscheduleFromRunLoop(reachabilityRef_, NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
}
