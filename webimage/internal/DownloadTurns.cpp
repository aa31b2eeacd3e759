#include "webimage/internal/DownloadTurns.h"

#include <algorithm>

void DownloadTurns::setLimit(unsigned limit) {
  limit_ = std::max(1u, limit);
  beginWaiting();
}

void DownloadTurns::take(const void* owner, std::function<void()> begin) {
  waiting_.emplace_back(owner, std::move(begin));
  beginWaiting();
}

void DownloadTurns::leave(const void* owner) {
  std::erase_if(waiting_, [owner](const auto& entry) { return entry.first == owner; });
  if (running_.erase(owner)) beginWaiting();
}

void DownloadTurns::beginWaiting() {
  // A beginning may end at once and leave (a connection refused on the
  // spot): each is taken off the queue before it runs.
  while (!waiting_.empty() && running_.size() < limit_) {
    auto [owner, begin] = std::move(waiting_.front());
    waiting_.pop_front();
    running_.insert(owner);
    begin();
  }
}
