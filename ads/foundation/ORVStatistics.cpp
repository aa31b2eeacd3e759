/*
 * Turns named events into entries of two shared helpers: counts, flags and lists go to the
 * statistics store, stopwatches to the timing manager. The slot subclass creates both helpers and
 * uses the base methods to time an adapter. Each finished run is appended to stored lists, which
 * are later read back as comma-separated text.
 */
#include "ads/foundation/ORVStatistics.h"

#include "platform/foundation/NSFormat.h"

namespace {
const char kAdapterTiming[] = "adapter";
const char kAdapterDurations[] = "adapter_duration";
const char kAdapterExitCodes[] = "adapter_exit";
}  // namespace

std::shared_ptr<ORVTiming> ORVStatistics::timingNamed(const std::string& name) const {
  return timingMgr_->timingForCategory(name);
}

void ORVStatistics::startTimingNamed(const std::string& name, bool explicitEnd) {
  timingMgr_->removeTimingForCategory(name);
  auto timing = timingMgr_->addTimingWithCategory(name);
  // Set before the start, so the stopwatch never runs under the wrong rule.
  timing->setExplicitEnd(explicitEnd);
  timing->start();
}

void ORVStatistics::endTimingNamed(const std::string& name) {
  if (auto timing = timingNamed(name)) timing->end();
}

void ORVStatistics::removeTimingNamed(const std::string& name) { timingMgr_->removeTimingForCategory(name); }

void ORVStatistics::incrementParameterCount(const std::string& name) { statistics_->addValueToNumberForKey(1, name); }

void ORVStatistics::resetParameterCount(const std::string& name) {
  statistics_->setNumber(NSNumber::numberWithInt(0), name);
}

unsigned long long ORVStatistics::valueForParameter(const std::string& name) const {
  auto number = as<NSNumber>(statistics_->numberForKey(name));
  // A missing key, or a value that is no number, reads as 0.
  return number ? number->unsignedLongLongValue() : 0;
}

void ORVStatistics::setFlagWithParameterName(const std::string& name) {
  statistics_->setNumber(NSNumber::numberWithInt(1), name);
}

// Removes the key, where resetParameterCount stores a 0; valueForParameter gives 0 for both.
void ORVStatistics::resetFlagWithParameterName(const std::string& name) { statistics_->removeObjectForKey(name); }

// The base class leaves both pointers null and uses them unchecked, so a subclass has to fill them
// on construction.
ORVSlotStatistics::ORVSlotStatistics() {
  statistics_ = std::make_shared<ORVStatisticsCore>();
  timingMgr_ = std::make_shared<ORVTimingManager>();
}

void ORVSlotStatistics::setIdentifier(const std::shared_ptr<NSString>& identifier) {
  if (identifier == identifier_) return;
  identifier_ = identifier ? identifier->copy() : nullptr;
  statistics_->setIdentifier(identifier_);
  // A null identifier leaves the timing manager with the one it had.
  if (identifier_) timingMgr_->setIdentifier(identifier_->str());
}

// With an explicit end, a run still going reads as 0 milliseconds rather than the time so far.
void ORVSlotStatistics::startTimingAdapter() { startTimingNamed(kAdapterTiming, true); }

void ORVSlotStatistics::endTimingAdapterWithExitCode(long long exitCode) {
  endTimingNamed(kAdapterTiming);
  // The duration needs a stopwatch, while the exit code below is recorded even without one.
  if (auto timing = timingNamed(kAdapterTiming)) {
    statistics_->appendValueToArrayForKey(NSStr(timing->elapsedMillisecondsString()), kAdapterDurations);
  }
  statistics_->appendValueToArrayForKey(NSStr(stringWithFormat("%ld", exitCode)), kAdapterExitCodes);
}

void ORVSlotStatistics::resetTimingAdapters() {
  statistics_->removeObjectForKey(kAdapterExitCodes);
  statistics_->removeObjectForKey(kAdapterDurations);
}

std::optional<std::string> ORVSlotStatistics::joinedList(const std::string& key) const {
  auto list = as<NSArray>(statistics_->arrayForKey(key));
  if (!list) return std::nullopt;
  // Exit codes 1 and then 0 come out as "1,0".
  return list->componentsJoinedByString(",");
}

std::optional<std::string> ORVSlotStatistics::adapterExitCodesParameter() const {
  return joinedList(kAdapterExitCodes);
}

std::optional<std::string> ORVSlotStatistics::adapterDurationsParameter() const {
  return joinedList(kAdapterDurations);
}
