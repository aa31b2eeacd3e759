#pragma once
// Stopwatches by name, persisted in the user defaults under
// "orvane_timing_<identifier>". The owner uses it from one thread at a time.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/foundation/ORVTiming.h"
#include "platform/foundation/NSUserDefaults.h"

class ORVTimingManager : public NSObject {
 public:
  ORVTimingManager();
  ~ORVTimingManager() override;
  NS_DECLARE_CLASS(ORVTimingManager)

  // Loads the stopwatches persisted for the identifier and saves them when
  // the application terminates.
  void setIdentifier(const std::string& identifier);
  const std::optional<std::string>& identifier() const { return identifier_; }
  // Formed from the first identifier and kept from then on.
  std::optional<std::string> userDefaultsKey();

  void addTiming(const std::shared_ptr<ORVTiming>& timing);
  std::shared_ptr<ORVTiming> addTimingWithCategory(const std::string& category);
  std::shared_ptr<ORVTiming> timingForCategory(const std::string& category) const;
  void removeTiming(const std::shared_ptr<ORVTiming>& timing);
  void removeTimingForCategory(const std::string& category);
  void removeTimingsForCategories(const std::vector<std::string>& categories);
  void removeAllTimings();
  std::vector<std::shared_ptr<ORVTiming>> timings() const;
  std::vector<std::string> categories() const;

  void loadPersistentTimings();
  void savePersistentTimings();
  void synchronize() { savePersistentTimings(); }

  const std::shared_ptr<NSUserDefaults>& userDefaults() const { return userDefaults_; }
  void setUserDefaults(std::shared_ptr<NSUserDefaults> defaults) { userDefaults_ = std::move(defaults); }

 private:
  std::optional<std::string> identifier_;
  std::optional<std::string> userDefaultsKey_;
  std::vector<std::pair<std::string, std::shared_ptr<ORVTiming>>> timings_;
  std::shared_ptr<NSUserDefaults> userDefaults_;
  void stopObservingTermination();
};
