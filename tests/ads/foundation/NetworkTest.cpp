/*
 * Checks how ORVNetwork turns reachability flags into a network type and its short string. The
 * fixture's source replaces the real flags, and reports arrive through the main loop, so tests run
 * the loop until the type changes. Other tests feed flags in directly to count changes.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "ads/foundation/ORVNetwork.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/net/SettableReachabilityFlags.h"

namespace {

using NetworkWatching = SettableReachabilityFlagsTest;

TEST_F(NetworkWatching, TypeFollowsTheReportedFlags) {
  source->flags = kSCNetworkReachabilityFlagsReachable;
  ORVNetwork network;
  network.enableNetworkChecking();
  // Enabling does not set the type at once, so there is no string until the loop has delivered the
  // first report.
  EXPECT_EQ(network.networkTypeString(), std::nullopt);
  ASSERT_TRUE(runMainLoopUntil([&] { return network.networkType() == ORVNetworkTypeLocal; }));
  EXPECT_EQ(network.networkTypeString(), "wi");

  report(kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);
  ASSERT_TRUE(runMainLoopUntil([&] { return network.networkType() == ORVNetworkTypeWWAN; }));
  EXPECT_EQ(network.networkTypeString(), "ed");

  report(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return network.networkType() == ORVNetworkTypeNotReachable; }));
  EXPECT_EQ(network.networkTypeString(), std::nullopt);

  network.disableNetworkChecking();
  EXPECT_EQ(network.networkType(), ORVNetworkTypeUndetermined);
  EXPECT_FALSE(network.networkCheckingIsEnabled());
}

TEST_F(NetworkWatching, EnablingTwiceMakesOneTarget) {
  ORVNetwork network;
  network.enableNetworkChecking();
  auto target = network.networkReachabilityRef();
  // A second call while checking is on has to keep the existing target.
  network.enableNetworkChecking();
  EXPECT_EQ(network.networkReachabilityRef(), target);
  network.disableNetworkChecking();
  network.enableNetworkChecking();
  // Enabling again starts from undetermined until a new report arrives.
  EXPECT_EQ(network.networkType(), ORVNetworkTypeUndetermined);
  EXPECT_TRUE(network.networkCheckingIsEnabled());
}

TEST(NetworkFlags, MappingAndChangeCount) {
  ORVNetwork network;
  network.setNetworkTypeFromFlags(kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);
  EXPECT_EQ(network.networkType(), ORVNetworkTypeWWAN);
  // One call counts twice: from undetermined to local, then from local to WWAN.
  EXPECT_EQ(network.changeCount(), 2u);
  network.setNetworkTypeFromFlags(kSCNetworkReachabilityFlagsReachable | kSCNetworkReachabilityFlagsIsWWAN);
  EXPECT_EQ(network.changeCount(), 4u);  // passes through the local type again
  network.setNetworkTypeFromFlags(0);
  // The first zero adds one change, from 4 to 5. The second finds the type already unreachable and
  // adds none.
  network.setNetworkTypeFromFlags(0);
  EXPECT_EQ(network.changeCount(), 5u);
  // Going back to undetermined is not counted.
  network.setNetworkType(ORVNetworkTypeUndetermined);
  EXPECT_EQ(network.changeCount(), 5u);
}

}  // namespace
