#pragma once
// The queue of blocks performed on a run loop's thread, each in its own
// modes. It is one input of the loop, active in every mode; it hands out, in
// queue order, the blocks whose modes the loop serves at that moment.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/RunLoopInput.h"

class NSRunLoop;

// Lets a thread wait until a queued block has run or was dropped.
class PerformWaiter {
 public:
  void finish();
  void wait();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool finished_ = false;
};

class PerformQueue : public RunLoopInput {
 public:
  explicit PerformQueue(NSRunLoop* loop) : loop_(loop) {}

  // Returns NO when the queue was closed (the block is dropped).
  bool enqueue(std::function<void()> block, std::vector<std::string> modes,
               std::shared_ptr<PerformWaiter> waiter = nullptr);
  // Whether a queued block waits for this mode.
  bool hasBlocksFor(const std::string& mode, const std::vector<std::string>& commonModes) const;
  // Drops every block (their waiters are released) and refuses new ones.
  void close();

  bool prepare(std::int64_t now, int* timeoutMs) override;
  bool check(std::int64_t now) override;
  void dispatch() override;
  // A block may run the loop again (a nested run) and needs the blocks
  // behind it to be served there.
  bool canRecurse() const override { return true; }

 private:
  struct Item {
    std::function<void()> block;
    std::vector<std::string> modes;
    std::uint64_t sequence;
    std::shared_ptr<PerformWaiter> waiter;
  };
  bool hasServedItem() const;
  bool takeServedItem(std::uint64_t upTo, Item* item);

  NSRunLoop* loop_;
  mutable std::mutex lock_;
  std::deque<Item> items_;
  std::uint64_t nextSequence_ = 1;
  bool closed_ = false;
};
