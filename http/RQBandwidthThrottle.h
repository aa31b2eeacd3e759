#pragma once
// The bandwidth budget all requests of the process share: bytes moved in
// one-second windows, a per-second maximum, the time until which throttled
// streams stay off their run loops, and the read sizes that keep uploads and
// downloads within the budget. In WWAN-only mode the maximum applies only
// while the internet is reached through the mobile network.
//
// Everything is guarded by one plain lock; no operation that holds it calls
// another that takes it. The clock is a constructor argument so that the
// window arithmetic runs on whatever time the owner supplies.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSObject.h"

class Reachability;

class RQBandwidthThrottle : public NSObject {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // A maximum of this many bytes per second applies to the mobile network
  // when WWAN-only throttling is switched on without a limit of its own.
  static constexpr unsigned long kDefaultWWANLimit = 14800;

  explicit RQBandwidthThrottle(std::function<TimePoint()> clock = Clock::now);
  ~RQBandwidthThrottle() override;

  // On while the mobile network is in use in WWAN-only mode, or always
  // with a maximum outside that mode. A maximum of 0 is no limit in either.
  bool isBandwidthThrottled() const;
  unsigned long maxBandwidthPerSecond() const;
  void setMaxBandwidthPerSecond(unsigned long bytes);
  unsigned long averageBandwidthUsedPerSecond() const;
  void incrementBandwidthUsedInLastSecond(unsigned long bytes);

  // Closes the window when it has ended and, when throttled, sets the
  // wake-up time past the window's end in proportion to any overrun.
  void measureBandwidthUsage();
  // Body bytes an upload may read now (0: none, the stream reads one).
  unsigned long maxUploadReadLength();
  // At most `wanted` response bytes, cut to a quarter of what the window
  // has left while throttled, never under 1.
  std::size_t downloadReadLength(std::size_t wanted) const;
  // Measures, then says whether a stream should be on its run loop: off
  // until the wake-up time while throttled, on otherwise; nothing when no
  // wake-up time was set while throttled.
  std::optional<bool> shouldStreamBeScheduled();
  // The wake-up time when it lies in the future.
  std::optional<TimePoint> pendingWakeUpTime() const;

  void setShouldThrottleBandwidthForWWAN(bool on);
  void throttleBandwidthForWWANUsingLimit(unsigned long limit);
  bool isNetworkReachableViaWWAN() const;
  void reachabilityChanged(const NSNotificationPtr& notification);

 private:
  bool isThrottledLocked() const;
  void startLimitAfresh();
  void recordBandwidthUsage(TimePoint now);
  void registerForNetworkReachabilityNotifications();
  void unsubscribeFromNetworkReachabilityNotifications();

  std::function<TimePoint()> clock_;
  mutable std::mutex lock_;
  bool throttlingActive_ = false;
  bool wwanOnly_ = false;
  unsigned long maximum_ = 0;
  unsigned long usedThisSecond_ = 0;
  std::optional<TimePoint> windowEnd_;
  std::optional<TimePoint> wakeUpTime_;
  std::deque<unsigned long> samples_;
  unsigned long average_ = 0;
  // The notifier behind the WWAN-only mode. A released reachability object
  // posts nothing, so it is kept for as long as the mode is on.
  std::shared_ptr<Reachability> internetReachability_;
};
