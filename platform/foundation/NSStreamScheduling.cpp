// Events of a stream scheduled on a run loop: one signalled source per
// stream, signalled again after each event for as long as the stream has
// more to report, so the delegate's reads pace the stream.

#include "platform/foundation/NSStream.h"
#include "platform/foundation/RunLoopSource.h"

NSStream::~NSStream() {
  if (eventSource_) eventSource_->invalidate();
}

void NSStream::open() {
  openStream();
  if (eventSource_) eventSource_->signal();
}

void NSStream::close() {
  closeStream();
  if (eventSource_) eventSource_->invalidate();
  eventSource_.reset();
}

void NSStream::scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (!eventSource_) {
    std::weak_ptr<NSStream> weakSelf = self<NSStream>();
    eventSource_ = RunLoopSource::signalledSource([weakSelf] {
      if (auto stream = weakSelf.lock()) stream->reportNextEvent();
    });
  }
  runLoop->addSource(eventSource_, mode);
  eventSource_->signal();
}

void NSStream::removeFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (eventSource_) runLoop->removeSource(eventSource_, mode);
}

void NSStream::reportNextEvent() {
  NSStreamEvent event = NSStreamEventNone;
  bool more = false;
  if (status_ == NSStreamStatusError || status_ == NSStreamStatusAtEnd) {
    if (!endReported_) event = status_ == NSStreamStatusError ? NSStreamEventErrorOccurred : NSStreamEventEndEncountered;
    endReported_ = true;
  } else if (status_ == NSStreamStatusOpen && !openReported_) {
    event = NSStreamEventOpenCompleted;
    openReported_ = true;
    more = true;
  } else if (status_ == NSStreamStatusOpen) {
    event = readinessEvent();
    more = event != NSStreamEventNone;
  }
  if (event == NSStreamEventNone) return;
  // The delegate may close the stream or let it go: it stays alive for the
  // call, and a closed one has no source left to signal.
  auto keepAlive = self<NSStream>();
  if (delegate_) delegate_->streamHandleEvent(this, event);
  if (eventSource_ && (more || status_ == NSStreamStatusError || status_ == NSStreamStatusAtEnd)) {
    eventSource_->signal();
  }
}
