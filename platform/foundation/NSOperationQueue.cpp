/*
 * Holds operations in the order added and starts them as readiness, priority and the limit allow.
 * addOperation, notices from operations, a changed limit and the end of a suspension all lead to
 * startReadyOperations, which claims one entry at a time and passes it to launch. launch runs it
 * on a worker or the main thread, and operationEnded then removes the entry and looks for the next
 * one. The queue's lock guards the entries and settings; it is not recursive, so it is released
 * before calling operations, whose notices can come straight back here.
 */
#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>
#include <thread>

#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/internal/OperationKeys.h"
#include "platform/foundation/internal/WorkerPool.h"

namespace {
// Set by launch around start(), one value per thread. It is weak, so a worker thread does not keep
// a queue alive.
thread_local std::weak_ptr<NSOperationQueue> startingQueue;

// hardware_concurrency() may return 0 when the count is unknown; the floor makes that 2, while 8
// hardware threads give 8.
long defaultConcurrency() { return std::max(2L, static_cast<long>(std::thread::hardware_concurrency())); }
}  // namespace

NSOperationQueue::NSOperationQueue() : isMain_(false) {}

// Public in the class because std::make_shared has to reach it from mainQueue().
NSOperationQueue::NSOperationQueue(MainQueueTag) : isMain_(true), maxConcurrent_(1), name_("NSOperationQueue Main Queue") {}

NSOperationQueue::~NSOperationQueue() {
  for (const auto& entry : entries_) entry.operation->removeObserver(this);
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue() {
  static const auto queue = std::make_shared<NSOperationQueue>(MainQueueTag{});
  return queue;
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::currentQueue() {
  // The queue of the operation being started wins even on the main thread; the main queue is the
  // answer there only when no such queue is set. Other threads get null.
  if (auto queue = startingQueue.lock()) return queue;
  return NSThread::isMainThread() ? mainQueue() : nullptr;
}

void NSOperationQueue::addOperation(const std::shared_ptr<NSOperation>& operation) {
  if (!operation || operation->isExecuting() || operation->isFinished()) return;
  {
    std::lock_guard guard(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.operation == operation; });
    if (it != entries_.end()) return;
    // The entry goes in before the observers are registered, so a notice that arrives at once
    // finds it in the list.
    entries_.push_back({operation, false});
  }
  auto me = self<NSObject>();
  operation->addObserver(me, kIsFinished);
  operation->addObserver(me, kIsReady);
  operation->addObserver(me, kIsCancelled);
  // Needed even though notices are observed: an operation that is ready already may send no
  // "isReady" notice to set it going.
  startReadyOperations();
}

void NSOperationQueue::addOperations(const std::vector<std::shared_ptr<NSOperation>>& operations,
                                     bool waitUntilFinished) {
  for (const auto& operation : operations) addOperation(operation);
  if (!waitUntilFinished) return;
  for (const auto& operation : operations) {
    if (operation) operation->waitUntilFinished();
  }
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
  addOperation(NSBlockOperation::blockOperationWithBlock(std::move(block)));
}

std::vector<std::shared_ptr<NSOperation>> NSOperationQueue::operations() const {
  std::lock_guard guard(lock_);
  std::vector<std::shared_ptr<NSOperation>> result;
  result.reserve(entries_.size());
  for (const auto& entry : entries_) result.push_back(entry.operation);
  return result;
}

std::size_t NSOperationQueue::operationCount() const {
  std::lock_guard guard(lock_);
  return entries_.size();
}

long NSOperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard guard(lock_);
  return maxConcurrent_;
}

void NSOperationQueue::setMaxConcurrentOperationCount(long count) {
  {
    std::lock_guard guard(lock_);
    // Any negative count means the default, so -5 is stored as -1. Zero is kept and starts nothing
    // until the limit is raised.
    maxConcurrent_ = count < 0 ? NSOperationQueueDefaultMaxConcurrentOperationCount : count;
  }
  startReadyOperations();
}

void NSOperationQueue::changeMaxConcurrentOperationCountBy(long change) {
  {
    // The result stops at zero: a limit of 2 changed by -5 becomes 0, not a negative number that
    // would read as the default.
    std::lock_guard guard(lock_);
    // An unlimited queue stays unlimited.
    if (maxConcurrent_ >= 0) maxConcurrent_ = std::max(0L, maxConcurrent_ + change);
  }
  startReadyOperations();
}

bool NSOperationQueue::isSuspended() const {
  std::lock_guard guard(lock_);
  return suspended_;
}

void NSOperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard guard(lock_);
    suspended_ = suspended;
  }
  if (!suspended) startReadyOperations();
}

void NSOperationQueue::cancelAllOperations() {
  // Works on a copy, because cancel() sends notices that re-enter startReadyOperations, which
  // takes the lock and may lead to entries being removed.
  for (const auto& operation : operations()) operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
  // Repeated because operations can be added during the wait, and because an operation counts as
  // finished slightly before operationEnded takes it off the list.
  for (;;) {
    auto pending = operations();
    if (pending.empty()) return;
    for (const auto& operation : pending) operation->waitUntilFinished();
  }
}

std::string NSOperationQueue::name() const {
  std::lock_guard guard(lock_);
  return name_;
}

void NSOperationQueue::setName(std::string name) {
  std::lock_guard guard(lock_);
  name_ = std::move(name);
}

void NSOperationQueue::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                              const std::shared_ptr<NSDictionary>&, void*) {
  auto* operation = static_cast<NSOperation*>(object);
  if (keyPath == kIsFinished) {
    // A notice sent while the operation does not report itself finished leaves its entry, and its
    // place under the limit, alone.
    if (operation->isFinished()) operationEnded(operation);
  } else {
    startReadyOperations();
  }
}

// The caller must hold the lock, which is not taken here.
long NSOperationQueue::effectiveLimitLocked() const {
  return maxConcurrent_ == NSOperationQueueDefaultMaxConcurrentOperationCount ? defaultConcurrency() : maxConcurrent_;
}

// Readiness and priority are asked without holding the queue's lock: an
// operation may answer them under a lock of its own, which it also holds
// while it announces changes to this queue.
void NSOperationQueue::startReadyOperations() {
  for (;;) {
    std::vector<std::shared_ptr<NSOperation>> candidates;
    {
      std::lock_guard guard(lock_);
      if (suspended_) return;
      // A started entry counts against the limit until operationEnded erases it, so a concurrent
      // operation keeps its place after its start() has returned.
      long running = std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.started; });
      if (running >= effectiveLimitLocked()) return;
      for (const auto& entry : entries_) {
        if (!entry.started) candidates.push_back(entry.operation);
      }
    }
    std::shared_ptr<NSOperation> best;
    long bestPriority = 0;
    for (const auto& operation : candidates) {
      if (!operation->isReady()) continue;
      long priority = operation->queuePriority();
      // The strict comparison keeps the earliest among equals: priorities 0, 4, 4 pick the second
      // operation. The test for an empty best lets a first candidate of -8 in, although
      // bestPriority begins at 0.
      if (!best || priority > bestPriority) {
        best = operation;
        bestPriority = priority;
      }
    }
    if (!best) return;
    {
      // The lock was free while the candidates were asked, so suspension, limit and entry are all
      // checked again before the claim.
      std::lock_guard guard(lock_);
      if (suspended_) return;
      long running = std::count_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.started; });
      if (running >= effectiveLimitLocked()) return;
      auto it = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return entry.operation == best; });
      // Another thread took it (or it ended) meanwhile: look again.
      if (it == entries_.end() || it->started) continue;
      // Marked under the lock and before launch, so that another thread in this function can
      // neither start the operation again nor overrun the limit.
      it->started = true;
    }
    launch(best);
  }
}

void NSOperationQueue::launch(const std::shared_ptr<NSOperation>& operation) {
  // Work waiting for a thread holds the operation strongly but the queue weakly. If the queue goes
  // away first, the operation still runs and only the bookkeeping is skipped.
  std::weak_ptr<NSOperationQueue> weakQueue = self<NSOperationQueue>();
  auto run = [weakQueue, operation] {
    // Saved and restored so that an operation started inside another one's start() on the same
    // thread does not change the outer one's currentQueue().
    auto previous = startingQueue;
    startingQueue = weakQueue;
    operation->start();
    startingQueue = previous;
    // A plain operation may end without announcing it through a subclass's
    // own notices; its start() returning finished is the end.
    if (operation->isFinished()) {
      if (auto queue = weakQueue.lock()) queue->operationEnded(operation.get());
    }
  };
  if (isMain_) {
    performOnMainThread(std::move(run), false);
  } else {
    WorkerPool::shared().submit(std::move(run));
  }
}

void NSOperationQueue::operationEnded(NSOperation* operation) {
  // Often called twice for one operation, by the "isFinished" notice and by launch; the second
  // call finds no entry and returns. This reference keeps the operation alive once its entry is
  // erased, until the observers are removed.
  std::shared_ptr<NSOperation> ended;
  {
    std::lock_guard guard(lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.operation.get() == operation; });
    // An operation that finishes without having been started (a misbehaving
    // subclass) is dropped as well: it will never run.
    if (it == entries_.end()) return;
    ended = std::move(it->operation);
    entries_.erase(it);
  }
  ended->removeObserver(this);
  startReadyOperations();
}
