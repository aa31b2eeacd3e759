#pragma once
// A fixture whose tests read reachability flags from a source they set, in
// place of the machine's network monitor; the same flags answer for every
// target.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/net/SCNetworkReachability.h"
#include "tests/support/net/ReachabilityFlags.h"

struct SettableReachabilityFlags : ReachabilityFlagsSource {
  explicit SettableReachabilityFlags(SCNetworkReachabilityFlags initial) : flags(initial) {}
  std::atomic<SCNetworkReachabilityFlags> flags;
  SCNetworkReachabilityFlags flagsFor(const ReachabilityEndpoint&) override { return flags; }
};

class SettableReachabilityFlagsTest : public ::testing::Test {
 protected:
  explicit SettableReachabilityFlagsTest(SCNetworkReachabilityFlags initial = 0)
      : source(std::make_shared<SettableReachabilityFlags>(initial)) {}
  void SetUp() override { setReachabilityFlagsSource(source); }
  void TearDown() override { setReachabilityFlagsSource(nullptr); }
  // Sets the flags and has scheduled targets told.
  void report(SCNetworkReachabilityFlags flags) {
    source->flags = flags;
    SCNetworkReachabilityFlagsChanged();
  }
  std::shared_ptr<SettableReachabilityFlags> source;
};
