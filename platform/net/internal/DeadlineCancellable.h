#pragma once
// A GCancellable that cancels itself when its time is up, so that a call
// to a service that does not answer (a secret store that hangs, a bus that
// never replies) returns instead of waiting for ever.

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class DeadlineCancellable {
 public:
  explicit DeadlineCancellable(std::chrono::milliseconds limit);
  ~DeadlineCancellable();
  DeadlineCancellable(const DeadlineCancellable&) = delete;
  DeadlineCancellable& operator=(const DeadlineCancellable&) = delete;

  GCancellable* get() const { return cancellable_; }

 private:
  GCancellable* cancellable_;
  std::mutex lock_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watchdog_;
};
