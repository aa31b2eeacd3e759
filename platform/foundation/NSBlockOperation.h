/*
 * Declares an operation built from blocks, whose list is guarded by a lock so that it can be added
 * to while main runs.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/NSOperation.h"

// An operation that runs its blocks one after another.
class NSBlockOperation : public NSOperation {
 public:
  static std::shared_ptr<NSBlockOperation> blockOperationWithBlock(std::function<void()> block);
  NS_DECLARE_CLASS(NSBlockOperation)
  void addExecutionBlock(std::function<void()> block);
  void main() override;

 private:
  std::mutex blocksLock_;
  std::vector<std::function<void()>> blocks_;
};
