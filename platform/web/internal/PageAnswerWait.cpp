#include "platform/web/internal/PageAnswerWait.h"

#include <glib.h>

#include <algorithm>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

// Generous: a page that takes longer is hung, and the caller gets "" or an
// empty bitmap rather than waiting forever.
constexpr double kLongestWaitSeconds = 10.0;
// How often the wait looks at its condition when nothing wakes it.
constexpr double kPollSeconds = 0.02;
constexpr const char kPageAnswerRunLoopMode[] = "QuorlinPageAnswerMode";

// The bound is the whole nest's, whichever pages its waits are for.
int waitDepth = 0;
gint64 outermostDeadline = 0;

}  // namespace

bool PageAnswerWait::waitFor(const std::function<bool()>& answered) const {
  if (answered()) return true;
  const std::shared_ptr<int> openDialogs = openScriptDialogs_;
  if (*openDialogs > 0) return false;
  if (waitDepth == 0) outermostDeadline = g_get_monotonic_time() + static_cast<gint64>(kLongestWaitSeconds * G_USEC_PER_SEC);
  const gint64 deadline = outermostDeadline;
  auto loop = NSRunLoop::mainRunLoop();
  ++waitDepth;
  bool reached = false;
  while (!(reached = answered()) && *openDialogs == 0) {
    const gint64 now = g_get_monotonic_time();
    if (now >= deadline) break;
    const double remaining = static_cast<double>(deadline - now) / G_USEC_PER_SEC;
    loop->runMode(kPageAnswerRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(std::min(remaining, kPollSeconds)));
  }
  --waitDepth;
  return reached;
}

void PageAnswerWait::scriptDialogClosed() {
  if (*openScriptDialogs_ > 0) --*openScriptDialogs_;
}
