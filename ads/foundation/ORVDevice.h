#pragma once
// The ads client's record of the device and its system: the device part of
// every ad request, system version checks, the hashed advertising
// identifier, the web view's user agent and the reachability watcher.
// Values that cannot change while the process runs are read once.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVNetwork.h"
#include "platform/services/ASIdentifierManager.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/foundation/NSDictionary.h"

enum ORVAudioRoute : unsigned long {
  ORVAudioRouteBuiltInSpeaker = 1,
  ORVAudioRouteHeadphones = 2,
  ORVAudioRouteNone = 3,
  ORVAudioRouteOther = 5,
};

class ORVDevice : public NSObject {
 public:
  ORVDevice();
  ~ORVDevice() override;
  NS_DECLARE_CLASS(ORVDevice)

  static std::shared_ptr<ORVDevice> currentDevice();

  // The parts of the system version; a missing part reads 0.
  static void getOSMajor(long long* major, long long* minor, long long* bugFix);
  static bool isOSAtLeastMajor(long long major, long long minor, long long bug);
  static bool osIsSupported() { return isOSAtLeastMajor(5, 0, 0); }

  std::shared_ptr<NSMutableDictionary> parameters();

  static std::optional<std::string> baseSDKVersion();
  static bool isJailbroken();
  static std::string osVersion();
  static std::string deviceModel();
  static std::string deviceSubmodel();
  static std::optional<std::string> locale();
  static double screenDensity();
  static CGRect standardizedScreenBounds();

  // Each string to whether some application can open its URL.
  std::map<std::string, bool> canOpenURLs(const std::vector<std::string>& urlStrings) const;
  // The MD5 of the advertising identifier, or "" while tracking is off.
  std::string deviceIdentifier();
  std::shared_ptr<ASIdentifierManager> identifierManager() const;
  unsigned long audioRoute() const;
  unsigned long audioRouteUsingAVAudioSession() const;
  bool isOrientationLandscape() const;
  bool userInterfaceIdiomIsPhone() const;
  // Only on a cellular link.
  std::optional<std::string> currentRadioAccessTechnology() const;

  std::optional<std::string> userAgentString() const;
  // Empty texts keep the earlier user agent.
  void setUserAgentString(const std::optional<std::string>& userAgent);

  const std::shared_ptr<ORVNetwork>& network() const { return network_; }
  const std::shared_ptr<CTTelephonyNetworkInfo>& telephonyNetworkInfo() const { return telephonyNetworkInfo_; }
  std::optional<std::string> cachedAdvertisingID() const;
  std::optional<std::string> cachedMD5AdvertisingID() const;

 private:
  mutable std::recursive_mutex ownLock_;
  std::optional<std::string> userAgentString_;
  std::shared_ptr<ORVNetwork> network_;
  std::shared_ptr<CTTelephonyNetworkInfo> telephonyNetworkInfo_;
  std::optional<std::string> cachedAdvertisingID_;
  std::optional<std::string> cachedMD5AdvertisingID_;
};
