#pragma once
// A named stopwatch on the monotonic host clock with a table of user data.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSDictionary.h"

class ORVTiming : public NSObject {
 public:
  // No category gives "<class name> (<address>)".
  explicit ORVTiming(const std::optional<std::string>& category = std::nullopt);
  // "category", "start", "end" and, when present, "userData".
  explicit ORVTiming(const NSDictionary& dictionaryRepresentation);

  NS_DECLARE_CLASS(ORVTiming)
  std::string description() const override;

  // The host clock now, in seconds.
  static double counter();

  std::shared_ptr<ORVTiming> copy() const;
  std::shared_ptr<NSDictionary> dictionaryRepresentation() const;

  void start();
  // Only a started stopwatch can end.
  void end();
  void reset();
  // Ended: the time between; running: the time so far, or 0 with explicit end.
  unsigned long long elapsedMilliseconds() const;
  std::string elapsedMillisecondsString() const;
  bool isActive() const;

  // Nothing is stored for a missing key or value.
  void setValue(const id& value, const std::string& key);
  id valueForKey(const std::string& key) const override;
  void removeValueForKey(const std::string& key);
  std::shared_ptr<NSDictionary> keysAndValues() const;

  const std::string& category() const { return category_; }
  void setCategory(const std::string& category) { category_ = category; }
  bool explicitEnd() const { return explicitEnd_.load(); }
  void setExplicitEnd(bool explicitEnd) { explicitEnd_ = explicitEnd; }
  double startTimestamp() const;
  void setStartTimestamp(double seconds);
  double endTimestamp() const;
  void setEndTimestamp(double seconds);

 private:
  std::string category_;
  std::atomic<bool> explicitEnd_{false};
  mutable std::mutex userDataLock_;
  std::shared_ptr<NSMutableDictionary> userData_ = NSMutableDictionary::dictionary();
  mutable std::mutex timeIntervalLock_;
  double startTimestamp_ = 0;
  double endTimestamp_ = 0;
};

// The client's millisecond clock, counted from its first use in the process.
class ORVAbsoluteTime {
 public:
  static unsigned long long absoluteTimeInMilliseconds();
};
