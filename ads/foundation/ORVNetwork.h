#pragma once
// Watches whether the internet can be reached, and over which kind of link.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/SCNetworkReachability.h"

enum ORVNetworkType : unsigned long long {
  ORVNetworkTypeUndetermined = 0,
  ORVNetworkTypeNotReachable = 1,
  ORVNetworkTypeLocal = 2,
  ORVNetworkTypeWWAN = 3,
};

class ORVNetwork : public NSObject {
 public:
  ~ORVNetwork() override;
  NS_DECLARE_CLASS(ORVNetwork)

  void enableNetworkChecking();
  void disableNetworkChecking();
  bool networkCheckingIsEnabled() const;

  unsigned long long networkType() const;
  // A change to a type other than undetermined counts.
  void setNetworkType(unsigned long long type);
  void setNetworkTypeFromFlags(SCNetworkReachabilityFlags flags);
  // "wi" for a local link, "ed" for cellular; nothing when not reachable or unknown.
  std::optional<std::string> networkTypeString() const;
  unsigned long long changeCount() const;

  void startNetworkChecking();
  void stopNetworkChecking();
  const SCNetworkReachabilityRef& networkReachabilityRef() const { return networkReachabilityRef_; }

 private:
  mutable std::recursive_mutex recursiveLock_;
  unsigned long long networkType_ = ORVNetworkTypeUndetermined;
  unsigned long long changeCount_ = 0;
  SCNetworkReachabilityRef networkReachabilityRef_;
};
