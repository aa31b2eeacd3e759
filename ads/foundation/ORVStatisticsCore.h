#pragma once
// A typed key-value store persisted in the user defaults under
// "orvane_stats_<identifier>". Used on the main thread; the two
// read-modify-write operations, and reads of a list they grew, take the lock.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"

class ORVStatisticsCore : public NSObject {
 public:
  ORVStatisticsCore();
  ~ORVStatisticsCore() override;
  NS_DECLARE_CLASS(ORVStatisticsCore)

  // Setting the very same identifier string again does nothing; another one
  // loads (merges) its persisted values and saves them at termination.
  void setIdentifier(const std::shared_ptr<NSString>& identifier);
  std::shared_ptr<NSString> identifier() const { return identifier_; }
  std::optional<std::string> userDefaultsKey();

  void loadPersistentStatistics();
  void savePersistentStatistics();
  void synchronize() { savePersistentStatistics(); }

  // Each stores the value only when it is of the named kind.
  void setString(const id& value, const std::string& key) { setObjectMatchingClass<NSString>(value, key); }
  void setNumber(const id& value, const std::string& key) { setObjectMatchingClass<NSNumber>(value, key); }
  void setDate(const id& value, const std::string& key) { setObjectMatchingClass<NSDate>(value, key); }
  void setArray(const id& value, const std::string& key) { setObjectMatchingClass<NSArray>(value, key); }
  void setDictionary(const id& value, const std::string& key) { setObjectMatchingClass<NSDictionary>(value, key); }
  template <class T>
  void setObjectMatchingClass(const id& value, const std::string& key) {
    if (isKindOf<T>(value)) statistics_->setObjectForKey(value, key);
  }

  // The stored value, whatever its kind; a list that appends grew is given
  // as it is now, and does not change with later appends.
  id objectForKey(const std::string& key) const;
  id stringForKey(const std::string& key) const { return objectForKey(key); }
  id numberForKey(const std::string& key) const { return objectForKey(key); }
  id dateForKey(const std::string& key) const { return objectForKey(key); }
  id arrayForKey(const std::string& key) const { return objectForKey(key); }
  id dictionaryForKey(const std::string& key) const { return objectForKey(key); }

  // Adds to the key's number (0 when absent) and returns the sum.
  long long addValueToNumberForKey(long long value, const std::string& key);
  // Appends to the key's array (a new one when absent); any other kind of
  // value under the key is left alone. A list set from outside is copied
  // once, and the store's own list then grows in place, so a long run of
  // appends takes time in proportion to its length.
  void appendValueToArrayForKey(const id& value, const std::string& key);
  void removeObjectForKey(const std::string& key);
  void removeAllObjects();

  const std::vector<std::string>& transientStats() const { return transientStats_; }
  void setTransientStats(std::vector<std::string> keys) { transientStats_ = std::move(keys); }
  const std::shared_ptr<NSUserDefaults>& userDefaults() const { return userDefaults_; }
  void setUserDefaults(std::shared_ptr<NSUserDefaults> defaults) { userDefaults_ = std::move(defaults); }

 private:
  std::shared_ptr<NSMutableDictionary> statistics_ = NSMutableDictionary::dictionary();
  std::shared_ptr<NSString> identifier_;
  std::shared_ptr<NSUserDefaults> userDefaults_;
  std::vector<std::string> transientStats_;
  std::optional<std::string> userDefaultsKey_;
  // The lists appends grew, by key, while they are the keys' values.
  std::map<std::string, std::shared_ptr<NSMutableArray>> grownLists_;
  mutable std::mutex lock_;
  // The list appends grew under the key, when it is still the key's value.
  // Called with the lock held.
  std::shared_ptr<NSMutableArray> grownListForKey(const std::string& key, const id& value) const;
  void stopObservingTermination();
};
