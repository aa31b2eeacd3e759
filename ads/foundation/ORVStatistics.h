#pragma once
// Named counters, flags and stopwatches over a statistics store and a timing
// manager; the slot's subclass records how each mediation adapter ran.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVStatisticsCore.h"
#include "ads/foundation/ORVTimingManager.h"

class ORVStatistics : public NSObject {
 public:
  NS_DECLARE_CLASS(ORVStatistics)

  std::shared_ptr<ORVTiming> timingNamed(const std::string& name) const;
  // Replaces any stopwatch of that name with a new, started one.
  void startTimingNamed(const std::string& name, bool explicitEnd);
  void endTimingNamed(const std::string& name);
  void removeTimingNamed(const std::string& name);

  void incrementParameterCount(const std::string& name);
  void resetParameterCount(const std::string& name);
  unsigned long long valueForParameter(const std::string& name) const;
  void setFlagWithParameterName(const std::string& name);
  void resetFlagWithParameterName(const std::string& name);

  const std::shared_ptr<ORVStatisticsCore>& statistics() const { return statistics_; }
  const std::shared_ptr<ORVTimingManager>& timingMgr() const { return timingMgr_; }

 protected:
  std::shared_ptr<ORVStatisticsCore> statistics_;
  std::shared_ptr<ORVTimingManager> timingMgr_;
};

class ORVSlotStatistics : public ORVStatistics {
 public:
  ORVSlotStatistics();
  NS_DECLARE_CLASS(ORVSlotStatistics)

  // The very same string again does nothing; another loads both persisted
  // records of that ad unit.
  void setIdentifier(const std::shared_ptr<NSString>& identifier);
  const std::shared_ptr<NSString>& identifier() const { return identifier_; }

  void startTimingAdapter();
  void endTimingAdapterWithExitCode(long long exitCode);
  void resetTimingAdapters();
  // The recorded runs joined by ","; nothing when none is recorded.
  std::optional<std::string> adapterExitCodesParameter() const;
  std::optional<std::string> adapterDurationsParameter() const;

 private:
  std::shared_ptr<NSString> identifier_;
  std::optional<std::string> joinedList(const std::string& key) const;
};
