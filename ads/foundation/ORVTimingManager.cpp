/*
 * Keeps stopwatches in a vector of name and timing pairs, so lookups scan it and listings come out
 * in stored order. Setting an identifier gives the manager its user defaults key, merges in what
 * was stored there and registers a save for application termination; destruction saves as well.
 * Until an identifier is set there is no key, and loading and saving do nothing. The list has no
 * lock of its own.
 */
#include "ads/foundation/ORVTimingManager.h"

#include <algorithm>

#include "platform/ui/UIApplication.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNotificationCenter.h"

ORVTimingManager::ORVTimingManager() : userDefaults_(NSUserDefaults::standardUserDefaults()) {}

// The observer goes first because its handler captures a raw this and must not outlive the object.
ORVTimingManager::~ORVTimingManager() {
  stopObservingTermination();
  savePersistentTimings();
}

void ORVTimingManager::stopObservingTermination() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// Dropping the earlier registration first keeps a second call from leaving two handlers that both
// save.
void ORVTimingManager::setIdentifier(const std::string& identifier) {
  stopObservingTermination();
  identifier_ = identifier;
  loadPersistentTimings();
  NSNotificationCenter::defaultCenter()->addObserver(
      static_cast<const NSObject*>(this), [this](const NSNotificationPtr&) { savePersistentTimings(); },
      UIApplicationWillTerminateNotification);
}

std::optional<std::string> ORVTimingManager::userDefaultsKey() {
  if (!userDefaultsKey_ && identifier_) userDefaultsKey_ = stringWithFormat("orvane_timing_%@", *identifier_);
  return userDefaultsKey_;
}

// A stopwatch with a known category takes over the existing slot, so names stay unique and the
// order is unchanged. The name is copied when the entry is made; a later setCategory on the
// stopwatch does not rename the entry.
void ORVTimingManager::addTiming(const std::shared_ptr<ORVTiming>& timing) {
  if (!timing) return;
  for (auto& [category, existing] : timings_) {
    if (category == timing->category()) {
      existing = timing;
      return;
    }
  }
  timings_.emplace_back(timing->category(), timing);
}

std::shared_ptr<ORVTiming> ORVTimingManager::addTimingWithCategory(const std::string& category) {
  auto timing = std::make_shared<ORVTiming>(category);
  addTiming(timing);
  return timing;
}

std::shared_ptr<ORVTiming> ORVTimingManager::timingForCategory(const std::string& category) const {
  for (const auto& [name, timing] : timings_) {
    if (name == category) return timing;
  }
  return nullptr;
}

// Matches by the stopwatch's current category, not by pointer, so a different object stored under
// that name is removed too.
void ORVTimingManager::removeTiming(const std::shared_ptr<ORVTiming>& timing) {
  if (timing) removeTimingForCategory(timing->category());
}

void ORVTimingManager::removeTimingForCategory(const std::string& category) {
  std::erase_if(timings_, [&](const auto& entry) { return entry.first == category; });
}

void ORVTimingManager::removeTimingsForCategories(const std::vector<std::string>& categories) {
  for (const auto& category : categories) removeTimingForCategory(category);
}

void ORVTimingManager::removeAllTimings() { timings_.clear(); }

std::vector<std::shared_ptr<ORVTiming>> ORVTimingManager::timings() const {
  std::vector<std::shared_ptr<ORVTiming>> result;
  for (const auto& entry : timings_) result.push_back(entry.second);
  return result;
}

std::vector<std::string> ORVTimingManager::categories() const {
  std::vector<std::string> result;
  for (const auto& entry : timings_) result.push_back(entry.first);
  return result;
}

void ORVTimingManager::loadPersistentTimings() {
  auto key = userDefaultsKey();
  if (!key) return;
  auto stored = userDefaults_->dictionaryForKey(*key);
  if (!stored) return;
  // Stored entries win over same-named ones in memory and move to the end of the list; other names
  // stay. Values that are not dictionaries are skipped.
  for (const auto& entry : *stored) {
    auto form = as<NSDictionary>(entry.value);
    if (!form) continue;
    auto timing = std::make_shared<ORVTiming>(*form);
    std::string category = entry.key->description();
    removeTimingForCategory(category);
    timings_.emplace_back(category, timing);
  }
}

void ORVTimingManager::savePersistentTimings() {
  auto key = userDefaultsKey();
  if (!key) return;
  // Builds the whole dictionary anew and replaces the stored one, so removed stopwatches also
  // disappear from the defaults.
  auto all = NSMutableDictionary::dictionary();
  for (const auto& [category, timing] : timings_) all->setObjectForKey(timing->dictionaryRepresentation(), category);
  userDefaults_->setObjectForKey(all, *key);
  userDefaults_->synchronize();
}
