/*
 * Pairs a list ordered by use with an index of iterators into it, so lookup, promotion and removal
 * need no scan. Public calls take the lock, while isOverLimit, evictOverLimit and erase expect it
 * to be held already. Each change keeps list, index and running total in step.
 */
#include "platform/foundation/NSCache.h"

id NSCache::objectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  // splice relinks the node without invalidating iterators, so the index entry stays right.
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->object;
}

void NSCache::setObjectForKey(const id& object, const std::string& key, std::size_t cost) {
  // Handled before locking because removeObjectForKey takes the same non-recursive mutex.
  if (!object) return removeObjectForKey(key);
  std::lock_guard guard(lock_);
  if (totalCostLimit_ > 0 && cost > totalCostLimit_) {
    // It could only stay by itself, and not even then.
    if (auto found = index_.find(key); found != index_.end()) erase(found->second);
    return;
  }
  if (auto found = index_.find(key); found != index_.end()) {
    // The old cost comes off before the shared addition below: replacing cost 30 by 50 in a total
    // of 100 gives 70, then 120.
    totalCost_ -= found->second->cost;
    found->second->object = object;
    found->second->cost = cost;
    entries_.splice(entries_.begin(), entries_, found->second);
  } else {
    entries_.push_front(Entry{key, object, cost});
    index_[key] = entries_.begin();
  }
  totalCost_ += cost;
  evictOverLimit();
}

void NSCache::removeObjectForKey(const std::string& key) {
  std::lock_guard guard(lock_);
  if (auto found = index_.find(key); found != index_.end()) erase(found->second);
}

void NSCache::removeAllObjects() {
  std::lock_guard guard(lock_);
  entries_.clear();
  index_.clear();
  totalCost_ = 0;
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

std::size_t NSCache::totalCostLimit() const {
  std::lock_guard guard(lock_);
  return totalCostLimit_;
}

void NSCache::setTotalCostLimit(std::size_t limit) {
  std::lock_guard guard(lock_);
  totalCostLimit_ = limit;
  evictOverLimit();
}

std::size_t NSCache::count() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

std::size_t NSCache::totalCost() const {
  std::lock_guard guard(lock_);
  return totalCost_;
}

bool NSCache::isOverLimit() const {
  return (countLimit_ > 0 && entries_.size() > countLimit_) || (totalCostLimit_ > 0 && totalCost_ > totalCostLimit_);
}

void NSCache::evictOverLimit() {
  while (!entries_.empty() && isOverLimit()) erase(std::prev(entries_.end()));
}

void NSCache::erase(std::list<Entry>::iterator entry) {
  totalCost_ -= entry->cost;
  // The key belongs to the list node, so the index entry goes first, while the node is still
  // alive.
  index_.erase(entry->key);
  entries_.erase(entry);
}
