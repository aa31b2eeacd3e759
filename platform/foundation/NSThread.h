#pragma once
// Threads, each with its own run loop. The main thread is the process's
// first thread; threads not started through NSThread (workers of the
// dispatch pool, std::thread) get an NSThread record on first asking.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"

class NSRunLoop;

class NSThread : public NSObject {
 public:
  // A thread that runs `body` (or main(), when a subclass overrides it)
  // once started.
  explicit NSThread(std::function<void()> body = {});
  ~NSThread() override;
  NS_DECLARE_CLASS(NSThread)

  // Makes and starts a thread running the body.
  static std::shared_ptr<NSThread> detachNewThread(std::function<void()> body);
  static std::shared_ptr<NSThread> currentThread();
  static std::shared_ptr<NSThread> mainThread();
  static bool isMainThread();
  static void sleepForTimeInterval(NSTimeInterval seconds);

  // Starts the thread; a second call does nothing. The thread keeps itself
  // alive until its body returns.
  void start();
  // The thread's body: runs the block given at creation.
  virtual void main();

  bool isMain() const { return isMain_; }
  std::string name() const;
  // Also the system thread name (first 15 bytes) once running.
  void setName(const std::string& name);
  // Only sets a flag for the body to look at.
  void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_; }
  bool isExecuting() const { return executing_; }
  bool isFinished() const { return finished_; }

  // The thread's run loop, made on first use (before the thread runs, when
  // asked from elsewhere, so performs can be queued for it). Dropped when
  // the thread ends.
  std::shared_ptr<NSRunLoop> runLoop();

 private:
  struct CurrentThreadRecord;
  static thread_local CurrentThreadRecord currentRecord;
  NSThread(bool isMain, bool running);
  void enterOnCurrentThread();
  void exitOnCurrentThread();
  void applySystemName();

  std::function<void()> body_;
  const bool isMain_;
  mutable std::mutex lock_;
  std::string name_;
  std::shared_ptr<NSRunLoop> runLoop_;
  bool started_ = false;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  bool onOwnThread_ = false;
};
