/*
 * Checks ORVStatisticDictionary, a table whose reads and writes run on its own serial queue and
 * which can tell a delegate about changes on the delegate's queue. The final flag of a write says
 * whether it should cause a notice. Because notices cross two queues, tests call settle before
 * they count them. The remaining tests cover counters, arrays, snapshots and what is left after
 * the table is finished or its delegate is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "ads/foundation/ORVStatisticDictionary.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"

namespace {

// Counts notices. The counter is atomic because it grows on the notification queue while the test
// thread reads it.
struct RecordingDelegate : ORVStatisticDictionaryDelegate {
  // The queue has to be serial: drain relies on its empty block running after all notices queued
  // before it.
  dispatch_queue_t queue = dispatch_queue_create("test.statistics.notices", DISPATCH_QUEUE_SERIAL);
  bool giveQueue = true;
  std::atomic<int> notices{0};
  dispatch_queue_t notificationQueue() override { return giveQueue ? queue : nullptr; }
  void didUpdateStatisticDictionary(const std::shared_ptr<ORVStatisticDictionary>&) override { ++notices; }
  // Waits until every notice handed to the queue so far was delivered.
  void drain() { dispatch_sync(queue, [] {}); }
};

// Queue-confined blocks run in order, so a read after the writes, then a
// round trip through the delegate queue, sees every notice they caused.
void settle(ORVStatisticDictionary& table, RecordingDelegate& delegate) {
  // The first read returns once the earlier writes have run. The second also waits for blocks that
  // those writes added to the table's queue while running. The values read do not matter.
  table.objectForKey("-");
  table.objectForKey("-");
  delegate.drain();
}

TEST(StatisticDictionary, ReadsSeeEarlierWritesOfTheSameThread) {
  auto table = std::make_shared<ORVStatisticDictionary>();
  table->setObjectForKey(NSStr("v"), "k", false);
  EXPECT_EQ(table->objectForKey("k")->description(), "v");
  table->setObjectForKeyedSubscript(NSStr("w"), "k");
  EXPECT_EQ(table->objectForKeyedSubscript("k")->description(), "w");
}

TEST(StatisticDictionary, CountersAreDecimalNumbers) {
  auto table = std::make_shared<ORVStatisticDictionary>();
  // A missing key counts as zero, so two increments give 2 and a single decrement gives -1. A text
  // value is left as it is.
  table->incrementNumberForKey("up", false);
  table->incrementNumberForKey("up", false);
  table->decrementNumberForKey("down", false);
  table->setObjectForKey(NSStr("text"), "s", false);
  table->incrementNumberForKey("s", false);
  auto up = as<NSDecimalNumber>(table->objectForKey("up"));
  ASSERT_TRUE(up);
  EXPECT_EQ(up->description(), "2");
  EXPECT_EQ(table->objectForKey("down")->description(), "-1");
  EXPECT_EQ(table->objectForKey("s")->description(), "text");
  // The amount may be a fraction: 2 + 0.25 is kept exactly as 2.25.
  table->addDecimalNumberToNumberForKey(NSDecimalNumber::decimalNumberWithString("0.25"), "up", false);
  EXPECT_EQ(table->objectForKey("up")->description(), "2.25");
}

TEST(StatisticDictionary, ArraysGrowAndOtherKindsAreLeftAlone) {
  auto table = std::make_shared<ORVStatisticDictionary>();
  // The first append creates the array. Appending to a key that holds a string changes nothing.
  table->addObjectToArrayWithKey(NSStr("a"), "list", false);
  table->addObjectToArrayWithKey(NSStr("b"), "list", false);
  table->setObjectForKey(NSStr("x"), "s", false);
  table->addObjectToArrayWithKey(NSStr("c"), "s", false);
  EXPECT_EQ(as<NSArray>(table->objectForKey("list"))->componentsJoinedByString(","), "a,b");
  EXPECT_EQ(table->objectForKey("s")->description(), "x");
}

TEST(StatisticDictionary, SnapshotsDoNotChangeWithLaterAppends) {
  auto table = std::make_shared<ORVStatisticDictionary>();
  table->addObjectToArrayWithKey(NSStr("a"), "list", false);
  auto snapshot = table->dictionary();
  table->addObjectToArrayWithKey(NSStr("b"), "list", false);
  // This read waits for the second append. Without it, the snapshot could look unchanged just
  // because the append had not run yet.
  table->objectForKey("list");
  EXPECT_EQ(as<NSArray>(snapshot->objectForKey("list"))->count(), 1u);
  EXPECT_EQ(as<NSArray>(table->objectForKey("list"))->count(), 2u);
}

TEST(StatisticDictionary, NotifyingWritesInARowGiveOneNotice) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto table = std::make_shared<ORVStatisticDictionary>(delegate);
  // Hold the table's queue so that all three writes are queued before the
  // notice block can start.
  std::mutex gate;
  gate.lock();
  // The block stalls on the mutex that the test thread holds, and everything queued after it has
  // to wait until the unlock.
  dispatch_async(table->serialQueue(), [&] { std::lock_guard hold(gate); });
  table->setObjectForKey(NSStr("1"), "a", true);
  table->incrementNumberForKey("b", true);
  table->addObjectToArrayWithKey(NSStr("x"), "c", true);
  gate.unlock();
  settle(*table, *delegate);
  EXPECT_EQ(delegate->notices.load(), 1);
  // The earlier notice has been delivered by now, so this write causes one of its own.
  table->setObjectForKey(NSStr("2"), "a", true);
  settle(*table, *delegate);
  EXPECT_EQ(delegate->notices.load(), 2);
  table->setObjectForKey(NSStr("3"), "a", false);
  settle(*table, *delegate);
  EXPECT_EQ(delegate->notices.load(), 2);
}

TEST(StatisticDictionary, NoQueueMeansNoNotices) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // With no queue to deliver on, the write asks for a notice but none is sent. The delegate still
  // owns its queue, so settle can drain it.
  delegate->giveQueue = false;
  auto table = std::make_shared<ORVStatisticDictionary>(delegate);
  table->setObjectForKey(NSStr("1"), "a", true);
  settle(*table, *delegate);
  EXPECT_EQ(delegate->notices.load(), 0);
}

TEST(StatisticDictionary, FinishedTablesDropWritesButStillAnswer) {
  auto delegate = std::make_shared<RecordingDelegate>();
  auto table = std::make_shared<ORVStatisticDictionary>(delegate);
  table->setObjectForKey(NSStr("1"), "a", true);
  // The pending notice is delivered before this call returns, which is why the count is checked
  // without settle. Afterwards the table lets go of its delegate.
  table->didFinishModifying();
  EXPECT_EQ(delegate->notices.load(), 1);
  EXPECT_FALSE(table->delegate());
  EXPECT_FALSE(table->allowDictionaryModification());
  // This write is dropped: the value stays "1" and the count stays 1, although a notice was asked
  // for.
  table->setObjectForKey(NSStr("2"), "a", true);
  settle(*table, *delegate);
  EXPECT_EQ(table->objectForKey("a")->description(), "1");
  EXPECT_EQ(delegate->notices.load(), 1);
}

TEST(StatisticDictionary, GoneDelegateGetsNothing) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // Kept separately so that the queue can still be drained once the delegate is gone.
  auto queue = delegate->queue;
  auto table = std::make_shared<ORVStatisticDictionary>(delegate);
  // This destroys the delegate only if the table does not own it. The write after it then has to
  // cope with a missing delegate, and the test passes if nothing crashes.
  delegate.reset();
  table->setObjectForKey(NSStr("1"), "a", true);
  table->objectForKey("a");
  dispatch_sync(queue, [] {});
  SUCCEED();
}

TEST(StatisticDictionary, DescriptionShowsQueueAndJSON) {
  auto table = std::make_shared<ORVStatisticDictionary>("test.label", std::weak_ptr<ORVStatisticDictionaryDelegate>());
  table->setObjectForKey(NSStr("v"), "k", false);
  std::string text = table->description();
  // The JSON is indented, with spaces around the colon. The search leaves open what comes before
  // the queue line.
  EXPECT_NE(text.find("\nqueue: test.label\nstatistics: {\n  \"k\" : \"v\"\n}"), std::string::npos) << text;
}

TEST(StatisticDictionary, DestructionSetsTheFlag) {
  // Declared outside the block because the table writes through this pointer while it is being
  // destroyed.
  bool destroyed = false;
  {
    auto table = std::make_shared<ORVStatisticDictionary>();
    table->setWasDeallocated(&destroyed);
  }
  EXPECT_TRUE(destroyed);
}

}  // namespace
