/*
 * Computes dispatch times and submits blocks to queues once their time has come. Blocks for the
 * main queue become one-shot timers on the main run loop. Blocks for other queues wait in a heap
 * ordered by time, which a single background thread empties; that thread only hands blocks to
 * their queues and never runs them itself.
 */
#include <condition_variable>
#include <queue>
#include <thread>
#include <vector>

#include "platform/foundation/AbsoluteTime.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
  if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
  std::uint64_t base = when == DISPATCH_TIME_NOW ? absoluteTimeToNanoseconds(absoluteTime()) : when;
  if (delta < 0) {
    auto back = static_cast<std::uint64_t>(-delta);
    // Stops at 1 rather than 0, because 0 is DISPATCH_TIME_NOW and would be read as the current
    // time.
    return back >= base ? 1 : base - back;
  }
  auto forward = static_cast<std::uint64_t>(delta);
  // Comparing against the remaining room avoids wrap-around; a sum that would reach the maximum
  // becomes DISPATCH_TIME_FOREVER.
  return forward >= DISPATCH_TIME_FOREVER - base ? DISPATCH_TIME_FOREVER : base + forward;
}

namespace {

// One thread that holds delayed blocks of non-main queues until their time.
class DelayedSubmitter {
 public:
  static DelayedSubmitter& shared() {
    // Never deleted, so the detached thread cannot outlive the members it uses.
    static auto* submitter = new DelayedSubmitter();
    return *submitter;
  }

  void add(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
    std::lock_guard guard(lock_);
    pending_.push({when, nextSequence_++, std::move(queue), std::move(block)});
    if (!started_) {
      started_ = true;
      std::thread([this] { run(); }).detach();
    }
    // The new block may be due before the one the thread is sleeping for, so it must look again.
    changed_.notify_one();
  }

 private:
  struct Pending {
    dispatch_time_t when;
    std::uint64_t sequence;
    dispatch_queue_t queue;
    dispatch_block_t block;
    // With std::greater the smallest entry is on top; equal times go in the order they were added.
    bool operator>(const Pending& other) const {
      return when != other.when ? when > other.when : sequence > other.sequence;
    }
  };

  void run() {
    std::unique_lock guard(lock_);
    while (true) {
      if (pending_.empty()) {
        changed_.wait(guard);
        continue;
      }
      std::uint64_t now = absoluteTimeToNanoseconds(absoluteTime());
      const Pending& next = pending_.top();
      if (next.when > now) {
        changed_.wait_for(guard, std::chrono::nanoseconds(next.when - now));
        // Starts over after any wake-up, since an earlier entry may now be on top.
        continue;
      }
      // Copied because top() gives a const reference that pop() would leave dangling.
      Pending due = next;
      pending_.pop();
      // Unlocked during the submission so that add() is not held up by the queue.
      guard.unlock();
      due.queue->async(std::move(due.block));
      guard.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> pending_;
  std::uint64_t nextSequence_ = 0;
  bool started_ = false;
};

}  // namespace

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue, dispatch_block_t block) {
  if (!queue || !block || when == DISPATCH_TIME_FOREVER) return;
  if (queue->kind() == DispatchQueue::Kind::Main) {
    std::uint64_t now = absoluteTimeToNanoseconds(absoluteTime());
    // A time already past, or DISPATCH_TIME_NOW, gives a delay of 0; 1,500,000,000 ns ahead gives
    // 1.5 seconds.
    double delay = when > now ? static_cast<double>(when - now) / 1e9 : 0.0;
    auto timer = NSTimer::timerWithTimeInterval(delay, false, [block = std::move(block)](NSTimer*) { block(); });
    NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
    return;
  }
  DelayedSubmitter::shared().add(when, queue, std::move(block));
}
