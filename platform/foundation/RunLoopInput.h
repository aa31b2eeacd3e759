#pragma once
// Something a run loop watches: a timer, a signalled source, a file
// descriptor or the queue of performs. Each input is one GLib source on the
// loop's context; the loop asks the input only while it runs in one of the
// modes the input was added for, so inputs of other modes neither fire nor
// wake the loop.

#include <glib.h>

#include <cstdint>

class RunLoopInput {
 public:
  virtual ~RunLoopInput() = default;

  // Called on the loop's thread while the input is active. `now` is the
  // monotonic clock in microseconds. Returns whether the input is ready;
  // otherwise may shorten *timeoutMs (-1: no time-out of its own).
  virtual bool prepare(GSource* source, std::int64_t now, int* timeoutMs) = 0;
  // After the loop polled: whether the input is ready now.
  virtual bool check(GSource* source, std::int64_t now) = 0;
  virtual void dispatch(GSource* source) = 0;

  // Once, right after the GLib source was made and before it is attached.
  virtual void sourceCreated(GSource* source) {}
  // The loop entered or left a mode of the input (file descriptors stop
  // being polled while inactive, so a ready descriptor cannot spin the loop).
  virtual void activeChanged(GSource* source, bool active) {}
  // Whether a nested run of the loop inside this input's dispatch may
  // dispatch it again.
  virtual bool canRecurse() const { return false; }
  // The loop's thread has ended and the loop let the input go.
  virtual void runLoopEnded() {}
};
