#include "http/RQBandwidthThrottle.h"

#include <numeric>

#include "http/Reachability.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

constexpr auto kWindow = std::chrono::seconds(1);
// Samples kept from earlier windows; the new one makes the average's sixth.
constexpr std::size_t kKeptSamples = 5;

double secondsBetween(RQBandwidthThrottle::TimePoint from, RQBandwidthThrottle::TimePoint to) {
  return std::chrono::duration<double>(to - from).count();
}

}  // namespace

RQBandwidthThrottle::RQBandwidthThrottle(std::function<TimePoint()> clock) : clock_(std::move(clock)) {}

RQBandwidthThrottle::~RQBandwidthThrottle() { unsubscribeFromNetworkReachabilityNotifications(); }

bool RQBandwidthThrottle::isThrottledLocked() const {
  // A maximum of 0 limits nothing, also while the mobile network is in use:
  // there is no rate to measure an overrun against.
  return maximum_ > 0 && (throttlingActive_ || !wwanOnly_);
}

bool RQBandwidthThrottle::isBandwidthThrottled() const {
  std::lock_guard<std::mutex> lock(lock_);
  return isThrottledLocked();
}

unsigned long RQBandwidthThrottle::maxBandwidthPerSecond() const {
  std::lock_guard<std::mutex> lock(lock_);
  return maximum_;
}

void RQBandwidthThrottle::setMaxBandwidthPerSecond(unsigned long bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  maximum_ = bytes;
  startLimitAfresh();
}

void RQBandwidthThrottle::startLimitAfresh() {
  // Bytes moved before a limit applied are no overrun of it: without a
  // fresh window, a burst before the limit came on would keep every stream
  // asleep for as long as that burst would take at the new rate.
  windowEnd_.reset();
  wakeUpTime_.reset();
}

unsigned long RQBandwidthThrottle::averageBandwidthUsedPerSecond() const {
  std::lock_guard<std::mutex> lock(lock_);
  return average_;
}

void RQBandwidthThrottle::incrementBandwidthUsedInLastSecond(unsigned long bytes) {
  std::lock_guard<std::mutex> lock(lock_);
  usedThisSecond_ += bytes;
}

void RQBandwidthThrottle::measureBandwidthUsage() {
  TimePoint now = clock_();
  std::lock_guard<std::mutex> lock(lock_);
  if (!windowEnd_ || now >= *windowEnd_) recordBandwidthUsage(now);
  if (!isThrottledLocked()) return;
  long long remaining = static_cast<long long>(maximum_) - static_cast<long long>(usedThisSecond_);
  if (remaining < 0) {
    // An overrun sleeps past the window's end in proportion to its size.
    double overrun = static_cast<double>(-remaining) / static_cast<double>(maximum_);
    wakeUpTime_ = *windowEnd_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(overrun));
  }
}

void RQBandwidthThrottle::recordBandwidthUsage(TimePoint now) {
  if (usedThisSecond_ == 0) {
    samples_.clear();
  } else {
    // One old sample goes for each started second the window's end lies in
    // the past, and the oldest beyond the kept number.
    double untilWindowEnd = windowEnd_ ? secondsBetween(now, *windowEnd_) : 0;
    while ((untilWindowEnd < 0 || samples_.size() > kKeptSamples) && !samples_.empty()) {
      samples_.pop_front();
      untilWindowEnd += 1;
    }
  }
  samples_.push_back(usedThisSecond_);
  windowEnd_ = now + kWindow;
  usedThisSecond_ = 0;
  average_ = std::accumulate(samples_.begin(), samples_.end(), 0UL) / samples_.size();
}

unsigned long RQBandwidthThrottle::maxUploadReadLength() {
  TimePoint now = clock_();
  std::lock_guard<std::mutex> lock(lock_);
  unsigned long allowance = maximum_ / 4;
  if (maximum_ > 0 && usedThisSecond_ + allowance > maximum_) {
    allowance = maximum_ > usedThisSecond_ ? maximum_ - usedThisSecond_ : 0;
  }
  if (allowance == 0 || !windowEnd_ || now >= *windowEnd_) wakeUpTime_ = windowEnd_;
  return allowance;
}

std::size_t RQBandwidthThrottle::downloadReadLength(std::size_t wanted) const {
  std::lock_guard<std::mutex> lock(lock_);
  if (!isThrottledLocked()) return wanted;
  long long left = static_cast<long long>(maximum_) - static_cast<long long>(usedThisSecond_);
  long long quarter = left < 0 ? 1 : std::max(1LL, left / 4);
  return std::min(wanted, static_cast<std::size_t>(quarter));
}

std::optional<bool> RQBandwidthThrottle::shouldStreamBeScheduled() {
  measureBandwidthUsage();
  TimePoint now = clock_();
  std::lock_guard<std::mutex> lock(lock_);
  if (!isThrottledLocked()) return true;
  if (!wakeUpTime_) return std::nullopt;
  return now >= *wakeUpTime_;
}

std::optional<RQBandwidthThrottle::TimePoint> RQBandwidthThrottle::pendingWakeUpTime() const {
  TimePoint now = clock_();
  std::lock_guard<std::mutex> lock(lock_);
  if (wakeUpTime_ && *wakeUpTime_ > now) return wakeUpTime_;
  return std::nullopt;
}

// --- the mobile network ---

void RQBandwidthThrottle::setShouldThrottleBandwidthForWWAN(bool on) {
  if (on) {
    throttleBandwidthForWWANUsingLimit(kDefaultWWANLimit);
    return;
  }
  std::lock_guard<std::mutex> lock(lock_);
  unsubscribeFromNetworkReachabilityNotifications();
  maximum_ = 0;
  throttlingActive_ = false;
  wwanOnly_ = false;
}

void RQBandwidthThrottle::throttleBandwidthForWWANUsingLimit(unsigned long limit) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    wwanOnly_ = true;
    maximum_ = limit;
    startLimitAfresh();
    registerForNetworkReachabilityNotifications();
  }
  // The flag follows the network in use from now on, not from its next change.
  reachabilityChanged(nullptr);
}

void RQBandwidthThrottle::registerForNetworkReachabilityNotifications() {
  if (internetReachability_) return;
  internetReachability_ = Reachability::reachabilityForInternetConnection();
  if (!internetReachability_) return;
  internetReachability_->startNotifier();
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const NSNotificationPtr& notification) { reachabilityChanged(notification); },
      kNetworkReachabilityChangedNotification);
}

void RQBandwidthThrottle::unsubscribeFromNetworkReachabilityNotifications() {
  NSNotificationCenter::defaultCenter()->removeObserver(this, kNetworkReachabilityChangedNotification);
  internetReachability_.reset();
}

bool RQBandwidthThrottle::isNetworkReachableViaWWAN() const {
  auto internet = Reachability::reachabilityForInternetConnection();
  return internet && internet->currentReachabilityStatus() == ReachabilityStatusViaWWAN;
}

void RQBandwidthThrottle::reachabilityChanged(const NSNotificationPtr&) {
  bool viaWWAN = isNetworkReachableViaWWAN();
  std::lock_guard<std::mutex> lock(lock_);
  if (viaWWAN && !throttlingActive_) startLimitAfresh();
  throttlingActive_ = viaWWAN;
}
