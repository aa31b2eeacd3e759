/*
 * Checks how a throttle turns a byte count per one-second window into decisions: whether a stream
 * may run, when to wake up, and how much to read or write at once. Most tests follow the same
 * order: set a maximum, open a window with measureBandwidthUsage, add bytes, then ask. Time stands
 * still unless a test moves `now`, so the expected times and averages are exact. The mobile
 * network tests come last and depend on the network monitor or on the default limit, not on the
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "http/RQBandwidthThrottle.h"
#include "http/RQHTTPRequest.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/net/StandInNetworkMonitor.h"

namespace {

using namespace std::chrono_literals;
using TimePoint = RQBandwidthThrottle::TimePoint;

// A throttle on a clock the test moves by hand, starting with its first
// window opened at `start`.
class BandwidthThrottle : public ::testing::Test {
 protected:
  // The clock reads `now` through the fixture at each call, so moving the member moves the
  // throttle's time. `now` is declared before `throttle` and is therefore set by the time the
  // throttle is built.
  BandwidthThrottle() : throttle(std::make_shared<RQBandwidthThrottle>([this] { return now; })) {}

  // Counts from `start` and not from the last call: at(1.2s) followed by at(1.25s) moves the clock
  // by 50 ms.
  void at(std::chrono::duration<double> sinceStart) {
    now = start + std::chrono::duration_cast<TimePoint::duration>(sinceStart);
  }

  const TimePoint start = TimePoint{} + 1h;
  TimePoint now = start;
  std::shared_ptr<RQBandwidthThrottle> throttle;
};

TEST_F(BandwidthThrottle, AnOverrunSleepsPastTheWindowInProportion) {
  throttle->setMaxBandwidthPerSecond(16000);
  throttle->measureBandwidthUsage();  // opens the window, ending at start + 1 s
  throttle->incrementBandwidthUsedInLastSecond(20000);
  at(0.5s);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), false);
  ASSERT_TRUE(throttle->pendingWakeUpTime());
  // 20000 bytes at 16000 a second are 1.25 seconds' worth, so the stream rests until 1.25 s after
  // the window opened, a quarter of a second past its end.
  EXPECT_EQ(*throttle->pendingWakeUpTime(), start + 1250ms);

  // The next window opens with nothing used, yet the wake-up time holds.
  at(1.2s);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), false);
  at(1.25s);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), true);
  EXPECT_FALSE(throttle->pendingWakeUpTime());
}

TEST_F(BandwidthThrottle, WithinTheBudgetNoWakeUpTimeIsSet) {
  throttle->setMaxBandwidthPerSecond(16000);
  throttle->measureBandwidthUsage();
  throttle->incrementBandwidthUsedInLastSecond(16000);
  // Using exactly the maximum is no overrun. The answer is then empty, neither true nor false, so
  // callers have three results to tell apart.
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), std::nullopt);
  EXPECT_FALSE(throttle->pendingWakeUpTime());
}

TEST_F(BandwidthThrottle, BytesMovedBeforeALimitCameOnAreNoOverrunOfIt) {
  throttle->measureBandwidthUsage();
  // This is 300 MiB, 1200 times the limit set below; counted against it, the bytes would hold the
  // stream for about twenty minutes.
  throttle->incrementBandwidthUsedInLastSecond(300u << 20);
  at(0.5s);
  throttle->setMaxBandwidthPerSecond(256 * 1024);
  EXPECT_NE(throttle->shouldStreamBeScheduled(), std::optional<bool>(false));
  EXPECT_FALSE(throttle->pendingWakeUpTime());
  // What moves under the limit counts against it.
  throttle->incrementBandwidthUsedInLastSecond(512 * 1024);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), false);
  // 512 KiB at 256 KiB a second are two seconds' worth, counted from the moment the limit came on
  // at 0.5 s and not from the window opened at `start`.
  EXPECT_EQ(*throttle->pendingWakeUpTime(), start + 2500ms);
}

TEST_F(BandwidthThrottle, UploadReadsGetAQuarterOfTheMaximumOrWhatIsLeft) {
  struct Case {
    unsigned long used;
    unsigned long allowance;
    bool wakeUpAtWindowEnd;
  } cases[] = {{0, 4000, false}, {12000, 4000, false}, {14000, 2000, false}, {16000, 0, true}, {17000, 0, true}};
  for (const auto& c : cases) {
    auto fresh = std::make_shared<RQBandwidthThrottle>([this] { return now; });
    fresh->setMaxBandwidthPerSecond(16000);
    fresh->measureBandwidthUsage();
    fresh->incrementBandwidthUsedInLastSecond(c.used);
    EXPECT_EQ(fresh->maxUploadReadLength(), c.allowance) << c.used;
    EXPECT_EQ(fresh->pendingWakeUpTime().has_value(), c.wakeUpAtWindowEnd) << c.used;
    if (c.wakeUpAtWindowEnd) {
      EXPECT_EQ(*fresh->pendingWakeUpTime(), start + 1s);
    }
  }
}

TEST_F(BandwidthThrottle, DownloadReadsShrinkToAQuarterOfWhatIsLeftNeverUnderOne) {
  struct Case {
    unsigned long maximum;
    unsigned long used;
    std::size_t wanted;
    std::size_t read;
  } cases[] = {
      {0, 50000, 262144, 262144},   // no limit
      {16000, 0, 262144, 4000},     // a quarter of the second
      {16000, 0, 1000, 1000},       // never more than wanted
      {16000, 15000, 16384, 250},   // a quarter of what is left
      {16000, 15999, 16384, 1},     // a quarter rounds to nothing
      {16000, 20000, 16384, 1},     // overrun
  };
  // A new throttle for each case, as bytes add up within a window. Example: 16000 less 15000
  // leaves 1000, and a quarter of that is 250.
  for (const auto& c : cases) {
    auto fresh = std::make_shared<RQBandwidthThrottle>([this] { return now; });
    fresh->setMaxBandwidthPerSecond(c.maximum);
    fresh->measureBandwidthUsage();
    fresh->incrementBandwidthUsedInLastSecond(c.used);
    EXPECT_EQ(fresh->downloadReadLength(c.wanted), c.read) << c.maximum << " " << c.used;
  }
}

TEST_F(BandwidthThrottle, AnEmptyWindowClearsTheSamples) {
  throttle->measureBandwidthUsage();
  for (unsigned long used : {1000UL, 3000UL}) {
    throttle->incrementBandwidthUsedInLastSecond(used);
    now += 1s;
    throttle->measureBandwidthUsage();
  }
  // The first measurement already stored a sample of 0, so three samples are averaged: 4000 / 3,
  // cut to 1333.
  EXPECT_EQ(throttle->averageBandwidthUsedPerSecond(), (0 + 1000 + 3000) / 3UL);
  now += 1s;
  throttle->measureBandwidthUsage();
  EXPECT_EQ(throttle->averageBandwidthUsedPerSecond(), 0UL);
  throttle->incrementBandwidthUsedInLastSecond(600);
  now += 1s;
  throttle->measureBandwidthUsage();
  EXPECT_EQ(throttle->averageBandwidthUsedPerSecond(), 300UL);  // the empty window and this one
}

TEST_F(BandwidthThrottle, ALateMeasurementDropsOneSampleForEachSecondStartedSinceTheWindowEnded) {
  throttle->measureBandwidthUsage();  // sample 0
  for (unsigned long used : {100UL, 200UL, 300UL}) {
    throttle->incrementBandwidthUsedInLastSecond(used);
    now += 1s;
    throttle->measureBandwidthUsage();
  }
  // Samples 0, 100, 200, 300; the window ends 1 s after the last one.
  throttle->incrementBandwidthUsedInLastSecond(400);
  // The window ended at 4 s and the clock now stands at 6.5 s, so three seconds have started
  // since. Of the five samples 0, 100, 200, 300 and 400 the oldest three go, which leaves an
  // average of 350.
  now += 3500ms;
  throttle->measureBandwidthUsage();
  EXPECT_EQ(throttle->averageBandwidthUsedPerSecond(), (300UL + 400UL) / 2);
}

TEST_F(BandwidthThrottle, TheAverageCountsAtMostSixWindows) {
  throttle->measureBandwidthUsage();
  // With the opening 0 there are eight samples, and the last six are all 600. Counting a seventh
  // would bring in the 6000 and raise the average to 1371.
  for (unsigned long used : {6000UL, 600UL, 600UL, 600UL, 600UL, 600UL, 600UL}) {
    throttle->incrementBandwidthUsedInLastSecond(used);
    now += 1s;
    throttle->measureBandwidthUsage();
  }
  EXPECT_EQ(throttle->averageBandwidthUsedPerSecond(), 600UL);
}

TEST_F(BandwidthThrottle, ThrottledInTheModesThatLimitSomething) {
  EXPECT_FALSE(throttle->isBandwidthThrottled());
  throttle->setMaxBandwidthPerSecond(16000);
  EXPECT_TRUE(throttle->isBandwidthThrottled());
  throttle->setMaxBandwidthPerSecond(0);
  EXPECT_FALSE(throttle->isBandwidthThrottled());
  // Nothing is moved off the loop without a limit.
  throttle->measureBandwidthUsage();
  throttle->incrementBandwidthUsedInLastSecond(1 << 20);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), true);
  EXPECT_FALSE(throttle->pendingWakeUpTime());
}

// WWAN-only mode over the machine's network monitor as GIO gives it, here
// one whose metering the test sets (a metered connection reads as the
// mobile network).
TEST_F(BandwidthThrottle, WWANOnlyModeLimitsOnlyTheMobileNetwork) {
  ASSERT_TRUE(installStandInNetworkMonitor()) << "the program's network monitor is not the stand-in";

  throttle->throttleBandwidthForWWANUsingLimit(16000);
  EXPECT_EQ(throttle->maxBandwidthPerSecond(), 16000UL);
  EXPECT_FALSE(throttle->isBandwidthThrottled());
  throttle->measureBandwidthUsage();
  throttle->incrementBandwidthUsedInLastSecond(50000);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), true);

  // The change reaches the throttle through the reachability notifier it
  // started and keeps.
  setStandInNetworkMetered(true);
  // The change is delivered through the main loop, so the test has to run the loop before the
  // throttle can know of it.
  ASSERT_TRUE(runMainLoopUntil([&] { return throttle->isBandwidthThrottled(); }));
  throttle->measureBandwidthUsage();
  throttle->incrementBandwidthUsedInLastSecond(20000);
  EXPECT_EQ(throttle->shouldStreamBeScheduled(), false);

  // A maximum of 0 limits nothing, also on the mobile network.
  throttle->setMaxBandwidthPerSecond(0);
  EXPECT_FALSE(throttle->isBandwidthThrottled());
  throttle->setMaxBandwidthPerSecond(16000);

  throttle->setShouldThrottleBandwidthForWWAN(false);
  EXPECT_FALSE(throttle->isBandwidthThrottled());
  EXPECT_EQ(throttle->maxBandwidthPerSecond(), 0UL);
  // The network is already metered, so it is switched off and on again to produce a real change.
  setStandInNetworkMetered(false);
  setStandInNetworkMetered(true);
  // That nothing happens can only be seen by giving a notification time to arrive.
  runMainLoopFor(0.2);
  EXPECT_FALSE(throttle->isBandwidthThrottled());
}

TEST(BandwidthThrottleWWANDefault, SwitchingOnUsesTheMobileLimit) {
  auto throttle = std::make_shared<RQBandwidthThrottle>();
  throttle->setShouldThrottleBandwidthForWWAN(true);
  // Switching the mode on sets a maximum by itself, with no limit passed in; switching it off puts
  // it back to 0.
  EXPECT_EQ(throttle->maxBandwidthPerSecond(), 14800UL);
  throttle->setShouldThrottleBandwidthForWWAN(false);
  EXPECT_EQ(throttle->maxBandwidthPerSecond(), 0UL);
}

}  // namespace
