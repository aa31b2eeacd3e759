/*
 * Keeps statistics in a dictionary in memory and carries them between runs through the user
 * defaults. Setting an identifier merges in the stored values and arranges a save for when the
 * application terminates; destruction saves too. Appended lists are tracked by key, so the store
 * can tell its own list, which may grow in place, from one handed in by a caller.
 */
#include "ads/foundation/ORVStatisticsCore.h"

#include "platform/ui/UIApplication.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNotificationCenter.h"

ORVStatisticsCore::ORVStatisticsCore() : userDefaults_(NSUserDefaults::standardUserDefaults()) {}

ORVStatisticsCore::~ORVStatisticsCore() {
  // The observer's block holds a bare pointer to this object, so it must be gone before the object
  // is.
  stopObservingTermination();
  savePersistentStatistics();
}

void ORVStatisticsCore::stopObservingTermination() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void ORVStatisticsCore::setIdentifier(const std::shared_ptr<NSString>& identifier) {
  // Compares pointers, not text: an equal string in another object counts as a change.
  if (identifier == identifier_) return;
  stopObservingTermination();
  identifier_ = identifier ? identifier->copy() : nullptr;
  loadPersistentStatistics();
  NSNotificationCenter::defaultCenter()->addObserver(
      static_cast<const NSObject*>(this), [this](const NSNotificationPtr&) { savePersistentStatistics(); },
      UIApplicationWillTerminateNotification);
}

std::optional<std::string> ORVStatisticsCore::userDefaultsKey() {
  if (!userDefaultsKey_ && identifier_) userDefaultsKey_ = stringWithFormat("orvane_stats_%@", identifier_);
  return userDefaultsKey_;
}

void ORVStatisticsCore::loadPersistentStatistics() {
  auto key = userDefaultsKey();
  if (!key) return;
  // For a key present in both, the stored value wins: 2 in memory and 7 stored give 7.
  if (auto stored = userDefaults_->dictionaryForKey(*key)) statistics_->addEntriesFromDictionary(*stored);
  for (const auto& transient : transientStats_) statistics_->removeObjectForKey(transient);
}

void ORVStatisticsCore::savePersistentStatistics() {
  auto key = userDefaultsKey();
  if (!key) return;
  // Transient keys are taken out of a copy, so they remain usable in the live table.
  auto persisted = statistics_->mutableCopy();
  for (const auto& transient : transientStats_) persisted->removeObjectForKey(transient);
  userDefaults_->setObjectForKey(persisted, *key);
  userDefaults_->synchronize();
}

long long ORVStatisticsCore::addValueToNumberForKey(long long value, const std::string& key) {
  std::lock_guard guard(lock_);
  // A value that is no number counts as 0 and is replaced by the sum.
  auto current = as<NSNumber>(statistics_->objectForKey(key));
  long long sum = (current ? current->longLongValue() : 0) + value;
  statistics_->setObjectForKey(NSNumber::numberWithLongLong(sum), key);
  return sum;
}

std::shared_ptr<NSMutableArray> ORVStatisticsCore::grownListForKey(const std::string& key, const id& value) const {
  auto found = grownLists_.find(key);
  // A setter or a load can replace the value without touching grownLists_, so an entry counts only
  // while it is the very object stored.
  if (found == grownLists_.end() || found->second.get() != value.get()) return nullptr;
  return found->second;
}

id ORVStatisticsCore::objectForKey(const std::string& key) const {
  id value = statistics_->objectForKey(key);
  if (!isKindOf<NSMutableArray>(value)) return value;
  std::lock_guard guard(lock_);
  // Copied under the lock, so an append on another thread cannot change the list during the copy.
  if (auto grown = grownListForKey(key, value)) return grown->copy();
  return value;
}

void ORVStatisticsCore::appendValueToArrayForKey(const id& value, const std::string& key) {
  if (!value) return;
  std::lock_guard guard(lock_);
  id current = statistics_->objectForKey(key);
  if (current && !isKindOf<NSArray>(current)) return;
  auto list = grownListForKey(key, current);
  if (!list) {
    // Only the first append copies; later ones find this list through grownLists_ and skip the
    // branch.
    list = current ? as<NSArray>(current)->mutableCopy() : NSMutableArray::array();
    grownLists_[key] = list;
    statistics_->setObjectForKey(list, key);
  }
  list->addObject(value);
}

void ORVStatisticsCore::removeObjectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  grownLists_.erase(key);
  statistics_->removeObjectForKey(key);
}

void ORVStatisticsCore::removeAllObjects() {
  std::lock_guard guard(lock_);
  grownLists_.clear();
  statistics_->removeAllObjects();
}
