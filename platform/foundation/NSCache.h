#pragma once
// A thread-safe memory cache with an optional count limit. When an insert
// passes the limit, the entries used least recently are evicted; a limit of
// 0 means no limit. Entries may go at any time, so callers must be ready to
// find nothing.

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
  void setObjectForKey(const id& object, const std::string& key);
  void removeObjectForKey(const std::string& key);
  void removeAllObjects();

  std::size_t countLimit() const;
  // Lowering the limit evicts at once.
  void setCountLimit(std::size_t limit);
  std::size_t count() const;

 private:
  void evictOverLimit();
  mutable std::mutex lock_;
  std::size_t countLimit_ = 0;
  // Most recently used first.
  std::list<std::pair<std::string, id>> entries_;
  std::unordered_map<std::string, std::list<std::pair<std::string, id>>::iterator> index_;
};
