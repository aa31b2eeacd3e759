#pragma once
// Something a run loop watches: a timer, a signalled source, a file
// descriptor or the queue of performs. The loop watches each input through
// a source of its own; it asks the input only while it runs in one of the
// modes the input was added for, so inputs of other modes neither fire nor
// wake the loop.

#include <cstdint>

// The loop's source for one input (defined by the run loop's implementation).
struct RunLoopGatedSource;

// The input's hold on the source its loop made for it, through which the
// input has the loop poll file descriptors. Handed to the input by
// RunLoopInput::sourceCreated; valid until the input is detached from that
// loop. Used on the loop's thread only. Conditions are RunLoopSource's
// Condition values.
class RunLoopInputSource {
 public:
  // Identifies a polled descriptor of the source; null for none.
  using DescriptorTag = void*;

  // A handle to no source: adds no descriptor, reports nothing ready.
  RunLoopInputSource() = default;
  explicit operator bool() const { return source_ != nullptr; }

  // Has the loop poll `fd` for the conditions while it waits.
  DescriptorTag addDescriptor(int fd, unsigned conditions);
  // Changes the conditions the descriptor is polled for (0: not polled).
  void modifyDescriptor(DescriptorTag tag, unsigned conditions);
  // The conditions the last poll found on the descriptor.
  unsigned readyConditions(DescriptorTag tag) const;

 private:
  friend class NSRunLoop;
  explicit RunLoopInputSource(RunLoopGatedSource* source) : source_(source) {}
  RunLoopGatedSource* source_ = nullptr;
};

class RunLoopInput {
 public:
  virtual ~RunLoopInput() = default;

  // Called on the loop's thread while the input is active. `now` is the
  // monotonic clock in microseconds. Returns whether the input is ready;
  // otherwise may shorten *timeoutMs (-1: no time-out of its own).
  virtual bool prepare(std::int64_t now, int* timeoutMs) = 0;
  // After the loop polled: whether the input is ready now.
  virtual bool check(std::int64_t now) = 0;
  virtual void dispatch() = 0;

  // Once, right after the loop made its source for the input and before it
  // watches it; again after each re-attachment.
  virtual void sourceCreated(const RunLoopInputSource& source) {}
  // The loop entered or left a mode of the input (file descriptors stop
  // being polled while inactive, so a ready descriptor cannot spin the loop).
  virtual void activeChanged(bool active) {}
  // Whether a nested run of the loop inside this input's dispatch may
  // dispatch it again.
  virtual bool canRecurse() const { return false; }
  // The loop's thread has ended and the loop let the input go.
  virtual void runLoopEnded() {}
};
