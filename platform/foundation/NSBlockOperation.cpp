/*
 * Collects blocks under a lock and runs a copy of the list with the lock released, so a block may
 * add another without deadlock; the added one misses the current run.
 */
#include "platform/foundation/NSBlockOperation.h"

std::shared_ptr<NSBlockOperation> NSBlockOperation::blockOperationWithBlock(std::function<void()> block) {
  auto operation = std::make_shared<NSBlockOperation>();
  operation->addExecutionBlock(std::move(block));
  return operation;
}

void NSBlockOperation::addExecutionBlock(std::function<void()> block) {
  if (!block) return;
  std::lock_guard guard(blocksLock_);
  blocks_.push_back(std::move(block));
}

void NSBlockOperation::main() {
  std::vector<std::function<void()>> blocks;
  {
    std::lock_guard guard(blocksLock_);
    blocks = blocks_;
  }
  for (const auto& block : blocks) block();
}
