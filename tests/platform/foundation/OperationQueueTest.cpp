/*
 * Runs operations through NSOperationQueue and checks how many run at once, in what order they
 * start, and how they end. The helpers make this visible from the test thread: some operations
 * wait inside their block until released, others log that they ran, and one kind ends only when
 * told to. A test typically adds operations, polls for a state with eventually(), releases them,
 * and waits for them to finish before it reads the results. Gate and Journal must outlive their
 * operations, whose blocks keep a pointer to them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSThread.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Polls a condition that other threads make true; the deadline only guards
// against a hang.
bool eventually(const std::function<bool()>& condition) {
  // Uses the steady clock, so a change of the system time can neither cut the wait short nor
  // prolong it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Operations that stay inside main() until the gate opens.
struct Gate {
  // Guards `open`. The two counters are atomic instead, so a test can poll them while operations
  // wait.
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};

  std::shared_ptr<NSBlockOperation> operation() {
    return NSBlockOperation::blockOperationWithBlock([this] {
      int now = ++inside;
      // Raises `most` to `now` unless a higher value is already there. A failed exchange reloads
      // `seen`: if now is 2 and another thread has just stored 3, the loop ends without writing
      // the 2 over it.
      for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::unique_lock guard(lock);
      // The predicate lets an operation that arrives after release() pass straight through, and
      // sends one that wakes without cause back to waiting.
      opened.wait(guard, [this] { return open; });
      --inside;
    });
  }
  void release() {
    // Setting `open` under the lock closes the gap in which an operation has seen it false but is
    // not yet waiting, and would miss the notice.
    std::lock_guard guard(lock);
    open = true;
    opened.notify_all();
  }
};

// Keeps the order in which operations ran.
struct Journal {
  // Needed because operations may run on several threads. Tests read `entries` without it only
  // when no operation can be writing: after the wait, or while the queue is suspended.
  std::mutex lock;
  std::vector<std::string> entries;
  std::shared_ptr<NSBlockOperation> operation(std::string name) {
    // Copies the name, because the block runs after this call has returned.
    return NSBlockOperation::blockOperationWithBlock([this, name] {
      std::lock_guard guard(lock);
      entries.push_back(name);
    });
  }
};

TEST(OperationQueue, KeepsToTheConcurrencyLimitAndFollowsChangesOfIt) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  Gate gate;
  for (int i = 0; i < 3; ++i) queue->addOperation(gate.operation());
  ASSERT_TRUE(eventually([&] { return gate.inside == 1; }));
  // Counts the operation in progress as well as the two still waiting.
  EXPECT_EQ(queue->operationCount(), 3u);

  // The gate is shut, so no operation ends and frees a place. The two waiting ones can start only
  // because raising the limit starts them.
  queue->setMaxConcurrentOperationCount(3);
  EXPECT_TRUE(eventually([&] { return gate.inside == 3; }));
  gate.release();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue->operationCount(), 0u);
  EXPECT_EQ(gate.most, 3);
}

TEST(OperationQueue, WidensByAStepAndStartsWhatTheWiderQueueAllows) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  Gate gate;
  for (int i = 0; i < 2; ++i) queue->addOperation(gate.operation());
  ASSERT_TRUE(eventually([&] { return gate.inside == 1; }));
  queue->changeMaxConcurrentOperationCountBy(1);
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 2);
  EXPECT_TRUE(eventually([&] { return gate.inside == 2; }));
  // Narrowing leaves the two operations already running alone; both still wait at the gate and
  // finish after release().
  queue->changeMaxConcurrentOperationCountBy(-1);
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
  gate.release();
  queue->waitUntilAllOperationsAreFinished();

  auto unlimited = std::make_shared<NSOperationQueue>();
  unlimited->changeMaxConcurrentOperationCountBy(1);
  // A step leaves the default setting as it is; one added to that constant would turn it into a
  // different limit.
  EXPECT_EQ(unlimited->maxConcurrentOperationCount(), NSOperationQueueDefaultMaxConcurrentOperationCount);
}

TEST(OperationQueue, StartsReadyOperationsByPriorityAndWaitsForDependencies) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  // Holds the queue until all five are in it. Otherwise `low` could start the moment it was added,
  // before there was anything to choose from.
  queue->setSuspended(true);
  Journal journal;
  auto low = journal.operation("low");
  low->setQueuePriority(NSOperationQueuePriorityLow);
  auto high = journal.operation("high");
  high->setQueuePriority(NSOperationQueuePriorityHigh);
  // Above the highest named level, but it must wait for `low`.
  auto afterLow = journal.operation("afterLow");
  afterLow->setQueuePriority(10);
  afterLow->addDependency(low);
  auto normal = journal.operation("normal");
  auto normalToo = journal.operation("normalToo");
  for (const auto& operation : {low, high, afterLow, normal, normalToo}) queue->addOperation(operation);

  EXPECT_FALSE(afterLow->isReady());
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  // `high` leads because afterLow, though above it in priority, is not ready. The two normal ones
  // keep the order they were added in, then `low` runs, and only its end makes afterLow ready.
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"high", "normal", "normalToo", "low", "afterLow"}));
}

TEST(OperationQueue, DependencyOnAnOperationOfAnotherQueue) {
  auto first = std::make_shared<NSOperationQueue>();
  auto second = std::make_shared<NSOperationQueue>();
  Gate gate;
  auto blocker = gate.operation();
  Journal journal;
  auto dependent = journal.operation("dependent");
  dependent->addDependency(blocker);
  // Queued before its dependency, so the second queue has to hold it while the blocker is not yet
  // in any queue.
  second->addOperation(dependent);
  first->addOperation(blocker);
  ASSERT_TRUE(eventually([&] { return gate.inside == 1; }));
  // Checked while the blocker is known to be waiting at the gate and so cannot have finished.
  EXPECT_FALSE(dependent->isExecuting() || dependent->isFinished());
  gate.release();
  dependent->waitUntilFinished();
  EXPECT_EQ(journal.entries.size(), 1u);
}

TEST(OperationQueue, CancelledOperationsLeaveWithoutRunningEvenWhenTheirDependenciesWait) {
  auto queue = std::make_shared<NSOperationQueue>();
  Journal journal;
  // It is not started anywhere and so does not finish; cancelling is the only way out for
  // `waiting`.
  auto never = std::make_shared<NSOperation>();  // never added anywhere
  auto waiting = journal.operation("waiting");
  waiting->addDependency(never);
  auto plain = journal.operation("plain");
  queue->setSuspended(true);
  queue->addOperation(waiting);
  queue->addOperation(plain);
  queue->cancelAllOperations();
  EXPECT_TRUE(waiting->isCancelled());
  // Cancelling makes an operation ready although its dependency is unfinished. Without that the
  // queue could not get rid of it, and the wait below would not return.
  EXPECT_TRUE(waiting->isReady());
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(journal.entries.empty());
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_TRUE(plain->isFinished());
}

TEST(OperationQueue, SuspendedQueueStartsNothingUntilResumed) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setSuspended(true);
  Journal journal;
  queue->addOperation(journal.operation("a"));
  queue->addOperationWithBlock([&] {
    std::lock_guard guard(journal.lock);
    journal.entries.push_back("b");
  });
  // Gives a queue that disregarded the suspension time to run something, since only waiting can
  // show that nothing starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(journal.entries.empty());
  EXPECT_EQ(queue->operations().size(), 2u);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  // Only the number is compared: no limit is set, so a and b may run side by side and log in
  // either order.
  EXPECT_EQ(journal.entries.size(), 2u);
}

// An operation that starts work elsewhere and ends when told to.
class ConcurrentOperation : public NSOperation {
 public:
  // Tells the queue that the return of start() is not the end of the operation; here start() only
  // sets a flag and returns.
  bool isConcurrent() const override { return true; }
  bool isExecuting() const override { return executing; }
  bool isFinished() const override { return finished; }
  void start() override {
    // The notices around the change are what tell observers about it, since the flag itself is a
    // plain member that announces nothing.
    willChangeValueForKey("isExecuting");
    executing = true;
    didChangeValueForKey("isExecuting");
  }
  // Both flags are set before either closing notice goes out, so an observer told of one change
  // finds the other already made. isFinished closes last.
  void end() {
    willChangeValueForKey("isFinished");
    willChangeValueForKey("isExecuting");
    executing = false;
    finished = true;
    didChangeValueForKey("isExecuting");
    didChangeValueForKey("isFinished");
  }
  // Atomic because start() runs wherever the queue calls it while the test thread polls.
  std::atomic<bool> executing{false};
  std::atomic<bool> finished{false};
};

TEST(OperationQueue, ConcurrentOperationHoldsItsPlaceUntilItAnnouncesItsEnd) {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  auto first = std::make_shared<ConcurrentOperation>();
  auto second = std::make_shared<ConcurrentOperation>();
  queue->addOperation(first);
  queue->addOperation(second);
  ASSERT_TRUE(eventually([&] { return first->isExecuting(); }));
  // By now start() has returned for the first operation, so a queue that took that for its end
  // would have time to start the second.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(second->isExecuting());
  // Ends it from a thread unknown to the queue, so the notice must be heard wherever it is sent
  // from.
  std::thread([&] { first->end(); }).join();
  ASSERT_TRUE(eventually([&] { return second->isExecuting(); }));
  EXPECT_EQ(queue->operationCount(), 1u);
  second->end();
  EXPECT_TRUE(eventually([&] { return queue->operationCount() == 0; }));
}

// Records the key-value notices it is sent.
class NoticeRecorder : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const std::shared_ptr<NSDictionary>&,
                              void*) override {
    // Notices arrive on whichever thread makes the change.
    std::lock_guard guard(lock);
    keys.push_back(keyPath);
  }
  std::mutex lock;
  std::vector<std::string> keys;
};

TEST(Operation, AnnouncesExecutingAndFinishedAndCancelled) {
  auto operation = NSBlockOperation::blockOperationWithBlock([] {});
  auto recorder = std::make_shared<NoticeRecorder>();
  for (const char* key : {"isExecuting", "isFinished", "isCancelled"}) operation->addObserver(recorder, key);
  operation->start();
  // isExecuting comes twice, once when it turns true and once when it turns false, and isFinished
  // follows. Nothing is sent for isCancelled.
  EXPECT_EQ(recorder->keys, (std::vector<std::string>{"isExecuting", "isExecuting", "isFinished"}));
  EXPECT_TRUE(operation->isFinished());
  EXPECT_FALSE(operation->isExecuting());

  auto cancelled = NSBlockOperation::blockOperationWithBlock([] { FAIL() << "a cancelled operation ran"; });
  auto second = std::make_shared<NoticeRecorder>();
  cancelled->addObserver(second, "isCancelled");
  cancelled->addObserver(second, "isFinished");
  cancelled->cancel();
  cancelled->cancel();
  cancelled->start();
  // The second cancel() adds no notice, and start() on a cancelled operation announces its end
  // without running the block.
  EXPECT_EQ(second->keys, (std::vector<std::string>{"isCancelled", "isFinished"}));
}

TEST(MainOperationQueue, RunsOperationsOnTheMainThreadInOrder) {
  auto queue = NSOperationQueue::mainQueue();
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
  std::vector<int> order;
  std::atomic<bool> allOnMain{true};
  std::thread([&] {
    for (int i = 0; i < 5; ++i) {
      queue->addOperationWithBlock([&, i] {
        // These variables are touched only on the main thread once the adding thread is joined, so
        // `order` needs no lock.
        allOnMain = allOnMain && NSThread::isMainThread();
        order.push_back(i);
      });
    }
  }).join();
  // The main thread sat in join() until now. The blocks need its run loop to turn, so the test
  // drives the loop instead of blocking in a wait.
  ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(allOnMain);
}

}  // namespace
