/*
 * Moves an operation through ready, executing and finished, and announces each step by key-value
 * observation. An operation observes "isFinished" on its dependencies; when one ends, it checks
 * its own readiness and passes the news on as "isReady" to whoever observes it, such as a queue.
 * The dependency list is guarded by a non-recursive lock that isReady() takes itself, so isReady()
 * and the notices are called with that lock released.
 */
#include "platform/foundation/NSOperation.h"

#include <algorithm>
#include <condition_variable>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/internal/OperationKeys.h"

namespace {
// Wakes a thread waiting for an operation's "isFinished" notice.
class FinishWaiter : public NSObject {
 public:
  void observeValueForKeyPath(const std::string&, NSObject*, const std::shared_ptr<NSDictionary>&, void*) override {
    std::lock_guard guard(lock);
    changed.notify_all();
  }
  std::mutex lock;
  std::condition_variable changed;
};

}  // namespace

NSOperation::~NSOperation() {
  // By now weak pointers to this object have expired, so the records are found by address. Without
  // this they would stay in dependencies that live on.
  for (const auto& dependency : dependencies_) dependency->removeObserver(this);
}

void NSOperation::start() {
  if (isFinished() || isExecuting()) return;
  if (isCancelled()) {
    // A cancelled operation still has to announce its end, or a queue holding it would not let go
    // of it.
    willChangeValueForKey(kIsFinished);
    finished_ = true;
    didChangeValueForKey(kIsFinished);
    return;
  }
  willChangeValueForKey(kIsExecuting);
  executing_ = true;
  didChangeValueForKey(kIsExecuting);
  // Asked again because an observer of "isExecuting", or another thread, may have cancelled since
  // the first check. Once main() runs, cancel() only sets the flag; main() has to look at it.
  if (!isCancelled()) main();
  // Both flags change between the outer and inner pairs of notices, so an observer told that
  // "isExecuting" ended already sees isFinished() as true.
  willChangeValueForKey(kIsFinished);
  willChangeValueForKey(kIsExecuting);
  executing_ = false;
  finished_ = true;
  didChangeValueForKey(kIsExecuting);
  didChangeValueForKey(kIsFinished);
}

void NSOperation::cancel() {
  if (cancelled_) return;
  // Cancelling makes a waiting operation ready, so one that still had unfinished dependencies
  // announces "isReady" around the "isCancelled" change. One that was ready already announces the
  // cancellation alone.
  bool wasReady = isReady();
  if (!wasReady) willChangeValueForKey(kIsReady);
  willChangeValueForKey(kIsCancelled);
  cancelled_ = true;
  didChangeValueForKey(kIsCancelled);
  if (!wasReady) didChangeValueForKey(kIsReady);
}

bool NSOperation::isReady() const {
  if (isCancelled()) return true;
  std::lock_guard guard(lock_);
  return std::all_of(dependencies_.begin(), dependencies_.end(),
                     [](const auto& dependency) { return dependency->isFinished(); });
}

void NSOperation::addDependency(const std::shared_ptr<NSOperation>& operation) {
  if (!operation || operation.get() == this) return;
  bool wasReady = isReady();
  {
    std::lock_guard guard(lock_);
    if (std::find(dependencies_.begin(), dependencies_.end(), operation) != dependencies_.end()) return;
    dependencies_.push_back(operation);
  }
  operation->addObserver(self<NSObject>(), kIsFinished);
  // Adding a dependency that has finished already leaves readiness as it was, and nothing is
  // announced.
  if (wasReady && !isReady()) {
    willChangeValueForKey(kIsReady);
    didChangeValueForKey(kIsReady);
  }
}

void NSOperation::removeDependency(const std::shared_ptr<NSOperation>& operation) {
  if (!operation) return;
  bool wasReady = isReady();
  {
    std::lock_guard guard(lock_);
    auto it = std::find(dependencies_.begin(), dependencies_.end(), operation);
    if (it == dependencies_.end()) return;
    dependencies_.erase(it);
  }
  operation->removeObserver(this, kIsFinished);
  if (!wasReady && isReady()) {
    willChangeValueForKey(kIsReady);
    didChangeValueForKey(kIsReady);
  }
}

std::vector<std::shared_ptr<NSOperation>> NSOperation::dependencies() const {
  std::lock_guard guard(lock_);
  return dependencies_;
}

void NSOperation::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                         const std::shared_ptr<NSDictionary>&, void*) {
  // A dependency finished: readiness may have changed.
  if (keyPath != kIsFinished || !object || !static_cast<NSOperation*>(object)->isFinished()) return;
  if (isReady()) {
    willChangeValueForKey(kIsReady);
    didChangeValueForKey(kIsReady);
  }
}

void NSOperation::waitUntilFinished() {
  auto waiter = std::make_shared<FinishWaiter>();
  addObserver(waiter, kIsFinished);
  {
    // The wait ends on the flag, not on the notice, so spurious wakeups do no harm. The 50 ms
    // limit covers an operation that finished before the waiter was registered or that changes its
    // state without a notice.
    std::unique_lock guard(waiter->lock);
    while (!isFinished()) waiter->changed.wait_for(guard, std::chrono::milliseconds(50));
  }
  removeObserver(waiter.get(), kIsFinished);
}

id NSOperation::valueForKey(const std::string& key) const {
  if (key == kIsFinished) return NSNumber::numberWithBool(isFinished());
  if (key == kIsExecuting) return NSNumber::numberWithBool(isExecuting());
  if (key == kIsCancelled) return NSNumber::numberWithBool(isCancelled());
  if (key == kIsReady) return NSNumber::numberWithBool(isReady());
  return nullptr;
}
