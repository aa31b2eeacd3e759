#pragma once
// Dispatch queues: serial queues (FIFO, one block at a time, often used as
// locks), concurrent queues (the global ones among them), and the main queue,
// whose blocks run on the main run loop in the common modes. Blocks of
// serial and concurrent queues run on the shared worker threads;
// dispatch_sync runs the block on the calling thread once the queue is its.
//
// dispatch_sync on a serial queue that the calling thread already holds (or
// on the main queue from the main thread) would wait for ever: it is caught
// in every build and ends the process with a message naming the queue.

#include <functional>
#include <memory>
#include <string>

using dispatch_block_t = std::function<void()>;

class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { Serial, Concurrent, Main };
  virtual ~DispatchQueue() = default;
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  virtual void async(dispatch_block_t block) = 0;
  virtual void sync(const dispatch_block_t& block) = 0;
  // Whether the calling thread is running a block of this queue (for the
  // main queue: is the main thread).
  virtual bool isCurrent() const;

 protected:
  DispatchQueue(std::string label, Kind kind) : label_(std::move(label)), kind_(kind) {}
  // Marks the calling thread as inside this queue while the block runs.
  void runMarked(const dispatch_block_t& block) const;

 private:
  const std::string label_;
  const Kind kind_;
};

using dispatch_queue_t = std::shared_ptr<DispatchQueue>;
