#pragma once
// Device facts for the signal encoder: the advertising identifier (unhashed)
// with its kind and opt-out, the system version, the screen's pixel size and
// the time-zone offset.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

enum ORVGestureIdType : long {
  ORVGestureIdTypeOwnIdentifier = 1,
  ORVGestureIdTypeAdvertisingIdentifier = 4,
};

class ORVGestureIdUtil : public NSObject {
 public:
  ORVGestureIdUtil() : userDefaults_(NSUserDefaults::standardUserDefaults()) {}
  NS_DECLARE_CLASS(ORVGestureIdUtil)

  // Reach it first from one thread.
  static std::shared_ptr<ORVGestureIdUtil> sharedInstance();
  static void getOSMajor(int* major, int* minor, int* bugFix);
  static bool isOSAtLeastMajor(int major, int minor, int bug);

  // Read at each call.
  std::string osVersion() const;
  // From system 6.0 the advertising identifier (tracking on or off); before
  // it the identifier kept under "madAppId", made on first use.
  std::string deviceIdentifier();
  long deviceIdentifierType() const;
  bool deviceOptedOut() const;

  const std::shared_ptr<NSUserDefaults>& userDefaults() const { return userDefaults_; }
  void setUserDefaults(std::shared_ptr<NSUserDefaults> defaults) { userDefaults_ = std::move(defaults); }

 private:
  std::shared_ptr<NSUserDefaults> userDefaults_;
};

// The main screen's mode in pixels: width in the low 32 bits, height in the high.
std::uint64_t ORVGestureIdMainScreenSize();
// Minutes east of GMT of the system time zone, plus a bias of one day.
long long ORVGestureIdTimeZoneOffsetMinutes();
