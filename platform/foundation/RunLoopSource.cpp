/*
 * Implements a run loop input of three kinds: one that is never ready, one made ready by signal(),
 * and one that follows a file descriptor. The loop calls sourceCreated(), then prepare(), check()
 * and dispatch() while the input is active. Signals and changed conditions are stored first and
 * the loop is woken afterwards, so its next prepare() finds them. The lock covers the link to the
 * loop and invalidation, and is released before the loop is called.
 */
#include "platform/foundation/RunLoopSource.h"

#include <glib.h>

// The run loop hands the conditions to GLib as they are.
static_assert(unsigned{RunLoopSource::Readable} == unsigned{G_IO_IN});
static_assert(unsigned{RunLoopSource::Writable} == unsigned{G_IO_OUT});
static_assert(unsigned{RunLoopSource::Error} == unsigned{G_IO_ERR});
static_assert(unsigned{RunLoopSource::HangUp} == unsigned{G_IO_HUP});

namespace {
// poll reports these even when they were not asked for. A source waiting for Readable alone is
// therefore dispatched on a hang-up too, and its handler sees that condition.
constexpr unsigned kAlwaysReported = G_IO_ERR | G_IO_HUP | G_IO_NVAL;
}

std::shared_ptr<RunLoopSource> RunLoopSource::keepAliveSource() { return std::make_shared<RunLoopSource>(); }

std::shared_ptr<RunLoopSource> RunLoopSource::signalledSource(std::function<void()> handler) {
  auto source = std::make_shared<RunLoopSource>();
  source->kind_ = Kind::Signalled;
  source->handler_ = std::move(handler);
  return source;
}

std::shared_ptr<RunLoopSource> RunLoopSource::fileDescriptorSource(int fd, unsigned conditions,
                                                                   std::function<void(unsigned)> handler) {
  auto source = std::make_shared<RunLoopSource>();
  source->kind_ = Kind::FileDescriptor;
  source->fd_ = fd;
  source->conditions_ = conditions;
  source->fdHandler_ = std::move(handler);
  return source;
}

bool RunLoopSource::adoptRunLoop(const std::shared_ptr<NSRunLoop>& loop) {
  std::lock_guard guard(lock_);
  if (!valid_) return false;
  auto current = runLoop_.lock();
  // Adding the source to the same loop again succeeds, while a second loop is refused as long as
  // the first lives. The link is weak, so a source outliving its loop can be adopted anew.
  if (current) return current == loop;
  runLoop_ = loop;
  return true;
}

void RunLoopSource::signal() {
  if (kind_ != Kind::Signalled || !valid_) return;
  // Stays set until dispatch, so several signals before that give one handler call, and a signal
  // sent before a loop adopts the source is not lost.
  pending_ = true;
  std::shared_ptr<NSRunLoop> loop;
  {
    std::lock_guard guard(lock_);
    loop = runLoop_.lock();
  }
  if (loop) loop->wakeUp();
}

void RunLoopSource::setConditions(unsigned conditions) {
  if (kind_ != Kind::FileDescriptor) return;
  conditions_ = conditions;
  std::shared_ptr<NSRunLoop> loop;
  {
    std::lock_guard guard(lock_);
    loop = runLoop_.lock();
  }
  // prepare() hands the new conditions to GLib on the loop's thread.
  if (loop) loop->wakeUp();
}

void RunLoopSource::invalidate() {
  std::shared_ptr<NSRunLoop> loop;
  {
    std::lock_guard guard(lock_);
    if (!valid_) return;
    valid_ = false;
    loop = runLoop_.lock();
  }
  if (loop) loop->detachInput(this);
}

void RunLoopSource::sourceCreated(const RunLoopInputSource& source) {
  if (kind_ != Kind::FileDescriptor) return;
  source_ = source;
  polledConditions_ = conditions_;
  fdTag_ = source_.addDescriptor(fd_, polledConditions_);
}

// GLib wakes the loop on every change of the polled events, so they are only
// handed over when they differ.
void RunLoopSource::pollFor(unsigned conditions) {
  if (!fdTag_ || conditions == polledConditions_) return;
  polledConditions_ = conditions;
  source_.modifyDescriptor(fdTag_, conditions);
}

// A descriptor is not polled while its modes are not served, so a ready
// descriptor cannot keep waking a loop that will not serve it.
void RunLoopSource::activeChanged(bool active) {
  if (kind_ == Kind::FileDescriptor) pollFor(active ? conditions_.load() : 0u);
}

bool RunLoopSource::prepare(std::int64_t, int* timeoutMs) {
  *timeoutMs = -1;
  switch (kind_) {
    case Kind::KeepAlive:
      return false;
    case Kind::Signalled:
      return pending_;
    case Kind::FileDescriptor:
      // Picks up what setConditions() stored, possibly on another thread. Readiness is not known
      // until the poll, so check() decides.
      pollFor(conditions_);
      return false;
  }
  return false;
}

bool RunLoopSource::check(std::int64_t) {
  switch (kind_) {
    case Kind::KeepAlive:
      return false;
    case Kind::Signalled:
      return pending_;
    case Kind::FileDescriptor:
      return fdTag_ && (source_.readyConditions(fdTag_) & (conditions_ | kAlwaysReported)) != 0;
  }
  return false;
}

void RunLoopSource::dispatch() {
  if (!valid_) return;
  // The handler may drop the last outside reference to this source; this one keeps it alive until
  // dispatch returns.
  auto keepAlive = shared_from_this();
  switch (kind_) {
    case Kind::KeepAlive:
      break;
    case Kind::Signalled:
      // Cleared before the handler runs, so a signal sent during the handler leads to another
      // dispatch instead of being wiped out.
      pending_ = false;
      if (handler_) handler_();
      break;
    case Kind::FileDescriptor: {
      unsigned ready = fdTag_ ? source_.readyConditions(fdTag_) : 0;
      if (ready && fdHandler_) fdHandler_(ready);
      break;
    }
  }
}
