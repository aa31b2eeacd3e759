#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/net/SCNetworkReachability.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/net/SettableReachabilityFlags.h"

namespace {

class Reachability : public SettableReachabilityFlagsTest {
 protected:
  Reachability() : SettableReachabilityFlagsTest(kSCNetworkReachabilityFlagsReachable) {}
};

TEST_F(Reachability, ScheduledTargetsHearTheFirstAnswerAndChangesOnly) {
  auto target = SCNetworkReachabilityCreateWithName("www.example.test");
  std::vector<SCNetworkReachabilityFlags> heard;
  SCNetworkReachabilitySetCallback(target, [&](SCNetworkReachability&, SCNetworkReachabilityFlags f) { heard.push_back(f); });
  ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(target, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes));
  EXPECT_FALSE(SCNetworkReachabilityScheduleWithRunLoop(target, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes));
  ASSERT_TRUE(runMainLoopUntil([&] { return heard.size() == 1; }));
  SCNetworkReachabilityFlagsChanged();
  source->flags = kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN;
  SCNetworkReachabilityFlagsChanged();
  ASSERT_TRUE(runMainLoopUntil([&] { return heard.size() == 2; }));
  runMainLoopFor(0.05);
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1], kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);

  ASSERT_TRUE(SCNetworkReachabilityUnscheduleFromRunLoop(target, NSRunLoop::mainRunLoop(), NSRunLoopCommonModes));
  source->flags = 0;
  SCNetworkReachabilityFlagsChanged();
  runMainLoopFor(0.05);
  EXPECT_EQ(heard.size(), 2u);
  SCNetworkReachabilityFlags flags = 99;
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(target, &flags));
  EXPECT_EQ(flags, 0u);
}

TEST_F(Reachability, EmptyHostGivesNoTarget) { EXPECT_FALSE(SCNetworkReachabilityCreateWithName("")); }

TEST_F(Reachability, AddressOfAnotherFamilyGivesNoTarget) {
  IPv4SocketAddress address;
  address.family = 10;
  EXPECT_FALSE(SCNetworkReachabilityCreateWithAddress(address));
}

// The source hears what each target observes: a name, or an address.
TEST(ReachabilityEndpoints, SourceIsAskedAboutWhatTheTargetObserves) {
  struct RecordingFlags : ReachabilityFlagsSource {
    std::vector<ReachabilityEndpoint> asked;
    SCNetworkReachabilityFlags flagsFor(const ReachabilityEndpoint& endpoint) override {
      asked.push_back(endpoint);
      return 0;
    }
  };
  auto source = std::make_shared<RecordingFlags>();
  setReachabilityFlagsSource(source);
  IPv4SocketAddress address;
  address.address = ipv4AddressFromBytes({192, 168, 1, 20});
  SCNetworkReachabilityFlags flags;
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(SCNetworkReachabilityCreateWithName("content.example.test"), &flags));
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(SCNetworkReachabilityCreateWithAddress(address), &flags));
  setReachabilityFlagsSource(nullptr);

  ASSERT_EQ(source->asked.size(), 2u);
  EXPECT_EQ(source->asked[0].hostName, "content.example.test");
  EXPECT_FALSE(source->asked[0].ipv4Address);
  EXPECT_EQ(source->asked[1].ipv4Address, address.address);
  EXPECT_EQ(source->asked[1].hostName, "");
}

}  // namespace
