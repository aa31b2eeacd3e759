#pragma once
// Queues that start operations when they are ready, highest priority first
// (in the order added among equals), at most maxConcurrentOperationCount at
// a time. A queue retains an operation from addOperation until the
// operation announces "isFinished". Operations of ordinary queues start on
// the shared worker threads; those of the main queue on the main run loop,
// in the common modes, one at a time.
//
// The limit may change while the queue runs: a higher limit starts waiting
// operations at once, a lower one lets running operations end. A suspended
// queue starts nothing new; what runs goes on.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/NSOperation.h"

inline constexpr long NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

class NSOperationQueue : public NSObject {
 public:
  NSOperationQueue();
  ~NSOperationQueue() override;
  NS_DECLARE_CLASS(NSOperationQueue)

  static std::shared_ptr<NSOperationQueue> mainQueue();
  // The queue whose operation the calling thread is starting, if any.
  static std::shared_ptr<NSOperationQueue> currentQueue();

  // Adding an operation that is already in this queue, executing or finished
  // is a misuse and is ignored.
  virtual void addOperation(const std::shared_ptr<NSOperation>& operation);
  void addOperations(const std::vector<std::shared_ptr<NSOperation>>& operations, bool waitUntilFinished);
  void addOperationWithBlock(std::function<void()> block);

  // Operations added and not yet finished, in the order added.
  std::vector<std::shared_ptr<NSOperation>> operations() const;
  std::size_t operationCount() const;

  long maxConcurrentOperationCount() const;
  void setMaxConcurrentOperationCount(long count);
  // Widens (or narrows) the queue by `change` in one step under the queue's
  // own lock, so callers need no lock of theirs around the read and write,
  // and none is held while the widened queue starts operations.
  void changeMaxConcurrentOperationCountBy(long change);
  bool isSuspended() const;
  virtual void setSuspended(bool suspended);

  virtual void cancelAllOperations();
  void waitUntilAllOperationsAreFinished();

  std::string name() const;
  void setName(std::string name);

  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override;

 private:
  struct Entry {
    std::shared_ptr<NSOperation> operation;
    bool started = false;
  };
  struct MainQueueTag {};
  void startReadyOperations();
  void operationEnded(NSOperation* operation);
  void launch(const std::shared_ptr<NSOperation>& operation);
  long effectiveLimitLocked() const;

 public:
  explicit NSOperationQueue(MainQueueTag);

 private:
  const bool isMain_;
  mutable std::mutex lock_;
  std::vector<Entry> entries_;  // in the order added
  long maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
  bool suspended_ = false;
  std::string name_;
};
