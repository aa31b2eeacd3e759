/*
 * Answers questions about the device from the running system at each call, with one shared
 * instance behind the static version checks. The version decides which identifier is used, which
 * type is reported for it and whether an opt-out can apply, so those three methods must keep the
 * same 6.0.0 threshold. Two free functions pack the screen size and the time-zone offset into
 * single integers.
 */
#include "ads/foundation/ORVGestureIdUtil.h"

#include <cmath>
#include <vector>

#include "platform/services/ASIdentifierManager.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIScreen.h"

namespace {
// One day in minutes, so that zones west of GMT still give a positive result.
long long timeZoneBiasMinutes = 1440;
}  // namespace

std::shared_ptr<ORVGestureIdUtil> ORVGestureIdUtil::sharedInstance() {
  static std::shared_ptr<ORVGestureIdUtil> instance;
  if (!instance) instance = std::make_shared<ORVGestureIdUtil>();
  return instance;
}

std::string ORVGestureIdUtil::osVersion() const { return UIDevice::currentDevice()->systemVersion(); }

void ORVGestureIdUtil::getOSMajor(int* major, int* minor, int* bugFix) {
  // Going through the shared instance means that even a plain version check creates it.
  std::string version = sharedInstance()->osVersion();
  std::vector<int> parts;
  std::size_t start = 0;
  // Reads at most three parts: "10.3" gives 10 and 3, padded below to 10, 3, 0, and a fourth part
  // is ignored. A part that does not start with a number reads as 0.
  while (parts.size() < 3) {
    std::size_t dot = version.find('.', start);
    std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    parts.push_back(std::atoi(part.c_str()));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  parts.resize(3, 0);
  if (major) *major = parts[0];
  if (minor) *minor = parts[1];
  if (bugFix) *bugFix = parts[2];
}

bool ORVGestureIdUtil::isOSAtLeastMajor(int major, int minor, int bug) {
  int running[3];
  getOSMajor(&running[0], &running[1], &running[2]);
  const int wanted[3] = {major, minor, bug};
  for (int i = 0; i < 3; ++i) {
    // The first differing part decides: 6.1.0 passes a check for 6.0.9 because 1 > 0 settles it
    // before 0 meets 9.
    if (running[i] != wanted[i]) return running[i] > wanted[i];
  }
  return true;
}

std::string ORVGestureIdUtil::deviceIdentifier() {
  if (isOSAtLeastMajor(6, 0, 0)) return ASIdentifierManager::sharedManager()->advertisingIdentifier()->UUIDString();
  if (auto stored = userDefaults_->stringForKey("madAppId")) return stored->str();
  std::string made = NSUUID().UUIDString();
  // Stored before it is returned, so that later calls find the same identifier.
  userDefaults_->setObjectForKey(NSStr(made), "madAppId");
  return made;
}

long ORVGestureIdUtil::deviceIdentifierType() const {
  return isOSAtLeastMajor(6, 0, 0) ? ORVGestureIdTypeAdvertisingIdentifier : ORVGestureIdTypeOwnIdentifier;
}

bool ORVGestureIdUtil::deviceOptedOut() const {
  // On systems before 6.0.0 the first test already gives false, and the identifier manager is not
  // asked.
  return isOSAtLeastMajor(6, 0, 0) && !ASIdentifierManager::sharedManager()->isAdvertisingTrackingEnabled();
}

std::uint64_t ORVGestureIdMainScreenSize() {
  auto screen = UIScreen::mainScreen();
  CGRect bounds = screen->bounds();
  auto pixels = [&](CGFloat points) {
    auto value = static_cast<std::int32_t>(std::trunc(points * screen->scale()));
    return static_cast<std::uint32_t>(value < 0 ? -value : value);
  };
  // Each side is widened to 64 bits first, because shifting a 32-bit value by 32 is undefined. A
  // screen of 375 by 667 points at scale 2 gives 750 in the low half and 1334 in the high half.
  return static_cast<std::uint64_t>(pixels(bounds.size.width)) |
         (static_cast<std::uint64_t>(pixels(bounds.size.height)) << 32);
}

long long ORVGestureIdTimeZoneOffsetMinutes() {
  long difference = NSTimeZone::systemTimeZone()->secondsFromGMT() - NSTimeZone::timeZoneWithName("UTC")->secondsFromGMT();
  // Eight hours west of GMT is -28800 seconds, which gives -480 + 1440 = 960.
  return difference / 60 + timeZoneBiasMinutes;
}
