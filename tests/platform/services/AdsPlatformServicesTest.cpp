/*
 * Exercises small platform services: an in-memory cache, UUIDs, time zones, the advertising
 * identifier, the radio technology and the audio route. The cache, UUID and time zone tests work
 * on objects of their own. The advertising and telephony tests change state that outlives them, a
 * shared manager with its file and a configured value, so they switch tracking back on and clear
 * the radio setting when done.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/services/ASIdentifierManager.h"
#include "platform/services/AVAudioSession.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSUUID.h"
#include "tests/support/services/CellularRadio.h"

namespace {

TEST(MemoryCache, CountLimitEvictsLeastRecentlyUsed) {
  NSCache cache;
  cache.setCountLimit(2);
  cache.setObjectForKey(NSStr("1"), "a");
  cache.setObjectForKey(NSStr("2"), "b");
  // This read makes a the more recently used entry; without it a, not b, would go when c arrives.
  EXPECT_TRUE(cache.objectForKey("a"));
  cache.setObjectForKey(NSStr("3"), "c");
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_TRUE(cache.objectForKey("a"));
  EXPECT_FALSE(cache.objectForKey("b"));
  // Lowering the limit evicts at once. The last read was of a, so c goes and a stays.
  cache.setCountLimit(1);
  EXPECT_EQ(cache.count(), 1u);
  cache.setObjectForKey(nullptr, "c");
  cache.removeObjectForKey("a");
  EXPECT_EQ(cache.count(), 0u);
}

TEST(MemoryCache, CostLimitEvictsLeastRecentlyUsedUntilTheTotalFits) {
  NSCache cache;
  cache.setTotalCostLimit(10);
  cache.setObjectForKey(NSStr("1"), "a", 4);
  cache.setObjectForKey(NSStr("2"), "b", 4);
  EXPECT_TRUE(cache.objectForKey("a"));
  cache.setObjectForKey(NSStr("3"), "c", 4);  // 12: b, used longest ago, goes
  EXPECT_EQ(cache.totalCost(), 8u);
  EXPECT_FALSE(cache.objectForKey("b"));
  // The total goes from 8 to 8 - 4 + 1 = 5. Storing a again also makes it newer than c, which is
  // why c is the next to go.
  cache.setObjectForKey(NSStr("4"), "a", 1);  // a replaced: its old cost leaves with it
  EXPECT_EQ(cache.totalCost(), 5u);
  cache.setObjectForKey(NSStr("5"), "d", 9);  // 14: c goes, and 10 fits
  EXPECT_FALSE(cache.objectForKey("c"));
  EXPECT_EQ(cache.count(), 2u);
  // 14 - 4 = 10: a total equal to the limit is allowed.
  EXPECT_EQ(cache.totalCost(), 10u);
  cache.setObjectForKey(NSStr("6"), "e", 11);  // more than the whole limit: not kept, nothing evicted
  EXPECT_FALSE(cache.objectForKey("e"));
  EXPECT_TRUE(cache.objectForKey("d"));
  cache.setObjectForKey(NSStr("6"), "d", 11);  // nor kept in place of its older entry
  EXPECT_FALSE(cache.objectForKey("d"));
  // The refused d takes its old cost along, 10 - 9 = 1, and only a is left.
  EXPECT_EQ(cache.totalCost(), 1u);
  cache.setObjectForKey(NSStr("7"), "f", 6);
  // The total is 1 + 6 = 7. Dropping a leaves 6, still above 5, so f has to go as well.
  cache.setTotalCostLimit(5);  // a, then f
  EXPECT_EQ(cache.count(), 0u);
  cache.setObjectForKey(NSStr("8"), "g", 3);
  cache.removeObjectForKey("g");
  EXPECT_EQ(cache.totalCost(), 0u);
}

TEST(MemoryCache, NoLimitKeepsEverything) {
  NSCache cache;
  for (int i = 0; i < 100; ++i) cache.setObjectForKey(NSStr("v"), std::to_string(i));
  EXPECT_EQ(cache.count(), 100u);
  cache.removeAllObjects();
  EXPECT_EQ(cache.count(), 0u);
}

TEST(UUID, RandomVersion4TextRoundTrips) {
  NSUUID a, b;
  EXPECT_FALSE(a.isEqual(&b));
  std::string text = a.UUIDString();
  ASSERT_EQ(text.size(), 36u);
  // Index 14 is the first digit of the third group, after 8 + 1 + 4 + 1 characters, and holds the
  // version.
  EXPECT_EQ(text[14], '4');
  EXPECT_EQ(text, NSUUID::UUIDWithString(text)->UUIDString());
  // Parsing ignores the case of the hex digits.
  EXPECT_TRUE(NSUUID::UUIDWithString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")->isEqual(
      NSUUID::UUIDWithString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").get()));
  // Empty text, missing hyphens and a digit outside hex must each give null.
  for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F"}) {
    EXPECT_FALSE(NSUUID::UUIDWithString(bad)) << bad;
  }
}

TEST(TimeZone, OffsetsFromGMT) {
  EXPECT_EQ(NSTimeZone::timeZoneWithName("UTC")->secondsFromGMT(), 0);
  EXPECT_EQ(NSTimeZone::timeZoneWithName("GMT")->secondsFromGMT(), 0);
  EXPECT_EQ(NSTimeZone::timeZoneWithName("+08:00")->secondsFromGMT(), 8 * 3600);
  // The sign covers the minutes too: -12600 seconds, not -9000.
  EXPECT_EQ(NSTimeZone::timeZoneWithName("-03:30")->secondsFromGMT(), -(3 * 3600 + 1800));
  EXPECT_TRUE(NSTimeZone::systemTimeZone());
}

TEST(AdvertisingIdentifier, PersistsAndResets) {
  auto manager = ASIdentifierManager::sharedManager();
  auto first = manager->advertisingIdentifier();
  EXPECT_TRUE(first->isEqual(manager->advertisingIdentifier().get()));
  // QUORLIN_HOME must be set before the run, and the path must name the file the shared manager
  // uses, or the second manager would not find the same identifier.
  auto path = std::string(std::getenv("QUORLIN_HOME")) + "/Library/AdvertisingIdentifier.plist";
  // A separate manager on the same file plays the part of a later launch: it can match only
  // through what was stored.
  ASIdentifierManager reread(path);
  EXPECT_TRUE(reread.advertisingIdentifier()->isEqual(first.get()));
  manager->setAdvertisingTrackingEnabled(false);
  EXPECT_FALSE(ASIdentifierManager(path).isAdvertisingTrackingEnabled());
  manager->setAdvertisingTrackingEnabled(true);
  manager->resetAdvertisingIdentifier();
  EXPECT_FALSE(manager->advertisingIdentifier()->isEqual(first.get()));
}

TEST(Telephony, NoRadioUnlessConfigured) {
  // One object is asked before and after the setting changes, so it has to look the value up on
  // each call instead of keeping it from construction.
  CTTelephonyNetworkInfo info;
  setConfiguredRadioAccessTechnology(std::nullopt);
  EXPECT_EQ(info.currentRadioAccessTechnology(), std::nullopt);
  setConfiguredRadioAccessTechnology("CTRadioAccessTechnologyLTE");
  EXPECT_EQ(info.currentRadioAccessTechnology(), "CTRadioAccessTechnologyLTE");
  setConfiguredRadioAccessTechnology(std::nullopt);
}

TEST(AudioSession, BuiltInSpeakerUnlessRouted) {
  auto session = AVAudioSession::sharedInstance();
  auto route = session->currentRoute();
  // Asserted, not expected, because the next line indexes the first output.
  ASSERT_EQ(route.outputs.size(), 1u);
  EXPECT_EQ(route.outputs[0].portType, AVAudioSessionPortBuiltInSpeaker);
}

}  // namespace
