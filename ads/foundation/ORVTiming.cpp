/*
 * Measures elapsed time with the system's tick counter, converted to seconds. A stopwatch's state
 * lies in its two timestamps: start sets the first and zeroes the second, and end fills the
 * second, so an end below the start means it is still running. Timestamps and user data have
 * separate locks. A dictionary form serves for copying, describing and rebuilding a stopwatch.
 */
#include "ads/foundation/ORVTiming.h"

#include "platform/foundation/AbsoluteTime.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"

namespace {

double secondsPerTick() {
  static const double factor = [] {
    AbsoluteTimebaseInfo info = absoluteTimebaseInfo();
    // Ticks times numer/denom are nanoseconds. With a timebase of 125/3, 24,000,000 ticks make 1e9
    // nanoseconds, or one second.
    return static_cast<double>(info.numer) / static_cast<double>(info.denom) / 1e9;
  }();
  return factor;
}

}  // namespace

double ORVTiming::counter() { return static_cast<double>(absoluteTime()) * secondsPerTick(); }

ORVTiming::ORVTiming(const std::optional<std::string>& category)
    : category_(category ? *category : stringWithFormat("%@ (%p)", std::string("ORVTiming"), static_cast<const void*>(this))) {}

ORVTiming::ORVTiming(const NSDictionary& dictionaryRepresentation)
    : ORVTiming([&]() -> std::optional<std::string> {
        if (auto category = dictionaryRepresentation.objectForKey("category")) return category->description();
        return std::nullopt;
      }()) {
  // A time that is missing or no number leaves the member at its initial value.
  if (auto start = as<NSNumber>(dictionaryRepresentation.objectForKey("start"))) startTimestamp_ = start->doubleValue();
  if (auto end = as<NSNumber>(dictionaryRepresentation.objectForKey("end"))) endTimestamp_ = end->doubleValue();
  if (auto userData = as<NSDictionary>(dictionaryRepresentation.objectForKey("userData"))) {
    userData_ = userData->mutableCopy();
  }
}

std::shared_ptr<ORVTiming> ORVTiming::copy() const {
  // Goes through the dictionary form, so the copy of an unnamed stopwatch keeps the name made from
  // the original's address.
  return std::make_shared<ORVTiming>(*dictionaryRepresentation());
}

std::string ORVTiming::description() const {
  return stringWithFormat("%@ (%p): %@", className(), static_cast<const void*>(this), dictionaryRepresentation());
}

std::shared_ptr<NSDictionary> ORVTiming::dictionaryRepresentation() const {
  auto result = NSMutableDictionary::dictionary();
  result->setObjectForKey(NSStr(category_), "category");
  {
    // Both times are read under one lock, so they belong to the same run. It is released before
    // the user data lock is taken; the two are never held together.
    std::lock_guard guard(timeIntervalLock_);
    result->setObjectForKey(NSNumber::numberWithDouble(startTimestamp_), "start");
    result->setObjectForKey(NSNumber::numberWithDouble(endTimestamp_), "end");
  }
  std::lock_guard guard(userDataLock_);
  if (userData_->count() > 0) result->setObjectForKey(userData_->copy(), "userData");
  return result->copy();
}

void ORVTiming::start() {
  std::lock_guard guard(timeIntervalLock_);
  startTimestamp_ = counter();
  endTimestamp_ = 0;
}

void ORVTiming::end() {
  std::lock_guard guard(timeIntervalLock_);
  // Does nothing on a stopwatch that was not started; a repeated call moves the end later.
  if (startTimestamp_ > 0) endTimestamp_ = counter();
}

void ORVTiming::reset() {
  std::lock_guard guard(timeIntervalLock_);
  startTimestamp_ = endTimestamp_ = 0;
}

unsigned long long ORVTiming::elapsedMilliseconds() const {
  std::lock_guard guard(timeIntervalLock_);
  double end = endTimestamp_;
  // Still running: an explicit-end stopwatch reports 0, any other the time up to now. After reset
  // both times are 0, so this branch is skipped and the result is 0.
  if (end < startTimestamp_) {
    if (explicitEnd_) return 0;
    end = counter();
  }
  double milliseconds = (end - startTimestamp_) * 1000.0;
  // Fractions are cut off: 12.0 to 12.3456 seconds gives 345. The test also covers a start set
  // ahead of the clock, as a negative double must not be converted to an unsigned type.
  return milliseconds > 0 ? static_cast<unsigned long long>(milliseconds) : 0;
}

std::string ORVTiming::elapsedMillisecondsString() const { return stringWithFormat("%lu", elapsedMilliseconds()); }

bool ORVTiming::isActive() const {
  std::lock_guard guard(timeIntervalLock_);
  return startTimestamp_ > 0 && endTimestamp_ == 0;
}

void ORVTiming::setValue(const id& value, const std::string& key) {
  if (!value) return;
  std::lock_guard guard(userDataLock_);
  userData_->setObjectForKey(value, key);
}

id ORVTiming::valueForKey(const std::string& key) const {
  std::lock_guard guard(userDataLock_);
  return userData_->objectForKey(key);
}

void ORVTiming::removeValueForKey(const std::string& key) {
  std::lock_guard guard(userDataLock_);
  userData_->removeObjectForKey(key);
}

std::shared_ptr<NSDictionary> ORVTiming::keysAndValues() const {
  std::lock_guard guard(userDataLock_);
  return userData_->copy();
}

double ORVTiming::startTimestamp() const {
  std::lock_guard guard(timeIntervalLock_);
  return startTimestamp_;
}

void ORVTiming::setStartTimestamp(double seconds) {
  std::lock_guard guard(timeIntervalLock_);
  // Unlike start, this leaves the end time as it was.
  startTimestamp_ = seconds;
}

double ORVTiming::endTimestamp() const {
  std::lock_guard guard(timeIntervalLock_);
  return endTimestamp_;
}

void ORVTiming::setEndTimestamp(double seconds) {
  std::lock_guard guard(timeIntervalLock_);
  endTimestamp_ = seconds;
}

unsigned long long ORVAbsoluteTime::absoluteTimeInMilliseconds() {
  // Taken on the first call, so the count begins near 0 there.
  static const std::uint64_t base = absoluteTime();
  static const double ticksPerMillisecond = [] {
    AbsoluteTimebaseInfo info = absoluteTimebaseInfo();
    // The inverse of the conversion above: a timebase of 125/3 gives 24,000 ticks per millisecond,
    // so 48,000 ticks make 2.
    return 1e6 * static_cast<double>(info.denom) / static_cast<double>(info.numer);
  }();
  // Subtracting as integers first keeps the small difference exact, which two large doubles might
  // not.
  return static_cast<unsigned long long>(static_cast<double>(absoluteTime() - base) / ticksPerMillisecond);
}
