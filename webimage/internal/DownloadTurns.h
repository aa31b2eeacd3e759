#pragma once
// Lets at most a number of downloads run at once; the others wait for a
// place, first come first served. Main thread only.

#include <deque>
#include <functional>
#include <set>
#include <utility>

class DownloadTurns {
 public:
  explicit DownloadTurns(unsigned limit) : limit_(limit) {}

  unsigned limit() const { return limit_; }
  // Raising it starts waiting downloads at once; 0 is taken as 1.
  void setLimit(unsigned limit);
  // Runs `begin` now when a place is free, else once one frees. The owner
  // names the download for leave().
  void take(const void* owner, std::function<void()> begin);
  // The owner gives up its place, or stops waiting for one.
  void leave(const void* owner);
  std::size_t runningCount() const { return running_.size(); }
  std::size_t waitingCount() const { return waiting_.size(); }

 private:
  void beginWaiting();

  unsigned limit_;
  std::set<const void*> running_;
  std::deque<std::pair<const void*, std::function<void()>>> waiting_;
};
