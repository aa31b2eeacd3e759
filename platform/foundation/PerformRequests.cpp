/*
 * Hands actions to the run loop of a chosen thread, to a new thread, or to the current run loop
 * after a delay.
 */
#include "platform/foundation/PerformRequests.h"

void performOnMainThread(std::function<void()> action, bool waitUntilDone, const std::vector<NSRunLoopMode>& modes) {
  performOnThread(NSThread::mainThread(), std::move(action), waitUntilDone, modes);
}

void performOnThread(const std::shared_ptr<NSThread>& thread, std::function<void()> action, bool waitUntilDone,
                     const std::vector<NSRunLoopMode>& modes) {
  // Without a thread or an action nothing is queued, and a caller that asked to wait returns at
  // once.
  if (!thread || !action) return;
  auto loop = thread->runLoop();
  if (waitUntilDone) {
    loop->performInModesAndWait(std::move(action), modes);
  } else {
    loop->performInModes(std::move(action), modes);
  }
}

void performInBackground(std::function<void()> action) { NSThread::detachNewThread(std::move(action)); }

void performAfterDelay(const id& target, const std::string& selector, NSTimeInterval delay,
                       std::function<void()> action, const std::vector<NSRunLoopMode>& modes) {
  NSRunLoop::currentRunLoop()->performAfterDelay(target, selector, delay, std::move(action), modes);
}

// Looks at the calling thread's loop alone, so a request must be cancelled on the thread that made
// it; the same holds for the form with a selector.
void cancelPreviousPerformRequestsWithTarget(const NSObject* target) {
  NSRunLoop::currentRunLoop()->cancelPerformRequests(target);
}

void cancelPreviousPerformRequestsWithTarget(const NSObject* target, const std::string& selector) {
  NSRunLoop::currentRunLoop()->cancelPerformRequests(target, selector);
}
