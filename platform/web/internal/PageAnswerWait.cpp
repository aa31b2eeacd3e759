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
  const std::shared_ptr<PageState> page = page_;
  if (page->openScriptDialogs > 0 || !page->answering) return false;
  if (waitDepth == 0) outermostDeadline = g_get_monotonic_time() + static_cast<gint64>(kLongestWaitSeconds * G_USEC_PER_SEC);
  const gint64 deadline = outermostDeadline;
  auto loop = NSRunLoop::mainRunLoop();
  ++waitDepth;
  ++page->waits;
  bool reached = false;
  while (!(reached = answered()) && page->openScriptDialogs == 0 && page->answering) {
    const gint64 now = g_get_monotonic_time();
    if (now >= deadline) {
      page->answering = false;
      break;
    }
    const double remaining = static_cast<double>(deadline - now) / G_USEC_PER_SEC;
    loop->runMode(kPageAnswerRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(std::min(remaining, kPollSeconds)));
  }
  --page->waits;
  --waitDepth;
  return reached;
}

void PageAnswerWait::scriptDialogClosed() {
  if (page_->openScriptDialogs > 0) --page_->openScriptDialogs;
}

// Outside a wait the page may be asking from a script that soon ends, and
// nothing is lost by letting it.
void PageAnswerWait::stoppedScriptDialogAsked() {
  if (page_->waits > 0) page_->answering = false;
}

std::function<void()> PageAnswerWait::answerArrival() const {
  return [page = page_] { page->answering = true; };
}
