#pragma once
// The threads behind the dispatch queues and operation queues. A job never
// waits for a free thread: when every thread is busy (perhaps blocked on
// another queue or the main thread) a new one is made. Threads idle for a
// while end.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class WorkerPool {
 public:
  static WorkerPool& shared();
  void submit(std::function<void()> job);

 private:
  WorkerPool() = default;
  void work();

  std::mutex lock_;
  std::condition_variable jobsAvailable_;
  std::deque<std::function<void()>> jobs_;
  int idle_ = 0;
};
