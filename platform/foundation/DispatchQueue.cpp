/*
 * Each dispatch_* function forwards to a queue object, whose class decides where the block runs.
 * Serial and concurrent blocks pass through runMarked, which notes the queue in a thread-local
 * list for as long as the block runs; isCurrent searches that list, and SerialQueue::sync asks it
 * before waiting. A serial queue guards its items and its held flag with one lock, but runs blocks
 * outside it, so a block may submit more work to its own queue.
 */
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/internal/WorkerPool.h"

namespace {

// The queues whose blocks the calling thread is running, innermost last.
thread_local std::vector<const DispatchQueue*> queuesOfThisThread;

// Pops in the destructor, so the list stays balanced even when the block throws.
struct QueueMark {
  explicit QueueMark(const DispatchQueue* queue) { queuesOfThisThread.push_back(queue); }
  ~QueueMark() { queuesOfThisThread.pop_back(); }
};

[[noreturn]] void reportDeadlock(const DispatchQueue& queue) {
  std::fprintf(stderr, "dispatch_sync on queue \"%s\", which the calling thread already holds: deadlock\n",
               queue.label().c_str());
  std::fflush(stderr);
  std::abort();
}

// A serial queue: blocks in submission order, one at a time. Its
// exclusivity is held either by a drain running its async blocks on a
// worker, or by a thread inside dispatch_sync; it passes from one to the
// next in queue order.
class SerialQueue final : public DispatchQueue {
 public:
  explicit SerialQueue(std::string label) : DispatchQueue(std::move(label), Kind::Serial) {}

  void async(dispatch_block_t block) override {
    if (!block) return;
    std::lock_guard guard(lock_);
    items_.push_back({std::move(block), nullptr});
    // While the queue is held, its holder will get to the new item, so a second drain would break
    // the one-at-a-time rule.
    if (!held_) {
      held_ = true;
      startDrain();
    }
  }

  void sync(const dispatch_block_t& block) override {
    if (!block) return;
    // Must come before the wait: this thread would otherwise queue a turn that only it could bring
    // about.
    if (isCurrent()) reportDeadlock(*this);
    SyncTurn turn;
    {
      std::unique_lock guard(lock_);
      // An unheld queue has no items, since held_ is cleared only when items_ is empty; taking it
      // directly overtakes nobody.
      if (!held_) {
        held_ = true;
      } else {
        // The item points into this stack frame, which stays valid because the thread waits here
        // until the turn is granted.
        items_.push_back({nullptr, &turn});
        turnGranted_.wait(guard, [&] { return turn.granted; });
      }
    }
    // A destructor passes the queue on, so a throwing block does not leave it held for good.
    struct Release {
      SerialQueue* queue;
      ~Release() { queue->passOn(); }
    } release{this};
    runMarked(block);
  }

 private:
  struct SyncTurn {
    bool granted = false;
  };
  struct Item {
    dispatch_block_t block;
    SyncTurn* turn;  // a thread waiting in dispatch_sync
  };

  // Called with the lock held and the queue held.
  void startDrain() {
    // The shared pointer keeps the queue alive until the drain ends, even if its last outside
    // owner lets go.
    auto self = std::static_pointer_cast<SerialQueue>(shared_from_this());
    WorkerPool::shared().submit([self] { self->drain(); });
  }

  void drain() {
    std::unique_lock guard(lock_);
    while (true) {
      if (items_.empty()) {
        held_ = false;
        return;
      }
      Item item = std::move(items_.front());
      items_.pop_front();
      if (item.turn) {
        // The waiting thread takes over the queue and passes it on after.
        item.turn->granted = true;
        // All waiting threads share one condition variable, so all are woken and each checks its
        // own turn. held_ stays true, leaving no gap for another thread to slip in.
        turnGranted_.notify_all();
        return;
      }
      guard.unlock();
      runMarked(item.block);
      // Destroys the block and its captures before locking again, as a captured object's
      // destructor may itself call into this queue.
      item.block = nullptr;
      guard.lock();
    }
  }

  // Ends a dispatch_sync: the next waiting item gets the queue.
  void passOn() {
    std::lock_guard guard(lock_);
    if (items_.empty()) {
      held_ = false;
    } else {
      // Even when the next item is another waiting thread, a worker's drain makes the handover;
      // held_ stays true meanwhile.
      startDrain();
    }
  }

  std::mutex lock_;
  std::condition_variable turnGranted_;
  std::deque<Item> items_;
  bool held_ = false;
};

class ConcurrentQueue final : public DispatchQueue {
 public:
  explicit ConcurrentQueue(std::string label) : DispatchQueue(std::move(label), Kind::Concurrent) {}

  void async(dispatch_block_t block) override {
    if (!block) return;
    auto self = std::static_pointer_cast<ConcurrentQueue>(shared_from_this());
    WorkerPool::shared().submit([self, block = std::move(block)] { self->runMarked(block); });
  }

  // Runs at once without waiting for other blocks, so nested calls on the same queue are fine.
  void sync(const dispatch_block_t& block) override {
    if (block) runMarked(block);
  }
};

class MainQueue final : public DispatchQueue {
 public:
  MainQueue() : DispatchQueue("main-thread", Kind::Main) {}

  void async(dispatch_block_t block) override {
    if (block) NSRunLoop::mainRunLoop()->performInModes(std::move(block), {NSRunLoopCommonModes});
  }

  void sync(const dispatch_block_t& block) override {
    if (!block) return;
    if (NSThread::isMainThread()) reportDeadlock(*this);
    NSRunLoop::mainRunLoop()->performInModesAndWait(block, {NSRunLoopCommonModes});
  }

  bool isCurrent() const override { return NSThread::isMainThread(); }
};

}  // namespace

bool DispatchQueue::isCurrent() const {
  // Searches the whole list, not just the innermost entry: with A's block syncing onto B, a sync
  // back to A is still caught.
  return std::find(queuesOfThisThread.begin(), queuesOfThisThread.end(), this) != queuesOfThisThread.end();
}

void DispatchQueue::runMarked(const dispatch_block_t& block) const {
  QueueMark mark(this);
  block();
}

namespace {
const DispatchQueueAttributes concurrentAttributes{true};
}
const dispatch_queue_attr_t DISPATCH_QUEUE_CONCURRENT = &concurrentAttributes;

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attributes) {
  // A null label becomes an empty name, and null attributes give a serial queue.
  std::string name = label ? label : "";
  if (attributes && attributes->concurrent) return std::make_shared<ConcurrentQueue>(name);
  return std::make_shared<SerialQueue>(name);
}

dispatch_queue_t dispatch_get_main_queue() {
  // Never deleted, so the queue stays usable while static objects are destroyed at exit.
  static auto* queue = new dispatch_queue_t(std::make_shared<MainQueue>());
  return *queue;
}

dispatch_queue_t dispatch_get_global_queue(long identifier, unsigned long) {
  static std::mutex lock;
  static auto* queues = new std::map<long, dispatch_queue_t>();
  std::lock_guard guard(lock);
  // Each distinct identifier gets one queue, made on first request. The identifier affects only
  // the label: an identifier strictly between LOW and HIGH gives "global.default", LOW itself
  // "global.low".
  auto& queue = (*queues)[identifier];
  if (!queue) {
    const char* name = identifier >= DISPATCH_QUEUE_PRIORITY_HIGH      ? "global.high"
                       : identifier > DISPATCH_QUEUE_PRIORITY_LOW       ? "global.default"
                       : identifier > DISPATCH_QUEUE_PRIORITY_BACKGROUND ? "global.low"
                                                                         : "global.background";
    queue = std::make_shared<ConcurrentQueue>(name);
  }
  return queue;
}

// The pointer belongs to the queue's label and is valid only while the queue lives.
const char* dispatch_queue_get_label(const dispatch_queue_t& queue) { return queue ? queue->label().c_str() : ""; }

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
  // With a null queue the block is dropped without running.
  if (queue) queue->async(std::move(block));
}

void dispatch_sync(const dispatch_queue_t& queue, const dispatch_block_t& block) {
  if (queue) queue->sync(block);
}
