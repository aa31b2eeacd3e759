#pragma once
// Whether a host, an IPv4 address, the internet at large or the link-local
// network can be reached, and over which kind of link. A started notifier
// posts kNetworkReachabilityChangedNotification, with the object as its
// sender, on the run loop of the thread that started it, for as long as the
// object lives; observers ask the object again for the new state.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/net/IPv4SocketAddress.h"
#include "platform/net/SCNetworkReachability.h"

inline constexpr const char kNetworkReachabilityChangedNotification[] = "NetworkReachabilityChangedNotification";

enum ReachabilityStatus : std::uint32_t {
  ReachabilityStatusNotReachable = 0,
  ReachabilityStatusViaWWAN = 1,
  ReachabilityStatusViaWiFi = 2,
};

class Reachability : public NSObject {
 public:
  // Each gives nothing when the platform refuses the name or address.
  static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
  static std::shared_ptr<Reachability> reachabilityWithAddress(const IPv4SocketAddress& address);
  // The zero address, known as "InternetConnection".
  static std::shared_ptr<Reachability> reachabilityForInternetConnection();
  // The link-local network 169.254.0.0, known as "LocalWiFiConnection".
  static std::shared_ptr<Reachability> reachabilityForLocalWiFi();
  // Dotted text of an address in network byte order, most significant byte first.
  static std::string makeAddressKey(std::uint32_t networkOrderAddress);
  static bool accessInstanceVariablesDirectly() { return false; }

  // initWithReachabilityRef: takes ownership of the target.
  explicit Reachability(SCNetworkReachabilityRef reachabilityRef);
  // Stops the notifier on the releasing thread's loop and lets the target go.
  ~Reachability() override;
  NS_DECLARE_CLASS(Reachability)

  std::string key() const;
  void setKey(std::string key);

  // Read afresh on each call; a failed read counts as no flags at all.
  SCNetworkReachabilityFlags reachabilityFlags() const;
  ReachabilityStatus currentReachabilityStatus() const;
  ReachabilityStatus networkStatusForFlags(SCNetworkReachabilityFlags flags) const;
  bool isReachable() const;
  bool isReachableViaWWAN() const;
  bool isReachableViaWiFi() const;
  bool isConnectionRequired() const;
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;

  // Equal when the keys are.
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  // Schedules on the calling thread's run loop in the default mode; NO when
  // the platform would not register or schedule the target.
  bool startNotifier();
  // Takes effect only on the thread that started the notifier.
  void stopNotifier();

 private:
  mutable std::mutex keyLock_;
  std::string key_;
  SCNetworkReachabilityRef reachabilityRef_;
};
