/*
 * Exercises the key-value statistics store and the slot statistics built around counters, flags
 * and adapter timings. Values go in through typed setters or append and add calls, and come back
 * through typed readers or as joined request parameters. An identifier ties a store to one
 * dictionary in the shared user defaults. That dictionary is loaded when the identifier is set, so
 * defaults and transient keys have to be in place before that call. Each test that persists uses
 * its own identifier, because the defaults are shared by the whole process.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVStatistics.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

TEST(StatisticsCore, TypedSettersStoreOnlyTheirKind) {
  ORVStatisticsCore store;
  // The setter drops a string offered as a number, yet the number reader below hands back a string
  // stored under the same key. The kind is checked more strictly on writing than on reading.
  store.setNumber(NSStr("text"), "n");
  EXPECT_FALSE(store.numberForKey("n"));
  store.setString(NSStr("text"), "n");
  EXPECT_EQ(store.numberForKey("n")->description(), "text");
  store.setArray(nullptr, "a");
  EXPECT_FALSE(store.arrayForKey("a"));
  store.setDictionary(NSDictionary::dictionary(), "d");
  EXPECT_TRUE(store.dictionaryForKey("d"));
}

TEST(StatisticsCore, AddAndAppend) {
  ORVStatisticsCore store;
  // A missing key counts as zero, so the sums run 0 + 5 = 5 and then 5 - 1 = 4.
  EXPECT_EQ(store.addValueToNumberForKey(5, "c"), 5);
  EXPECT_EQ(store.addValueToNumberForKey(-1, "c"), 4);
  store.appendValueToArrayForKey(NSStr("a"), "list");
  store.appendValueToArrayForKey(NSStr("b"), "list");
  EXPECT_EQ(as<NSArray>(store.arrayForKey("list"))->componentsJoinedByString(","), "a,b");
  // Appending to a key that holds a number changes nothing: the value stays 4 and is not replaced
  // by a list.
  store.appendValueToArrayForKey(NSStr("x"), "c");
  EXPECT_EQ(as<NSNumber>(store.numberForKey("c"))->longLongValue(), 4);
  store.appendValueToArrayForKey(nullptr, "list");
  EXPECT_EQ(as<NSArray>(store.arrayForKey("list"))->count(), 2u);

  // A list read earlier, or set from outside, keeps what it held.
  auto read = as<NSArray>(store.arrayForKey("list"));
  store.appendValueToArrayForKey(NSStr("c"), "list");
  EXPECT_EQ(read->componentsJoinedByString(","), "a,b");
  EXPECT_EQ(as<NSArray>(store.arrayForKey("list"))->componentsJoinedByString(","), "a,b,c");
  // A mutable array is passed in so that an append made in place would show up in the caller's
  // copy. Its count staying at 1 proves the store builds a separate list.
  auto given = NSArray::arrayWithObjects({NSStr("x")})->mutableCopy();
  store.setArray(given, "list");
  store.appendValueToArrayForKey(NSStr("y"), "list");
  EXPECT_EQ(given->count(), 1u);
  EXPECT_EQ(as<NSArray>(store.arrayForKey("list"))->componentsJoinedByString(","), "x,y");
  store.removeObjectForKey("list");
  store.appendValueToArrayForKey(NSStr("z"), "list");
  EXPECT_EQ(as<NSArray>(store.arrayForKey("list"))->componentsJoinedByString(","), "z");
}

TEST(StatisticsCore, SameIdentifierObjectLoadsOnlyOnce) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // The defaults key is "orvane_stats_" followed by the identifier, here "once".
  defaults->setObjectForKey(NSDictionary::withStringKeys({{"k", NSStr("stored")}}), "orvane_stats_once");
  ORVStatisticsCore store;
  auto identifier = NSStr("once");
  store.setIdentifier(identifier);
  EXPECT_EQ(store.stringForKey("k")->description(), "stored");
  store.setString(NSStr("changed"), "k");
  // Passing the same identifier object again must not reload, or "stored" would overwrite the
  // unsaved "changed".
  store.setIdentifier(identifier);
  EXPECT_EQ(store.stringForKey("k")->description(), "changed");
}

TEST(StatisticsCore, TransientKeysAreNeitherLoadedNorSaved) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObjectForKey(NSDictionary::withStringKeys({{"t", NSStr("old")}, {"p", NSStr("kept")}}),
                            "orvane_stats_transient");
  ORVStatisticsCore store;
  // Must come before setIdentifier, which does the loading; the filter has to be known by then.
  store.setTransientStats({"t"});
  store.setIdentifier(NSStr("transient"));
  EXPECT_FALSE(store.stringForKey("t"));
  EXPECT_EQ(store.stringForKey("p")->description(), "kept");
  store.setString(NSStr("new"), "t");
  store.synchronize();
  // The old dictionary held "t", so its absence shows that saving also drops a transient value
  // left from before.
  EXPECT_FALSE(defaults->dictionaryForKey("orvane_stats_transient")->objectForKey("t"));
}

TEST(StatisticsCounters, CountersAndFlags) {
  ORVSlotStatistics statistics;
  statistics.incrementParameterCount("c");
  statistics.incrementParameterCount("c");
  EXPECT_EQ(statistics.valueForParameter("c"), 2u);
  statistics.resetParameterCount("c");
  EXPECT_EQ(statistics.valueForParameter("c"), 0u);
  statistics.setFlagWithParameterName("f");
  EXPECT_EQ(statistics.valueForParameter("f"), 1u);
  statistics.resetFlagWithParameterName("f");
  // Resetting a flag removes its entry altogether instead of storing a zero.
  EXPECT_FALSE(statistics.statistics()->numberForKey("f"));
}

TEST(SlotStatistics, AdapterRunsAreJoinedAndReset) {
  ORVSlotStatistics statistics;
  const std::pair<double, long long> runs[] = {{0.120, 0}, {3.0, 2}};
  for (const auto& [seconds, exitCode] : runs) {
    statistics.startTimingAdapter();
    auto timing = statistics.timingNamed("adapter");
    ASSERT_TRUE(timing);
    EXPECT_TRUE(timing->explicitEnd());
    // Moving the start back simulates a run of the given length without sleeping. The real time
    // that passes is added on top, which is why the durations are checked as lower bounds, 120 and
    // 3000 ms.
    timing->setStartTimestamp(timing->startTimestamp() - seconds);
    statistics.endTimingAdapterWithExitCode(exitCode);
  }
  auto durations = statistics.adapterDurationsParameter();
  ASSERT_TRUE(durations);
  auto comma = durations->find(',');
  ASSERT_NE(comma, std::string::npos);
  EXPECT_GE(std::stoul(durations->substr(0, comma)), 120u);
  EXPECT_GE(std::stoul(durations->substr(comma + 1)), 3000u);
  EXPECT_EQ(statistics.adapterExitCodesParameter(), "0,2");
  statistics.resetTimingAdapters();
  // After a reset both parameters are absent, not empty strings.
  EXPECT_EQ(statistics.adapterDurationsParameter(), std::nullopt);
  EXPECT_EQ(statistics.adapterExitCodesParameter(), std::nullopt);
}

TEST(SlotStatistics, EndWithoutAStartedAdapterRecordsOnlyTheExitCode) {
  ORVSlotStatistics statistics;
  // The exit code is recorded even with no running timing, so the two lists can differ in length.
  statistics.endTimingAdapterWithExitCode(3);
  EXPECT_EQ(statistics.adapterExitCodesParameter(), "3");
  EXPECT_EQ(statistics.adapterDurationsParameter(), std::nullopt);
}

TEST(SlotStatistics, UnresetRecordsSurviveARestart) {
  {
    ORVSlotStatistics statistics;
    statistics.setIdentifier(NSStr("unit-restart"));
    statistics.endTimingAdapterWithExitCode(1);
  }
  ORVSlotStatistics statistics;
  statistics.setIdentifier(NSStr("unit-restart"));
  EXPECT_EQ(statistics.adapterExitCodesParameter(), "1");
}

}  // namespace
