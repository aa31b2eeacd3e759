/*
 * Hands queued jobs to detached threads that share one list under one lock; submit either wakes an
 * idle worker or starts a new one.
 */
#include "platform/foundation/internal/WorkerPool.h"

#include <chrono>
#include <thread>

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(15);
}

WorkerPool& WorkerPool::shared() {
  // Never destroyed: detached workers may still use it while the process exits.
  static auto* pool = new WorkerPool();
  return *pool;
}

void WorkerPool::submit(std::function<void()> job) {
  bool spawn;
  {
    std::lock_guard guard(lock_);
    jobs_.push_back(std::move(job));
    // Idle workers may already have jobs waiting for them: two jobs against one idle thread start
    // another.
    spawn = static_cast<int>(jobs_.size()) > idle_;
    if (!spawn) jobsAvailable_.notify_one();
  }
  if (spawn) std::thread([this] { work(); }).detach();
}

void WorkerPool::work() {
  std::unique_lock guard(lock_);
  while (true) {
    if (jobs_.empty()) {
      ++idle_;
      bool woke = jobsAvailable_.wait_for(guard, kIdleLifetime, [this] { return !jobs_.empty(); });
      --idle_;
      if (!woke) return;
    }
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    guard.unlock();
    job();
    // Captures are destroyed unlocked, since their destructors may call submit.
    job = nullptr;
    guard.lock();
  }
}
