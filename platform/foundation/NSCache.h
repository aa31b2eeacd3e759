#pragma once
// A thread-safe memory cache with optional limits on the number of entries
// and on their total cost (a figure the caller gives with each entry, such
// as its size in bytes). When an insert passes a limit, the entries used
// least recently are evicted until it holds again; an entry that costs more
// than the whole limit is not kept. A limit of 0 means no limit. Entries
// may go at any time, so callers must be ready to find nothing.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/NSObject.h"

class NSCache : public NSObject {
 public:
  NS_DECLARE_CLASS(NSCache)

  id objectForKey(const std::string& key);
  void setObjectForKey(const id& object, const std::string& key, std::size_t cost = 0);
  void removeObjectForKey(const std::string& key);
  void removeAllObjects();

  std::size_t countLimit() const;
  // Lowering a limit evicts at once.
  void setCountLimit(std::size_t limit);
  std::size_t totalCostLimit() const;
  void setTotalCostLimit(std::size_t limit);
  std::size_t count() const;
  std::size_t totalCost() const;

 private:
  struct Entry {
    std::string key;
    id object;
    std::size_t cost;
  };
  void evictOverLimit();
  bool isOverLimit() const;
  void erase(std::list<Entry>::iterator entry);

  mutable std::mutex lock_;
  std::size_t countLimit_ = 0;
  std::size_t totalCostLimit_ = 0;
  std::size_t totalCost_ = 0;
  // Most recently used first.
  std::list<Entry> entries_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};
