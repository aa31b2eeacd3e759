/*
 * Covers a stopwatch, the manager that keeps stopwatches by category, and a millisecond clock.
 * Timestamps are in seconds and elapsed times in milliseconds, with zero standing for "not set".
 * Tests set timestamps directly to get exact durations without waiting. The manager saves its
 * stopwatches to user defaults under a key derived from its identifier, and another manager given
 * that identifier reads them back.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVTimingManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"

namespace {

TEST(Timing, EndBeforeStartLeavesItIdle) {
  ORVTiming timing("t");
  // Ending a stopwatch that never started is ignored, so no end time appears without a start.
  timing.end();
  EXPECT_EQ(timing.endTimestamp(), 0);
  EXPECT_FALSE(timing.isActive());
  EXPECT_EQ(timing.elapsedMilliseconds(), 0u);
}

TEST(Timing, ElapsedOfEndedAndRunningStopwatches) {
  ORVTiming timing("t");
  timing.setStartTimestamp(10.0);
  timing.setEndTimestamp(11.5);
  // 11.5 - 10.0 is 1.5 seconds, hence 1500.
  EXPECT_EQ(timing.elapsedMilliseconds(), 1500u);
  EXPECT_EQ(timing.elapsedMillisecondsString(), "1500");

  double now = ORVTiming::counter();
  timing.setStartTimestamp(now - 2.0);
  // A start with a zero end means the stopwatch is still running, so elapsed time is measured up
  // to now.
  timing.setEndTimestamp(0);
  EXPECT_TRUE(timing.isActive());
  EXPECT_GE(timing.elapsedMilliseconds(), 2000u);
  // With an explicit end required, a running stopwatch reports 0 until it is ended.
  timing.setExplicitEnd(true);
  EXPECT_EQ(timing.elapsedMilliseconds(), 0u);
}

TEST(Timing, StartRestartsAndResetReturnsToIdle) {
  ORVTiming timing("t");
  timing.start();
  EXPECT_TRUE(timing.isActive());
  timing.end();
  EXPECT_FALSE(timing.isActive());
  EXPECT_GE(timing.endTimestamp(), timing.startTimestamp());
  timing.start();
  // Starting again clears the previous end; otherwise the stopwatch would look finished at once.
  EXPECT_EQ(timing.endTimestamp(), 0);
  timing.reset();
  EXPECT_EQ(timing.startTimestamp(), 0);
  EXPECT_EQ(timing.elapsedMilliseconds(), 0u);
}

TEST(Timing, DictionaryFormRoundTrips) {
  ORVTiming timing("load");
  timing.setStartTimestamp(1.0);
  timing.setEndTimestamp(2.0);
  auto form = timing.dictionaryRepresentation();
  // The entry for user data is left out while there are no keys and values.
  EXPECT_FALSE(form->objectForKey("userData"));
  EXPECT_EQ(form->objectForKey("category")->description(), "load");

  ORVTiming restored(*form);
  EXPECT_EQ(restored.category(), "load");
  EXPECT_EQ(restored.elapsedMilliseconds(), 1000u);
  restored.setValue(NSStr("v"), "k");
  EXPECT_EQ(restored.valueForKey("k")->description(), "v");
  auto copy = restored.copy();
  EXPECT_EQ(copy->keysAndValues()->objectForKey("k")->description(), "v");
  // The copy has its own key-value store, so this removal leaves the original's single entry
  // alone.
  copy->removeValueForKey("k");
  EXPECT_EQ(copy->keysAndValues()->count(), 0u);
  EXPECT_EQ(restored.keysAndValues()->count(), 1u);
}

TEST(Timing, UnnamedStopwatchIsNamedAfterItself) {
  ORVTiming timing;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The digits after "0x" vary from run to run.
  EXPECT_EQ(timing.category().rfind("ORVTiming (0x", 0), 0u) << timing.category();
  timing.setValue(nullptr, "k");
  EXPECT_EQ(timing.keysAndValues()->count(), 0u);
}

TEST(TimingManager, SameCategoryReplaces) {
  ORVTimingManager manager;
  auto first = manager.addTimingWithCategory("a");
  auto second = manager.addTimingWithCategory("a");
  EXPECT_EQ(manager.timings().size(), 1u);
  // The newer stopwatch takes the place of the older one; the category is unique within a manager.
  EXPECT_EQ(manager.timingForCategory("a"), second);
  manager.addTimingWithCategory("b");
  manager.removeTimingsForCategories({"a", "b"});
  EXPECT_TRUE(manager.categories().empty());
}

TEST(TimingManager, PersistsUnderTheFirstIdentifier) {
  {
    ORVTimingManager manager;
    EXPECT_EQ(manager.userDefaultsKey(), std::nullopt);
    manager.setIdentifier("unitA");
    auto timing = manager.addTimingWithCategory("fetch");
    timing->setStartTimestamp(5.0);
    timing->setEndTimestamp(6.0);
    // The first identifier sticks. This second one changes neither the key nor where the data is
    // saved, as the missing "unitB" entry confirms.
    manager.setIdentifier("unitB");
    EXPECT_EQ(manager.userDefaultsKey(), "orvane_timing_unitA");
    manager.synchronize();
  }
  // The saved dictionary has one entry per category name.
  auto stored = NSUserDefaults::standardUserDefaults()->dictionaryForKey("orvane_timing_unitA");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->objectForKey("fetch"));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->objectForKey("orvane_timing_unitB"));

  ORVTimingManager reloaded;
  reloaded.setIdentifier("unitA");
  ASSERT_TRUE(reloaded.timingForCategory("fetch"));
  EXPECT_EQ(reloaded.timingForCategory("fetch")->elapsedMilliseconds(), 1000u);
}

TEST(TimingManager, SavesWhenTheApplicationTerminates) {
  ORVTimingManager manager;
  manager.setIdentifier("terminating");
  manager.addTimingWithCategory("x");
  // No synchronize call is made, so only the termination notice can have saved the entry by the
  // time it is read. The manager must still be alive to receive it.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillTerminateNotification);
  auto stored = NSUserDefaults::standardUserDefaults()->dictionaryForKey("orvane_timing_terminating");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->objectForKey("x"));
}

TEST(AbsoluteTime, CountsUpInMilliseconds) {
  auto first = ORVAbsoluteTime::absoluteTimeInMilliseconds();
  auto second = ORVAbsoluteTime::absoluteTimeInMilliseconds();
  // Both readings may fall in the same millisecond, so equality is allowed.
  EXPECT_LE(first, second);
}

}  // namespace
