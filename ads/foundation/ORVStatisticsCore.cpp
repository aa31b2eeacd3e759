#include "ads/foundation/ORVStatisticsCore.h"

#include "platform/ui/UIApplication.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNotificationCenter.h"

ORVStatisticsCore::ORVStatisticsCore() : userDefaults_(NSUserDefaults::standardUserDefaults()) {}

ORVStatisticsCore::~ORVStatisticsCore() {
  stopObservingTermination();
  savePersistentStatistics();
}

void ORVStatisticsCore::stopObservingTermination() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void ORVStatisticsCore::setIdentifier(const std::shared_ptr<NSString>& identifier) {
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
  if (auto stored = userDefaults_->dictionaryForKey(*key)) statistics_->addEntriesFromDictionary(*stored);
  for (const auto& transient : transientStats_) statistics_->removeObjectForKey(transient);
}

void ORVStatisticsCore::savePersistentStatistics() {
  auto key = userDefaultsKey();
  if (!key) return;
  auto persisted = statistics_->mutableCopy();
  for (const auto& transient : transientStats_) persisted->removeObjectForKey(transient);
  userDefaults_->setObjectForKey(persisted, *key);
  userDefaults_->synchronize();
}

long long ORVStatisticsCore::addValueToNumberForKey(long long value, const std::string& key) {
  std::lock_guard guard(lock_);
  auto current = as<NSNumber>(statistics_->objectForKey(key));
  long long sum = (current ? current->longLongValue() : 0) + value;
  statistics_->setObjectForKey(NSNumber::numberWithLongLong(sum), key);
  return sum;
}

void ORVStatisticsCore::appendValueToArrayForKey(const id& value, const std::string& key) {
  if (!value) return;
  std::lock_guard guard(lock_);
  id current = statistics_->objectForKey(key);
  if (current && !isKindOf<NSArray>(current)) return;
  auto appended = current ? as<NSArray>(current)->mutableCopy() : NSMutableArray::array();
  appended->addObject(value);
  statistics_->setObjectForKey(appended->copy(), key);
}
