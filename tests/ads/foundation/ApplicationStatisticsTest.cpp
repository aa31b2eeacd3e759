/*
 * These tests pin down the counters and tables an ORVApplication record keeps for ad requests. The
 * first test walks one record through several requests, so each expected number depends on the
 * calls before it. The second watches a changed ad table enter the record's pending list, leave it
 * when taken and come back after a failed send. The last checks which slot IDs get a table and how
 * those tables show up in the combined dictionary.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "platform/foundation/NSNumber.h"

namespace {

std::string text(const std::shared_ptr<NSDictionary>& snapshot, const char* key) {
  auto value = snapshot->objectForKey(key);
  return value ? value->description() : "<none>";
}

TEST(ApplicationStatistics, RequestStepsCountRequestsAndSequenceNumbers) {
  ORVApplication record;
  // The count starts at -1, so the first request below reports 0 and the second 1.
  EXPECT_EQ(record.statistics()->objectForKey("preqs")->description(), "-1");
  EXPECT_EQ(record.statistics()->objectForKey("session_id")->description(),
            record.currentSession()->sessionIDAsString());
  EXPECT_EQ(record.timeSinceFirstAdRequestInMilliseconds(), 0u);

  auto first = record.nextRequestStatisticsDictionaryForSlot(false);
  EXPECT_EQ(text(first, "preqs"), "0");
  EXPECT_EQ(text(first, "seq_num"), "1");
  EXPECT_EQ(text(first, "basets"), text(first, "currts"));
  EXPECT_EQ(text(first, "pclick"), "<none>");

  // These calls draw from the same counter as the requests: the first request took 1, these take 2
  // and 3, so the next request carries 4.
  EXPECT_EQ(record.nextSequenceNumberAsString(), "2");
  EXPECT_EQ(record.nextSequenceNumberAsString(), "3");
  record.incrementTotalAdClickCount();
  auto second = record.nextRequestStatisticsDictionaryForSlot(false);
  EXPECT_EQ(text(second, "preqs"), "1");
  EXPECT_EQ(text(second, "seq_num"), "4");
  EXPECT_EQ(text(second, "pclick"), "1");
  EXPECT_EQ(text(second, "basets"), text(first, "basets"));

  // Mediating requests have their own count: this one reads 0 although two others came before it.
  auto mediating = record.nextRequestStatisticsDictionaryForSlot(true);
  EXPECT_EQ(text(mediating, "preqs"), "0");
}

struct AdTable {
  std::shared_ptr<ORVApplication> record = std::make_shared<ORVApplication>();
  std::shared_ptr<ORVStatisticDictionary> table = std::make_shared<ORVStatisticDictionary>(record);
  void settle() {
    table->objectForKey("-");
    table->objectForKey("-");
    // An empty block run synchronously on a serial queue returns only after the blocks queued
    // before it, so change notices already waiting there have been handled.
    dispatch_sync(record->notificationSerialQueue(), [] {});
  }
};

TEST(ApplicationStatistics, ChangedAdTablesArePendingOnce) {
  AdTable ad;
  ad.table->setObjectForKey(NSStr("1"), "a", true);
  ad.settle();
  ad.table->setObjectForKey(NSStr("2"), "a", true);
  ad.settle();
  auto pending = ad.record->pendingAdStatistics();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0], ad.table);
  // Taking the pending list empties it; didNotSendAdStatistics puts the tables back for another
  // try.
  EXPECT_TRUE(ad.record->pendingAdStatistics().empty());
  ad.record->didNotSendAdStatistics(pending);
  EXPECT_EQ(ad.record->pendingAdStatistics().size(), 1u);
}

TEST(ApplicationStatistics, SlotTables) {
  ORVApplication record;
  EXPECT_EQ(record.slotStatisticsDictionary()->count(), 0u);
  // A number is refused as a slot ID, while a string gets a table that later calls with an equal
  // string return again.
  EXPECT_FALSE(record.slotStatisticsForSlotID(NSNumber::numberWithInt(1)));
  auto table = record.slotStatisticsForSlotID(NSStr("slot"));
  EXPECT_EQ(record.slotStatisticsForSlotID(NSStr("slot")), table);
  table->setObjectForKey(NSStr("v"), "k", false);
  auto all = record.slotStatisticsDictionary();
  EXPECT_EQ(as<NSDictionary>(all->objectForKey("slot"))->objectForKey("k")->description(), "v");
}

}  // namespace
