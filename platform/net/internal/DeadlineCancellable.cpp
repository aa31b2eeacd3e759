/*
 * A watchdog thread waits until the destructor sets done_ or the limit passes, and cancels in the
 * latter case.
 */
#include "platform/net/internal/DeadlineCancellable.h"

DeadlineCancellable::DeadlineCancellable(std::chrono::milliseconds limit) : cancellable_(g_cancellable_new()) {
  watchdog_ = std::thread([this, limit] {
    std::unique_lock<std::mutex> lock(lock_);
    if (!finished_.wait_for(lock, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
  });
}

DeadlineCancellable::~DeadlineCancellable() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    done_ = true;
  }
  finished_.notify_one();
  // Joined before the unref, so the thread cannot touch a released cancellable.
  watchdog_.join();
  g_object_unref(cancellable_);
}
