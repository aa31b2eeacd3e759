#pragma once
// An input source of a run loop. Three kinds:
// - a keep-alive source (no handler) never fires; added to a mode, it gives
//   the loop something to wait for, so a thread's `run()` does not return
//   for want of inputs (what a port does for a long-lived thread);
// - a signalled source runs its handler on the loop's thread once after one
//   or more signal() calls, when the loop runs in one of its modes;
// - a file-descriptor source runs its handler with the ready conditions
//   while the descriptor is ready, in the source's modes only (the
//   descriptor is not even polled in other modes).
// A source belongs to the first loop it is added to; invalidate() takes it
// off that loop for good.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/RunLoopInput.h"

class RunLoopSource : public RunLoopInput, public std::enable_shared_from_this<RunLoopSource> {
 public:
  // Conditions of a file-descriptor source (poll(2)'s POLLIN, POLLOUT,
  // POLLERR and POLLHUP bits).
  enum Condition : unsigned {
    Readable = 1,
    Writable = 4,
    Error = 8,
    HangUp = 16,
  };

  static std::shared_ptr<RunLoopSource> keepAliveSource();
  static std::shared_ptr<RunLoopSource> signalledSource(std::function<void()> handler);
  // `conditions`: Readable and/or Writable; errors and hang-ups are always
  // reported. The handler gets the conditions that hold.
  static std::shared_ptr<RunLoopSource> fileDescriptorSource(int fd, unsigned conditions,
                                                             std::function<void(unsigned)> handler);

  // Marks a signalled source pending and wakes its loop. Any thread.
  void signal();
  // Changes the conditions a file-descriptor source waits for. Any thread.
  void setConditions(unsigned conditions);
  // Removes the source from its loop in every mode; it never fires again.
  void invalidate();
  bool isValid() const { return valid_; }

  // Run loop side.
  bool adoptRunLoop(const std::shared_ptr<NSRunLoop>& loop);
  bool prepare(std::int64_t now, int* timeoutMs) override;
  bool check(std::int64_t now) override;
  void dispatch() override;
  void sourceCreated(const RunLoopInputSource& source) override;
  void activeChanged(bool active) override;
  void runLoopEnded() override { valid_ = false; }

  RunLoopSource() = default;

 private:
  enum class Kind { KeepAlive, Signalled, FileDescriptor };
  Kind kind_ = Kind::KeepAlive;
  std::function<void()> handler_;
  std::function<void(unsigned)> fdHandler_;
  int fd_ = -1;
  std::atomic<unsigned> conditions_{0};
  std::atomic<bool> pending_{false};
  std::atomic<bool> valid_{true};
  std::mutex lock_;
  std::weak_ptr<NSRunLoop> runLoop_;
  // On the loop's thread only.
  void pollFor(unsigned conditions);
  RunLoopInputSource source_;
  RunLoopInputSource::DescriptorTag fdTag_ = nullptr;
  unsigned polledConditions_ = 0;
};
