/*
 * Queues blocks from other code under a mutex and runs them from dispatch() when the loop serves
 * one of their modes. Each item carries a rising sequence number that bounds one dispatch, and an
 * optional waiter that is released once the block has run or been dropped.
 */
#include "platform/foundation/internal/PerformQueue.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"

void PerformWaiter::finish() {
  std::lock_guard guard(lock_);
  finished_ = true;
  changed_.notify_all();
}

void PerformWaiter::wait() {
  std::unique_lock guard(lock_);
  // The flag stays set, so a wait that starts after finish() returns at once, and spurious
  // wake-ups go back to waiting.
  changed_.wait(guard, [this] { return finished_; });
}

bool PerformQueue::enqueue(std::function<void()> block, std::vector<std::string> modes,
                           std::shared_ptr<PerformWaiter> waiter) {
  {
    std::lock_guard guard(lock_);
    if (!closed_) {
      items_.push_back({std::move(block), std::move(modes), nextSequence_++, std::move(waiter)});
      return true;
    }
  }
  // A refused block will not run, so its waiter is released here or its thread would block for
  // good.
  if (waiter) waiter->finish();
  return false;
}

bool PerformQueue::hasBlocksFor(const std::string& mode, const std::vector<std::string>& commonModes) const {
  bool common = std::find(commonModes.begin(), commonModes.end(), mode) != commonModes.end();
  std::lock_guard guard(lock_);
  for (const auto& item : items_) {
    for (const auto& m : item.modes) {
      if (m == mode || (common && m == NSRunLoopCommonModes)) return true;
    }
  }
  return false;
}

void PerformQueue::close() {
  std::deque<Item> dropped;
  {
    std::lock_guard guard(lock_);
    closed_ = true;
    dropped.swap(items_);
  }
  for (auto& item : dropped) {
    if (item.waiter) item.waiter->finish();
  }
}

bool PerformQueue::hasServedItem() const {
  std::lock_guard guard(lock_);
  for (const auto& item : items_) {
    // Asked with lock_ held, so isServing() must not call back into this queue.
    if (loop_->isServing(item.modes)) return true;
  }
  return false;
}

bool PerformQueue::takeServedItem(std::uint64_t upTo, Item* taken) {
  std::lock_guard guard(lock_);
  // Items are appended in sequence order, so the scan can stop at the first one beyond upTo. Items
  // in modes not served are passed over and keep their place.
  for (auto it = items_.begin(); it != items_.end() && it->sequence <= upTo; ++it) {
    if (loop_->isServing(it->modes)) {
      *taken = std::move(*it);
      items_.erase(it);
      return true;
    }
  }
  return false;
}

bool PerformQueue::prepare(std::int64_t, int* timeoutMs) {
  *timeoutMs = -1;
  return hasServedItem();
}

bool PerformQueue::check(std::int64_t) { return hasServedItem(); }

// Runs the served blocks queued so far, one at a time, so that a block that
// runs the loop again lets the blocks behind it run inside that nested run.
// Blocks queued while dispatching wait for the next turn of the loop.
void PerformQueue::dispatch() {
  std::uint64_t upTo;
  {
    std::lock_guard guard(lock_);
    // With blocks 3 and 4 queued, nextSequence_ is 5 and upTo is 4; a block that block 3 enqueues
    // gets 5 and stays behind.
    upTo = nextSequence_ - 1;
  }
  Item item;
  while (takeServedItem(upTo, &item)) {
    // The destructor releases the waiter even if the block throws, then clears the item so that
    // what the block captured is let go before the next one is taken.
    struct Finish {
      Item& item;
      ~Finish() {
        if (item.waiter) item.waiter->finish();
        item = Item{};
      }
    } finish{item};
    item.block();
  }
}
