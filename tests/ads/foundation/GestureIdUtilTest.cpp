/*
 * Checks the device facts that ORVGestureIdUtil and its free functions provide: identifier,
 * opt-out state, system version, screen size and time zone. The results are packed or shifted into
 * plain integers, so the tests unpack them or compare them with worked values.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ads/foundation/ORVGestureIdUtil.h"
#include "platform/services/ASIdentifierManager.h"
#include "platform/ui/UIScreen.h"

namespace {

TEST(GestureIdUtil, AdvertisingIdentifierEvenWhenOptedOut) {
  auto util = ORVGestureIdUtil::sharedInstance();
  auto manager = ASIdentifierManager::sharedManager();
  // Unlike ORVDevice::deviceIdentifier, which becomes empty, this identifier stays available and
  // unhashed. The opt-out is reported separately.
  manager->setAdvertisingTrackingEnabled(false);
  EXPECT_EQ(util->deviceIdentifier(), manager->advertisingIdentifier()->UUIDString());
  EXPECT_TRUE(util->deviceOptedOut());
  manager->setAdvertisingTrackingEnabled(true);
  EXPECT_FALSE(util->deviceOptedOut());
  EXPECT_EQ(util->deviceIdentifierType(), ORVGestureIdTypeAdvertisingIdentifier);
}

TEST(GestureIdUtil, SystemVersion) {
  int major = 0, minor = 0, bugFix = -1;
  ORVGestureIdUtil::getOSMajor(&major, &minor, &bugFix);
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(bugFix, 0);
  EXPECT_TRUE(ORVGestureIdUtil::isOSAtLeastMajor(6, 0, 0));
  EXPECT_FALSE(ORVGestureIdUtil::isOSAtLeastMajor(7, 1, 1));
}

TEST(GestureIdUtil, ScreenPixelsPackWidthLow) {
  std::uint64_t packed = ORVGestureIdMainScreenSize();
  // Width sits in the low 32 bits and height in the high 32 bits.
  EXPECT_EQ(packed & 0xffffffffu, 640u);
  EXPECT_EQ(packed >> 32, 1136u);
}

TEST(GestureIdUtil, TimeZoneMinutesCarryADayOfBias) {
  const char* previous = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  std::string saved = previous ? previous : "";
  // Each value is the offset plus 1440 minutes: +08:00 gives 480 + 1440 = 1920, and -03:30 gives
  // -210 + 1440 = 1230.
  const std::pair<const char*, long long> cases[] = {{"+08:00", 1920}, {"-03:30", 1230}, {"UTC", 1440}};
  for (const auto& [zone, minutes] : cases) {
    setenv("TZ", zone, 1);
    EXPECT_EQ(ORVGestureIdTimeZoneOffsetMinutes(), minutes) << zone;
  }
  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
}

}  // namespace
