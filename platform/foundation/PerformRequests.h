#pragma once
// Running work on another thread's run loop, or later on this one.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSThread.h"

// Queues the action on the main run loop in the modes. With waitUntilDone
// the call returns after the action ran; on the main thread it then runs the
// action at once.
void performOnMainThread(std::function<void()> action, bool waitUntilDone,
                         const std::vector<NSRunLoopMode>& modes = {NSRunLoopCommonModes});

// The same for the run loop of the given thread. An action for a thread that
// has ended is dropped (a waiting caller returns).
void performOnThread(const std::shared_ptr<NSThread>& thread, std::function<void()> action, bool waitUntilDone,
                     const std::vector<NSRunLoopMode>& modes = {NSRunLoopCommonModes});

// Runs the action on a new thread.
void performInBackground(std::function<void()> action);

// Lets the reference go on the main thread: at once when called there, else
// handed over. An object of the main thread (a view, or one whose destructor
// touches main-thread state) must never end on the worker that happened to
// hold it last.
template <class T>
void releaseOnMainThread(std::shared_ptr<T>&& object) {
  performOnMainThread([held = std::move(object)]() mutable { held.reset(); }, NSThread::isMainThread());
}

// Runs the action on the current thread's run loop after the delay, in the
// modes (0: the next turn of the loop that serves them). The target is
// retained until then; target and selector name identify the request for
// cancellation.
void performAfterDelay(const id& target, const std::string& selector, NSTimeInterval delay,
                       std::function<void()> action,
                       const std::vector<NSRunLoopMode>& modes = {NSDefaultRunLoopMode});

// Cancels the current run loop's pending delayed performs for the target (of
// that selector only, in the second form).
void cancelPreviousPerformRequestsWithTarget(const NSObject* target);
void cancelPreviousPerformRequestsWithTarget(const NSObject* target, const std::string& selector);
