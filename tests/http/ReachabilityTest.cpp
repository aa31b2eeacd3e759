#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "http/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/RunLoopSource.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/net/SettableReachabilityFlags.h"
#include "tests/support/net/StandInNetworkMonitor.h"

namespace {

constexpr SCNetworkReachabilityFlags kTransient = kSCNetworkReachabilityFlagsTransientConnection;
constexpr SCNetworkReachabilityFlags kReachable = kSCNetworkReachabilityFlagsReachable;
constexpr SCNetworkReachabilityFlags kRequired = kSCNetworkReachabilityFlagsConnectionRequired;
constexpr SCNetworkReachabilityFlags kOnTraffic = kSCNetworkReachabilityFlagsConnectionOnTraffic;
constexpr SCNetworkReachabilityFlags kIntervention = kSCNetworkReachabilityFlagsInterventionRequired;
constexpr SCNetworkReachabilityFlags kOnDemand = kSCNetworkReachabilityFlagsConnectionOnDemand;
constexpr SCNetworkReachabilityFlags kLocalAddress = kSCNetworkReachabilityFlagsIsLocalAddress;
constexpr SCNetworkReachabilityFlags kDirect = kSCNetworkReachabilityFlagsIsDirect;
constexpr SCNetworkReachabilityFlags kWWAN = kSCNetworkReachabilityFlagsIsWWAN;

// Every test reads its flags from a source it sets, in place of the
// machine's network monitor.
using ReachabilityTest = SettableReachabilityFlagsTest;

// Counts the change notifications, from any sender, and who sent them.
class ChangeListener {
 public:
  ChangeListener() {
    // The block holds a bare pointer to this listener and may run on whichever thread posts, while
    // the test's main thread polls count(). That is why it appends under lock_.
    token_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kNetworkReachabilityChangedNotification, nullptr, [this](const NSNotificationPtr& notification) {
          std::lock_guard guard(lock_);
          heard_.push_back(
              {notification->object().get(), notification->userInfo() != nullptr, std::this_thread::get_id()});
        });
  }
  // Without the removal, a later post would run the block on a destroyed listener.
  ~ChangeListener() { NSNotificationCenter::defaultCenter()->removeObserver(token_); }

  struct Heard {
    // Kept for comparing identity and not dereferenced, so it may outlast the object that posted.
    const NSObject* sender;
    bool hadUserInfo;
    std::thread::id thread;
  };
  // Hands out a copy made under the lock, so callers can loop over it while more posts arrive.
  std::vector<Heard> heard() const {
    std::lock_guard guard(lock_);
    return heard_;
  }
  // Takes no lock itself: heard() already locks, and std::mutex must not be locked twice by one
  // thread.
  std::size_t count() const { return heard().size(); }

 private:
  id token_;
  mutable std::mutex lock_;
  std::vector<Heard> heard_;
};

// The rows pin down how flags combine. Transient or required alone leaves a reachable target on
// WiFi, but both together make it not reachable, as does intervention. For the link-local target
// the direct flag decides: reachable with direct is WiFi even when WWAN is set, and reachable
// without it is not reachable.
TEST_F(ReachabilityTest, StatusFollowsTheFlagsByRuleOrder) {
  enum Target { Internet, LinkLocal };
  struct Case {
    SCNetworkReachabilityFlags flags;
    Target target;
    ReachabilityStatus status;
  } cases[] = {
      {0, Internet, ReachabilityStatusNotReachable},
      {kReachable, Internet, ReachabilityStatusViaWiFi},
      {kReachable | kWWAN, Internet, ReachabilityStatusViaWWAN},
      {kReachable | kTransient | kRequired, Internet, ReachabilityStatusNotReachable},
      {kReachable | kTransient, Internet, ReachabilityStatusViaWiFi},
      {kReachable | kRequired, Internet, ReachabilityStatusViaWiFi},
      {kReachable | kRequired | kOnTraffic, Internet, ReachabilityStatusViaWiFi},
      {kReachable | kIntervention, Internet, ReachabilityStatusNotReachable},
      {kReachable | kLocalAddress | kDirect, Internet, ReachabilityStatusViaWiFi},
      {kWWAN, Internet, ReachabilityStatusNotReachable},
      {kReachable | kDirect, LinkLocal, ReachabilityStatusViaWiFi},
      {kReachable, LinkLocal, ReachabilityStatusNotReachable},
      {kReachable | kWWAN, LinkLocal, ReachabilityStatusNotReachable},
      {kReachable | kDirect | kWWAN, LinkLocal, ReachabilityStatusViaWiFi},
      {kDirect, LinkLocal, ReachabilityStatusNotReachable},
  };
  auto internet = Reachability::reachabilityForInternetConnection();
  auto linkLocal = Reachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(internet && linkLocal);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags
                                    << (c.target == LinkLocal ? " link-local" : ""));
    // The flags change after both objects were made, so the expectations below hold only if the
    // queries read the source at the time of the call.
    source->flags = c.flags;
    const auto& reachability = c.target == Internet ? internet : linkLocal;
    EXPECT_EQ(reachability->reachabilityFlags(), c.flags);
    EXPECT_EQ(reachability->networkStatusForFlags(c.flags), c.status);
    EXPECT_EQ(reachability->currentReachabilityStatus(), c.status);
    // The three yes-or-no queries have to agree with the status: WWAN and WiFi exclude each other,
    // and either one counts as reachable.
    EXPECT_EQ(reachability->isReachable(), c.status != ReachabilityStatusNotReachable);
    EXPECT_EQ(reachability->isReachableViaWWAN(), c.status == ReachabilityStatusViaWWAN);
    EXPECT_EQ(reachability->isReachableViaWiFi(), c.status == ReachabilityStatusViaWiFi);
  }
}

// On-demand and intervention count only beside the required flag. Reachable with on-demand and
// intervention but without required answers false three times, while required with on-traffic
// makes both required and on-demand true. On-traffic and on-demand lead to the same on-demand
// answer.
TEST_F(ReachabilityTest, ConnectionQueriesNeedAConnectionRequired) {
  struct Case {
    SCNetworkReachabilityFlags flags;
    bool required, onDemand, intervention;
  } cases[] = {
      {kReachable, false, false, false},
      {kReachable | kRequired, true, false, false},
      {kReachable | kOnTraffic, false, false, false},
      {kReachable | kOnDemand | kIntervention, false, false, false},
      {kReachable | kRequired | kOnTraffic, true, true, false},
      {kReachable | kRequired | kOnDemand, true, true, false},
      {kReachable | kRequired | kIntervention, true, false, true},
  };
  auto reachability = Reachability::reachabilityWithHostName("content.example.test");
  ASSERT_TRUE(reachability);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    source->flags = c.flags;
    EXPECT_EQ(reachability->isConnectionRequired(), c.required);
    EXPECT_EQ(reachability->connectionRequired(), c.required);
    EXPECT_EQ(reachability->isConnectionOnDemand(), c.onDemand);
    EXPECT_EQ(reachability->isInterventionRequired(), c.intervention);
  }
}

// The bytes within an address differ where order matters, so a reversed order would show: 192,
// 168, 1, 20 must not come out as 20.1.168.192. Values above 127 check that bytes are printed as
// unsigned numbers.
TEST(ReachabilityKeys, AddressKeyIsDottedMostSignificantByteFirst) {
  struct Case {
    std::array<std::uint8_t, 4> bytes;
    const char* key;
  } cases[] = {
      {{192, 168, 1, 20}, "192.168.1.20"},
      {{0, 0, 0, 0}, "0.0.0.0"},
      {{255, 128, 127, 1}, "255.128.127.1"},
  };
  for (const auto& c : cases) {
    std::uint32_t address = ipv4AddressFromBytes(c.bytes);
    EXPECT_EQ(Reachability::makeAddressKey(address), c.key);
    IPv4SocketAddress record;
    record.address = address;
    // The key of an object made from the record must match the one makeAddressKey() builds from
    // the bare number.
    auto reachability = Reachability::reachabilityWithAddress(record);
    ASSERT_TRUE(reachability);
    EXPECT_EQ(reachability->key(), c.key);
  }
}

TEST(ReachabilityKeys, EqualityIsByKey) {
  auto first = Reachability::reachabilityWithHostName("content.example.test");
  auto second = Reachability::reachabilityWithHostName("content.example.test");
  auto other = Reachability::reachabilityWithHostName("images.example.test");
  ASSERT_TRUE(first && second && other);
  EXPECT_TRUE(first->isEqual(second.get()));
  EXPECT_EQ(first->hash(), second->hash());
  EXPECT_FALSE(first->isEqual(other.get()));

  auto internet = Reachability::reachabilityForInternetConnection();
  auto zeroAddress = Reachability::reachabilityWithAddress(IPv4SocketAddress{});
  ASSERT_TRUE(internet && zeroAddress);
  EXPECT_EQ(internet->key(), "InternetConnection");
  EXPECT_EQ(zeroAddress->key(), "0.0.0.0");
  EXPECT_FALSE(internet->isEqual(zeroAddress.get()));
  EXPECT_TRUE(internet->isEqual(Reachability::reachabilityForInternetConnection().get()));
  EXPECT_EQ(Reachability::reachabilityForLocalWiFi()->key(), "LocalWiFiConnection");
}

TEST(ReachabilityKeys, RefusedNameOrAddressGivesNoObject) {
  EXPECT_FALSE(Reachability::reachabilityWithHostName(""));
  IPv4SocketAddress notIPv4;
  // Changing the family from the record's default, which the tests above show is accepted, is
  // enough to get a null pointer.
  notIPv4.family = 10;
  EXPECT_FALSE(Reachability::reachabilityWithAddress(notIPv4));
}

TEST_F(ReachabilityTest, NotifierPostsTheObjectOnEachChange) {
  // Set before the listener and the notifier exist, so that the first post counted is the
  // notifier's own first answer.
  report(kReachable);
  ChangeListener listener;
  auto reachability = Reachability::reachabilityForInternetConnection();
  ASSERT_TRUE(reachability->startNotifier());
  // A second start while the notifier is running returns false.
  EXPECT_FALSE(reachability->startNotifier());
  // The first answer comes once the target is scheduled.
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 1; }));

  report(kReachable | kWWAN);
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 2; }));
  EXPECT_TRUE(reachability->isReachableViaWWAN());
  for (const auto& heard : listener.heard()) {
    EXPECT_EQ(heard.sender, reachability.get());
    EXPECT_FALSE(heard.hadUserInfo);
  }
}

// Runs the notifier on a worker with its own run loop, while the flags are changed and the posts
// awaited from the main thread. Both posts must carry the worker's thread id.
TEST_F(ReachabilityTest, NotifierPostsOnTheThreadThatStartedIt) {
  report(kReachable);
  ChangeListener listener;
  std::shared_ptr<Reachability> reachability;
  std::atomic<bool> started{false}, stop{false}, stopped{false};
  std::thread::id workerThread;
  auto worker = NSThread::detachNewThread([&] {
    // Written before the notifier starts. The main thread reads it after hearing posts through the
    // listener's lock, which orders the two accesses.
    workerThread = std::this_thread::get_id();
    auto loop = NSRunLoop::currentRunLoop();
    // A run loop mode without sources returns at once, so this source lets the loop below sleep
    // instead of spinning.
    loop->addSource(RunLoopSource::keepAliveSource(), NSDefaultRunLoopMode);
    reachability = Reachability::reachabilityWithHostName("content.example.test");
    started = reachability->startNotifier();
    while (!stop) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
    // Stopping and releasing happen here so that the object ends on the thread whose loop it was
    // started on.
    reachability->stopNotifier();
    reachability.reset();
    stopped = true;
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 1; }));
  EXPECT_TRUE(started);
  report(0);
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 2; }));
  for (const auto& heard : listener.heard()) EXPECT_EQ(heard.thread, workerThread);

  // Storing stop from the main thread would not wake a loop that sleeps until the distant future.
  // A block performed on the worker's loop wakes it and sets the flag there.
  worker->runLoop()->performBlock([&] { stop = true; });
  // The worker's lambda refers to locals of this test, so the test must not return before the
  // worker is done with them.
  ASSERT_TRUE(runMainLoopUntil([&] { return stopped.load(); }));
}

// Both objects post their first answer, which makes two. One is then stopped but kept, the other
// released while still running, and the next change must leave the count at two.
TEST_F(ReachabilityTest, StoppedOrReleasedObjectsPostNothing) {
  report(kReachable);
  ChangeListener listener;
  auto stoppedOne = Reachability::reachabilityWithHostName("content.example.test");
  auto releasedOne = Reachability::reachabilityWithHostName("images.example.test");
  ASSERT_TRUE(stoppedOne->startNotifier());
  ASSERT_TRUE(releasedOne->startNotifier());
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 2; }));

  stoppedOne->stopNotifier();
  releasedOne.reset();
  report(kReachable | kWWAN);
  // The absence of a post cannot be waited for, so the loop gets a short fixed time in which a
  // stray one would arrive.
  runMainLoopFor(0.05);
  EXPECT_EQ(listener.count(), 2u);
}

// A change already on its way when the object goes must not reach it.
TEST_F(ReachabilityTest, ReleaseWithAChangeOnItsWayPostsNothing) {
  report(kReachable);
  ChangeListener listener;
  auto reachability = Reachability::reachabilityForInternetConnection();
  ASSERT_TRUE(reachability->startNotifier());
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 1; }));

  report(0);
  // The main loop does not run between the report and this release, so the change is still
  // undelivered when the last reference goes.
  reachability.reset();
  runMainLoopFor(0.05);
  EXPECT_EQ(listener.count(), 1u);
}

// What the mobile-network bandwidth limit asks, answered by the machine's
// network monitor as GIO gives it, here one whose metering the test sets.
TEST(ReachabilityOverTheNetworkMonitor, MeteredInternetIsReachedViaWWAN) {
  // The expectations below depend on metering and availability that the test controls, so it stops
  // here if another monitor is in use.
  ASSERT_TRUE(installStandInNetworkMonitor()) << "the program's network monitor is not the stand-in";
  ChangeListener listener;
  auto internet = Reachability::reachabilityForInternetConnection();
  // Its notifier is not started, yet its queries must still follow the monitor.
  auto linkLocal = Reachability::reachabilityForLocalWiFi();
  ASSERT_TRUE(internet->startNotifier());
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 1; }));
  EXPECT_TRUE(internet->isReachableViaWiFi());
  EXPECT_TRUE(linkLocal->isReachableViaWiFi());

  // Metering turns the internet connection into WWAN but leaves the link-local one on WiFi.
  // Waiting for the next post before asking makes sure the change has been delivered.
  setStandInNetworkMetered(true);
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 2; }));
  EXPECT_TRUE(internet->isReachableViaWWAN());
  EXPECT_TRUE(linkLocal->isReachableViaWiFi());

  setStandInNetworkAvailable(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return listener.count() == 3; }));
  EXPECT_FALSE(internet->isReachable());
  EXPECT_FALSE(linkLocal->isReachable());
}

}  // namespace
