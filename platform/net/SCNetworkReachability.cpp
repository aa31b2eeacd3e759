/*
 * Tells callers when the reachability of a host or address changes. Scheduling a target ties it to
 * one run loop and enters it in a shared registry; signals of GLib's network monitor then lead to
 * SCNetworkReachabilityFlagsChanged, which queues an evaluation on the loop of each live target.
 * The flags come from ReachabilityFlagsSource, and the callback runs only if they differ from
 * those last reported.
 */
#include "platform/net/SCNetworkReachability.h"

#include <gio/gio.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/internal/ReachabilityFlagsSource.h"

class SCNetworkReachability : public std::enable_shared_from_this<SCNetworkReachability> {
 public:
  explicit SCNetworkReachability(ReachabilityEndpoint endpoint) : endpoint(std::move(endpoint)) {}
  const ReachabilityEndpoint endpoint;
  // Guards the members below; the endpoint is const and is read without it.
  std::mutex lock;
  SCNetworkReachabilityCallBack callback;
  std::shared_ptr<NSRunLoop> runLoop;
  NSRunLoopMode mode;
  // Empty after scheduling, so the first evaluation counts as a change and is reported.
  std::optional<SCNetworkReachabilityFlags> lastReported;
};

namespace {

struct Registry {
  std::mutex lock;
  // Weak, so being scheduled does not keep a target alive; its owner must hold it.
  std::vector<std::weak_ptr<SCNetworkReachability>> scheduled;
  bool watchingMonitor = false;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

void networkChanged(GNetworkMonitor*, gboolean, gpointer) { SCNetworkReachabilityFlagsChanged(); }
void meteredChanged(GObject*, GParamSpec*, gpointer) { SCNetworkReachabilityFlagsChanged(); }

void watchMonitorOnce() {
  auto& r = registry();
  std::lock_guard guard(r.lock);
  // The handlers stay connected for good, so a second connection would double every notification.
  if (r.watchingMonitor) return;
  r.watchingMonitor = true;
  GNetworkMonitor* monitor = g_network_monitor_get_default();
  g_signal_connect(monitor, "network-changed", G_CALLBACK(networkChanged), nullptr);
  g_signal_connect(monitor, "notify::network-metered", G_CALLBACK(meteredChanged), nullptr);
}

// Asks the source on the target's loop and reports a change there.
void evaluateOnItsLoop(const SCNetworkReachabilityRef& target) {
  std::shared_ptr<NSRunLoop> loop;
  NSRunLoopMode mode;
  {
    std::lock_guard guard(target->lock);
    loop = target->runLoop;
    mode = target->mode;
  }
  if (!loop) return;
  std::weak_ptr<SCNetworkReachability> weak = target;
  std::vector<NSRunLoopMode> modes{mode};
  loop->performInModes(
      [weak] {
        // The queued block holds no strong reference either, and does nothing once the target is
        // gone.
        auto strong = weak.lock();
        if (!strong) return;
        SCNetworkReachabilityFlags flags = ReachabilityFlagsSource::current()->flagsFor(strong->endpoint);
        SCNetworkReachabilityCallBack callback;
        {
          std::lock_guard guard(strong->lock);
          // The target may have been unscheduled while the block waited, so the loop is checked
          // again.
          if (!strong->runLoop || strong->lastReported == flags) return;
          // Recorded even with no callback set: one installed later hears of the next change, not
          // of these flags.
          strong->lastReported = flags;
          callback = strong->callback;
        }
        // Called with the lock released, so the callback may itself replace the callback or
        // unschedule the target without deadlock.
        if (callback) callback(*strong, flags);
      },
      modes);
}

}  // namespace

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithName(const std::string& host) {
  if (host.empty()) return nullptr;
  return std::make_shared<SCNetworkReachability>(ReachabilityEndpoint{host, std::nullopt});
}

SCNetworkReachabilityRef SCNetworkReachabilityCreateWithAddress(const IPv4SocketAddress& address) {
  if (address.family != kIPv4AddressFamily) return nullptr;
  return std::make_shared<SCNetworkReachability>(ReachabilityEndpoint{"", address.address});
}

bool SCNetworkReachabilitySetCallback(const SCNetworkReachabilityRef& target, SCNetworkReachabilityCallBack callback) {
  if (!target) return false;
  std::lock_guard guard(target->lock);
  target->callback = std::move(callback);
  return true;
}

bool SCNetworkReachabilityScheduleWithRunLoop(const SCNetworkReachabilityRef& target,
                                              const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (!target || !runLoop) return false;
  {
    std::lock_guard guard(target->lock);
    // One loop and mode at a time; a target must be unscheduled before it can be scheduled again.
    if (target->runLoop) return false;
    target->runLoop = runLoop;
    target->mode = mode;
    target->lastReported.reset();
  }
  {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    r.scheduled.push_back(target);
  }
  watchMonitorOnce();
  evaluateOnItsLoop(target);
  return true;
}

bool SCNetworkReachabilityUnscheduleFromRunLoop(const SCNetworkReachabilityRef& target,
                                                const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (!target) return false;
  {
    std::lock_guard guard(target->lock);
    if (target->runLoop != runLoop || target->mode != mode) return false;
    // Cleared before the registry is touched, which also silences evaluations already queued.
    target->runLoop.reset();
  }
  auto& r = registry();
  std::lock_guard guard(r.lock);
  std::erase_if(r.scheduled, [&](const auto& weak) {
    auto strong = weak.lock();
    // Entries whose target has died are swept out along the way.
    return !strong || strong == target;
  });
  return true;
}

// Asks the source on the calling thread and leaves lastReported alone, so polling never suppresses
// a callback.
bool SCNetworkReachabilityGetFlags(const SCNetworkReachabilityRef& target, SCNetworkReachabilityFlags* flags) {
  if (!target || !flags) return false;
  *flags = ReachabilityFlagsSource::current()->flagsFor(target->endpoint);
  return true;
}

void SCNetworkReachabilityFlagsChanged() {
  std::vector<SCNetworkReachabilityRef> targets;
  {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& weak : r.scheduled) {
      // Strong references are gathered under the registry's lock and used after its release, so no
      // target's lock is taken while it is held.
      if (auto strong = weak.lock()) targets.push_back(strong);
    }
  }
  for (const auto& target : targets) evaluateOnItsLoop(target);
}
