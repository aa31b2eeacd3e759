/*
 * Checks what ORVDevice reports about the device and what it puts into ad request parameters.
 * Tests change a platform setting, such as the ad tracking switch, the audio route or the status
 * bar orientation, and ask again, so the record has to follow the current state instead of its
 * first reading. Those settings are shared by the whole process, which is why tests put back
 * routes, schemes, orientation and radio technology when they finish.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVMD5.h"
#include "platform/services/AVAudioSession.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIApplication.h"
#include "platform/foundation/UIDevice.h"
#include "tests/support/services/CellularRadio.h"
#include "tests/support/ui/URLOpening.h"

namespace {

std::string parameterText(const std::shared_ptr<NSDictionary>& parameters, const char* key) {
  auto value = parameters->objectForKey(key);
  return value ? value->description() : "<none>";
}

TEST(DeviceRecord, SystemVersionComparisons) {
  // Starting at -1 makes an output that was left unwritten visible, since 0 is a valid result for
  // bugFix.
  long long major = -1, minor = -1, bugFix = -1;
  ORVDevice::getOSMajor(&major, &minor, &bugFix);
  ASSERT_EQ(ORVDevice::osVersion(), UIDevice::currentDevice()->systemVersion());
  EXPECT_EQ(major, 7);
  EXPECT_EQ(minor, 1);
  EXPECT_EQ(bugFix, 0);
  // Callers may pass null for the parts they do not need.
  ORVDevice::getOSMajor(nullptr, &minor, nullptr);
  // Parts are compared from the left against 7.1.0: 6.9.9 is satisfied because 6 is below 7,
  // although its minor 9 exceeds 1, while 7.1.1 fails on the last part alone.
  const std::tuple<long long, long long, long long, bool> cases[] = {
      {7, 1, 0, true}, {7, 1, 1, false}, {6, 9, 9, true}, {8, 0, 0, false}, {5, 0, 0, true}};
  for (const auto& [a, b, c, expected] : cases) {
    EXPECT_EQ(ORVDevice::isOSAtLeastMajor(a, b, c), expected) << a << "." << b << "." << c;
  }
  EXPECT_TRUE(ORVDevice::osIsSupported());
}

TEST(DeviceRecord, HashedAdvertisingIdentifierFollowsTheTrackingSetting) {
  auto device = ORVDevice::currentDevice();
  auto manager = ASIdentifierManager::sharedManager();
  manager->setAdvertisingTrackingEnabled(false);
  EXPECT_EQ(device->deviceIdentifier(), "");
  manager->setAdvertisingTrackingEnabled(true);
  std::string hash = device->deviceIdentifier();
  EXPECT_EQ(hash, orv_MD5String(manager->advertisingIdentifier()->UUIDString()));
  EXPECT_EQ(device->cachedAdvertisingID(), manager->advertisingIdentifier()->UUIDString());
  // A new advertising identifier has to give a new hash, so an earlier result must not be reused.
  manager->resetAdvertisingIdentifier();
  EXPECT_NE(device->deviceIdentifier(), hash);
}

TEST(DeviceRecord, UserAgentKeepsTheLastNonEmptyText) {
  ORVDevice device;
  EXPECT_EQ(device.userAgentString(), std::nullopt);
  device.setUserAgentString(std::string("Agent/1"));
  device.setUserAgentString(std::string(""));
  device.setUserAgentString(std::nullopt);
  EXPECT_EQ(device.userAgentString(), "Agent/1");
}

TEST(DeviceRecord, AudioRoutes) {
  auto session = AVAudioSession::sharedInstance();
  auto original = session->currentRoute();
  ORVDevice device;
  // An empty route has its own code, 3. Two outputs together give 5 even though each of them alone
  // has a code of its own.
  const std::pair<AVAudioSessionRouteDescription, unsigned long> cases[] = {
      {{{{AVAudioSessionPortBuiltInSpeaker, "Speaker"}}}, 1},
      {{{{AVAudioSessionPortHeadphones, "Headphones"}}}, 2},
      {{}, 3},
      {{{{AVAudioSessionPortHDMI, "TV"}}}, 5},
      {{{{AVAudioSessionPortHeadphones, "H"}, {AVAudioSessionPortBuiltInSpeaker, "S"}}}, 5},
  };
  for (const auto& [route, code] : cases) {
    session->setCurrentRoute(route);
    EXPECT_EQ(device.audioRoute(), code);
  }
  session->setCurrentRoute(original);
}

TEST(DeviceRecord, RequestParameters) {
  auto application = UIApplication::sharedApplication();
  ORVDevice device;
  auto parameters = device.parameters();
  EXPECT_EQ(parameterText(parameters, "u_sd"), "2");
  EXPECT_EQ(parameterText(parameters, "u_w"), "320");
  EXPECT_EQ(parameterText(parameters, "u_h"), "568");
  EXPECT_EQ(parameterText(parameters, "u_so"), "p");
  EXPECT_EQ(parameterText(parameters, "u_audio"), "1");
  EXPECT_EQ(parameterText(parameters, "platform"), "iPhone");
  EXPECT_EQ(parameterText(parameters, "submodel"), UIDevice::machine());
  EXPECT_EQ(parameterText(parameters, "cap_noiap"), "1");
  EXPECT_EQ(parameterText(parameters, "cap_bs"), "<none>");
  EXPECT_EQ(parameterText(parameters, "ios_ipadc"), "<none>");
  EXPECT_EQ(parameterText(parameters, "ios_jb"), "<none>");
  EXPECT_EQ(parameterText(parameters, "ios_radio"), "<none>");
  EXPECT_TRUE(as<NSDictionary>(parameters->objectForKey("ios_metadata")));
  std::string appName = parameterText(parameters, "app_name");
  EXPECT_NE(appName.find("iphone." + NSBundle::mainBundle()->bundleIdentifier()), std::string::npos) << appName;

  // The value adds up: kindle alone gives 2, and itms-books with kindle gives 3. With neither
  // scheme the key is left out, as checked above.
  setOpenableURLSchemes({"http", "https", "kindle"});
  EXPECT_EQ(parameterText(device.parameters(), "cap_bs"), "2");
  setOpenableURLSchemes({"itms-books", "kindle"});
  EXPECT_EQ(parameterText(device.parameters(), "cap_bs"), "3");
  // CanOpenURLs expects kindle to be refused, so the scheme list must not stay extended.
  setOpenableURLSchemes({"http", "https"});

  application->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft);
  EXPECT_EQ(parameterText(device.parameters(), "u_so"), "l");
  application->setStatusBarOrientation(UIInterfaceOrientationPortrait);
}

TEST(DeviceRecord, CanOpenURLs) {
  ORVDevice device;
  // Each answer is stored under the string that was asked, and text that is no URL is answered
  // with false.
  auto answers = device.canOpenURLs({"https://x/", "kindle://home", "not a url"});
  EXPECT_TRUE(answers["https://x/"]);
  EXPECT_FALSE(answers["kindle://home"]);
  EXPECT_FALSE(answers["not a url"]);
}

TEST(DeviceRecord, RadioTechnologyOnlyOnCellular) {
  setConfiguredRadioAccessTechnology("CTRadioAccessTechnologyLTE");
  ORVDevice device;
  // Disabling network checking resets the type to undetermined, so it has to come before the type
  // is set by hand.
  device.network()->disableNetworkChecking();
  device.network()->setNetworkType(ORVNetworkTypeLocal);
  EXPECT_EQ(device.currentRadioAccessTechnology(), std::nullopt);
  device.network()->setNetworkType(ORVNetworkTypeWWAN);
  EXPECT_EQ(device.currentRadioAccessTechnology(), "CTRadioAccessTechnologyLTE");
  setConfiguredRadioAccessTechnology(std::nullopt);
}

}  // namespace
