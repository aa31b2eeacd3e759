#pragma once
// Units of work for operation queues. A plain operation runs main() inside
// start() on the thread that starts it and is finished when main() returns.
// A concurrent operation overrides start(), isExecuting() and isFinished()
// and announces the changes of "isExecuting" and "isFinished" through
// key-value observation itself; a queue learns that it ended only from the
// "isFinished" notice.
//
// An operation is ready when every dependency has finished, or as soon as
// it is cancelled (so a cancelled operation can leave its queue without
// waiting for work it will not do). Changes of readiness are announced as
// "isReady", cancellation as "isCancelled".

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

enum NSOperationQueuePriority : long {
  NSOperationQueuePriorityVeryLow = -8,
  NSOperationQueuePriorityLow = -4,
  NSOperationQueuePriorityNormal = 0,
  NSOperationQueuePriorityHigh = 4,
  NSOperationQueuePriorityVeryHigh = 8,
};

class NSOperation : public NSObject {
 public:
  NSOperation() = default;
  ~NSOperation() override;
  NS_DECLARE_CLASS(NSOperation)

  // Runs the operation on the calling thread: a cancelled operation only
  // becomes finished; otherwise it executes main() and then is finished.
  virtual void start();
  virtual void main() {}
  virtual void cancel();

  virtual bool isCancelled() const { return cancelled_; }
  virtual bool isExecuting() const { return executing_; }
  virtual bool isFinished() const { return finished_; }
  virtual bool isConcurrent() const { return false; }
  bool isAsynchronous() const { return isConcurrent(); }
  virtual bool isReady() const;

  // The operation does not become ready before `operation` has finished.
  // Adding an operation to itself, or twice, is ignored.
  void addDependency(const std::shared_ptr<NSOperation>& operation);
  void removeDependency(const std::shared_ptr<NSOperation>& operation);
  std::vector<std::shared_ptr<NSOperation>> dependencies() const;

  // Any value; the named levels are the usual ones. Among ready operations a
  // queue starts the one of the highest priority first.
  long queuePriority() const { return priority_; }
  void setQueuePriority(long priority) { priority_ = priority; }

  // Blocks the calling thread until the operation is finished.
  void waitUntilFinished();

  id valueForKey(const std::string& key) const override;
  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override;

 private:
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<NSOperation>> dependencies_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<long> priority_{NSOperationQueuePriorityNormal};
};
