/*
 * Counts outstanding work under a mutex and reacts when the count returns to zero: waiting threads
 * wake and stored notifications go to their queues. The free functions check their arguments for
 * null and forward to the class, and dispatch_group_async pairs enter and leave around a block.
 */
#include <condition_variable>
#include <vector>

#include "platform/foundation/AbsoluteTime.h"
#include "platform/foundation/Dispatch.h"

class DispatchGroup {
 public:
  void enter() {
    std::lock_guard guard(lock_);
    ++count_;
  }

  void leave() {
    std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> due;
    {
      std::lock_guard guard(lock_);
      if (count_ == 0) return;  // unbalanced leave: ignored
      if (--count_ > 0) return;
      // Taking the list empties it, so each notification is submitted once even if the group is
      // used again.
      due.swap(notifications_);
      emptied_.notify_all();
    }
    // Submitted after the lock is released, so no queue is called while the group is locked.
    for (auto& [queue, block] : due) queue->async(std::move(block));
  }

  void notify(dispatch_queue_t queue, dispatch_block_t block) {
    {
      std::lock_guard guard(lock_);
      if (count_ > 0) {
        notifications_.emplace_back(std::move(queue), std::move(block));
        return;
      }
    }
    queue->async(std::move(block));
  }

  long wait(dispatch_time_t timeout) {
    std::unique_lock guard(lock_);
    auto empty = [this] { return count_ == 0; };
    if (timeout == DISPATCH_TIME_FOREVER) {
      emptied_.wait(guard, empty);
      return 0;
    }
    std::uint64_t now = absoluteTimeToNanoseconds(absoluteTime());
    // A timeout of DISPATCH_TIME_NOW or one in the past leaves 0, which only tests the count
    // without sleeping.
    auto remaining = std::chrono::nanoseconds(timeout > now ? timeout - now : 0);
    return emptied_.wait_for(guard, remaining, empty) ? 0 : 1;
  }

 private:
  std::mutex lock_;
  std::condition_variable emptied_;
  long count_ = 0;
  std::vector<std::pair<dispatch_queue_t, dispatch_block_t>> notifications_;
};

dispatch_group_t dispatch_group_create() { return std::make_shared<DispatchGroup>(); }

void dispatch_group_enter(const dispatch_group_t& group) {
  if (group) group->enter();
}

void dispatch_group_leave(const dispatch_group_t& group) {
  if (group) group->leave();
}

void dispatch_group_async(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
  if (!group || !queue || !block) return;
  // Entered before the block is submitted, so a wait or notify right after this call already
  // counts it.
  group->enter();
  queue->async([group, block = std::move(block)] {
    // Leaves from a destructor, so the count drops even when the block exits by an exception.
    struct Leave {
      const dispatch_group_t& group;
      ~Leave() { group->leave(); }
    } leave{group};
    block();
  });
}

void dispatch_group_notify(const dispatch_group_t& group, const dispatch_queue_t& queue, dispatch_block_t block) {
  if (group && queue && block) group->notify(queue, std::move(block));
}

long dispatch_group_wait(const dispatch_group_t& group, dispatch_time_t timeout) {
  // A null group counts as empty and gives 0.
  return group ? group->wait(timeout) : 0;
}
