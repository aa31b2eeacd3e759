#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/net/SCNetworkReachability.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/net/StandInNetworkMonitor.h"

// The flags as the machine's network monitor gives them, read through GIO's
// own monitor road with a monitor whose state the test sets.
namespace {

constexpr SCNetworkReachabilityFlags kReachable = kSCNetworkReachabilityFlagsReachable;
constexpr SCNetworkReachabilityFlags kDirect = kSCNetworkReachabilityFlagsIsDirect;
constexpr SCNetworkReachabilityFlags kWWAN = kSCNetworkReachabilityFlagsIsWWAN;

class NetworkMonitorReachability : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes on to judge the
  // real network of the machine.
  void SetUp() override {
    ASSERT_TRUE(installStandInNetworkMonitor()) << "the program's network monitor is not the stand-in";
  }
};

SCNetworkReachabilityRef addressTarget(std::array<std::uint8_t, 4> bytes) {
  IPv4SocketAddress address;
  address.address = ipv4AddressFromBytes(bytes);
  return SCNetworkReachabilityCreateWithAddress(address);
}

SCNetworkReachabilityFlags flagsOf(const SCNetworkReachabilityRef& target) {
  // Starts with every bit set, so a call that succeeds without writing the flags cannot pass for a
  // right answer.
  SCNetworkReachabilityFlags flags = 0xFFFFFFFF;
  EXPECT_TRUE(SCNetworkReachabilityGetFlags(target, &flags));
  return flags;
}

TEST_F(NetworkMonitorReachability, MeteredIsMobileAndLinkLocalIsDirect) {
  enum Target { Host, Internet, LinkLocal };
  struct Case {
    bool available, metered;
    Target target;
    SCNetworkReachabilityFlags flags;
  } cases[] = {
      {true, false, Host, kReachable},
      {true, false, Internet, kReachable},
      {true, false, LinkLocal, kReachable | kDirect},
      {true, true, Host, kReachable | kWWAN},
      {true, true, Internet, kReachable | kWWAN},
      {true, true, LinkLocal, kReachable | kDirect | kWWAN},
      {false, false, Internet, 0},
      {false, true, LinkLocal, 0},
  };
  // In the order of the Target enum, whose values index this array.
  SCNetworkReachabilityRef targets[] = {SCNetworkReachabilityCreateWithName("content.example.test"),
                                        addressTarget({0, 0, 0, 0}), addressTarget({169, 254, 0, 0})};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "available " << c.available << ", metered " << c.metered << ", target "
                                    << c.target);
    setStandInNetworkAvailable(c.available);
    setStandInNetworkMetered(c.metered);
    // The targets are made once and asked again after each change, so flags remembered from an
    // earlier case would show up here.
    EXPECT_EQ(flagsOf(targets[c.target]), c.flags);
  }
}

TEST_F(NetworkMonitorReachability, ScheduledTargetsHearMeteringAndAvailability) {
  auto target = addressTarget({0, 0, 0, 0});
  std::vector<SCNetworkReachabilityFlags> heard;
  SCNetworkReachabilitySetCallback(target,
                                   [&](SCNetworkReachability&, SCNetworkReachabilityFlags f) { heard.push_back(f); });
  ASSERT_TRUE(SCNetworkReachabilityScheduleWithRunLoop(target, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode));
  // The first callback comes without any change and gives the present state, which has to be
  // available and unmetered.
  ASSERT_TRUE(runMainLoopUntil([&] { return heard.size() == 1; }));
  EXPECT_EQ(heard.back(), kReachable);

  // A monitor announces a change of metering by the property alone.
  setStandInNetworkMetered(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard.back(), kReachable | kWWAN);

  setStandInNetworkAvailable(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return heard.size() == 3; }));
  // The network is still metered, but without availability no flag remains.
  EXPECT_EQ(heard.back(), 0u);
  // Ends the callbacks while heard, which they refer to, still exists.
  SCNetworkReachabilityUnscheduleFromRunLoop(target, NSRunLoop::mainRunLoop(), NSDefaultRunLoopMode);
}

}  // namespace
