#include "platform/foundation/NSCache.h"

id NSCache::objectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void NSCache::setObjectForKey(const id& object, const std::string& key) {
  if (!object) return removeObjectForKey(key);
  std::lock_guard guard(lock_);
  if (auto found = index_.find(key); found != index_.end()) {
    found->second->second = object;
    entries_.splice(entries_.begin(), entries_, found->second);
    return;
  }
  entries_.emplace_front(key, object);
  index_[key] = entries_.begin();
  evictOverLimit();
}

void NSCache::removeObjectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  if (auto found = index_.find(key); found != index_.end()) {
    entries_.erase(found->second);
    index_.erase(found);
  }
}

void NSCache::removeAllObjects() {
  std::lock_guard guard(lock_);
  entries_.clear();
  index_.clear();
}

std::size_t NSCache::countLimit() const {
  std::lock_guard guard(lock_);
  return countLimit_;
}

void NSCache::setCountLimit(std::size_t limit) {
  std::lock_guard guard(lock_);
  countLimit_ = limit;
  evictOverLimit();
}

std::size_t NSCache::count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

void NSCache::evictOverLimit() {
  while (countLimit_ > 0 && entries_.size() > countLimit_) {
    index_.erase(entries_.back().first);
    entries_.pop_back();
  }
}
