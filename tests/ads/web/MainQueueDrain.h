#pragma once
// Waits until the work already queued for the main thread has run: the main
// dispatch queue, then the main operation queue, the road that delayed
// bridge posts and openings travel.

#include <memory>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSOperationQueue.h"
#include "tests/support/RunLoopTestHelpers.h"

inline bool drainMainQueues() {
  auto done = std::make_shared<bool>(false);
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 0), dispatch_get_main_queue(), [done] {
    NSOperationQueue::mainQueue()->addOperationWithBlock([done] { *done = true; });
  });
  return runMainLoopUntil([done] { return *done; }, 30);
}
