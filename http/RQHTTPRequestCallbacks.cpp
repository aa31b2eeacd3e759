// Delivery of a request's events on the main thread: the delegate's
// selector first (when it answers), then the block, then the owning queue.
// Receivers are read when a step runs, not when it is queued.

#include <utility>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/PerformRequests.h"

// Holds a request's blocks in one object, so releasing them takes a single pointer swap. The
// pointer to it stays null until the first setter runs, and fieldLock_ guards both the pointer and
// the fields.
struct RQHTTPRequest::Blocks {
  Block completion;
  Block failure;
  Block started;
  HeadersBlock headersReceived;
  ProgressBlock bytesReceived;
  ProgressBlock bytesSent;
  SizeBlock downloadSizeIncremented;
  SizeBlock uploadSizeIncremented;
  DataBlock dataReceived;
  Block proxyAuthenticationNeeded;
  Block authenticationNeeded;
  Block requestRedirected;
};

// The swap leaves the replaced block in the parameter, which is destroyed after the lock guard.
// Whatever the old block captured is therefore let go with fieldLock_ free; that mutex isn't
// recursive, so a destructor calling back into a setter under it would deadlock.
#define RQ_SET_BLOCK(setter, field)                                         \
  void RQHTTPRequest::setter(decltype(Blocks::field) block) {               \
    std::lock_guard<std::mutex> lock(fieldLock_);                           \
    if (!blocks_) blocks_ = std::make_shared<Blocks>();                     \
    std::swap(blocks_->field, block);                                       \
  }

RQ_SET_BLOCK(setStartedBlock, started)
RQ_SET_BLOCK(setHeadersReceivedBlock, headersReceived)
RQ_SET_BLOCK(setCompletionBlock, completion)
RQ_SET_BLOCK(setFailedBlock, failure)
RQ_SET_BLOCK(setBytesReceivedBlock, bytesReceived)
RQ_SET_BLOCK(setBytesSentBlock, bytesSent)
RQ_SET_BLOCK(setDownloadSizeIncrementedBlock, downloadSizeIncremented)
RQ_SET_BLOCK(setUploadSizeIncrementedBlock, uploadSizeIncremented)
RQ_SET_BLOCK(setDataReceivedBlock, dataReceived)
RQ_SET_BLOCK(setAuthenticationNeededBlock, authenticationNeeded)
RQ_SET_BLOCK(setProxyAuthenticationNeededBlock, proxyAuthenticationNeeded)
RQ_SET_BLOCK(setRequestRedirectedBlock, requestRedirected)

#undef RQ_SET_BLOCK

void RQHTTPRequest::releaseBlocksOnMainThread() {
  // Declared outside the locked scope so the blocks are only detached under the lock and handed on
  // after it. A step that runs later finds no blocks and skips that part, while a copy already
  // taken stays usable.
  std::shared_ptr<Blocks> released;
  {
    std::lock_guard<std::mutex> lock(fieldLock_);
    released.swap(blocks_);
  }
  if (released) releaseOnMainThread(std::move(released));
}

// The second argument is true only when the caller is already on the main thread; a request's own
// thread queues the step and goes on without waiting for it.
void RQHTTPRequest::performOnMainThreadWaitingWhenThere(std::function<void()> step) {
  performOnMainThread(std::move(step), NSThread::isMainThread());
}

// Divides in double and narrows only the result, so large byte counts keep their precision: 512 of
// 2048 gives 0.25.
void RQHTTPRequest::updateProgressIndicator(NSObject* const* indicator, std::uint64_t progress, std::uint64_t total,
                                            id callerToRetain) {
  // Nothing left to move (an empty body) is all of it done.
  auto fraction = total == 0 ? 1.0f : static_cast<float>(static_cast<double>(progress) / static_cast<double>(total));
  static const auto setProgress = RQSelector<float>::of("setProgress:", &RQProgressDelegate::setProgress);
  if (!setProgress.isAnsweredBy(*indicator)) return;
  std::lock_guard<std::recursive_mutex> lock(shared().progressLock);
  // Passes the address of the indicator's pointer rather than the pointer itself.
  performSelectorOnTarget(setProgress, indicator, std::move(callerToRetain), fraction);
}

// Copies a block (or an empty one) so it can run outside the lock.
#define RQ_BLOCK(request, field)                                            \
  ([&] {                                                                    \
    std::lock_guard<std::mutex> blockLock((request)->fieldLock_);           \
    return (request)->blocks_ ? (request)->blocks_->field : decltype(Blocks::field)(); \
  }())

// These accessors return copies, so a block already fetched survives a later setter or release. An
// unset one comes back empty: test it before calling.
RQHTTPRequest::ProgressBlock RQHTTPRequest::bytesSentBlock() const { return RQ_BLOCK(this, bytesSent); }
RQHTTPRequest::ProgressBlock RQHTTPRequest::bytesReceivedBlock() const { return RQ_BLOCK(this, bytesReceived); }
RQHTTPRequest::SizeBlock RQHTTPRequest::uploadSizeIncrementedBlock() const {
  return RQ_BLOCK(this, uploadSizeIncremented);
}
RQHTTPRequest::SizeBlock RQHTTPRequest::downloadSizeIncrementedBlock() const {
  return RQ_BLOCK(this, downloadSizeIncremented);
}
RQHTTPRequest::Block RQHTTPRequest::authenticationNeededBlock() const { return RQ_BLOCK(this, authenticationNeeded); }
RQHTTPRequest::Block RQHTTPRequest::proxyAuthenticationNeededBlock() const {
  return RQ_BLOCK(this, proxyAuthenticationNeeded);
}

void RQHTTPRequest::requestStarted() {
  // The captured shared pointer keeps the request alive until the step has run.
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self] {
    // Tested inside the step, so a request that fails between queueing and running announces no
    // start. A request with a main request, such as one made by HEADRequest, stays silent too.
    if (self->error() || self->mainRequest_) return;
    self->didStartSelector_.performOn(self->delegate(), self.get());
    if (auto block = RQ_BLOCK(self, started)) block();
    RQDelegateSelectors::requestStarted().performOn(self->queue().get(), self.get());
  });
}

void RQHTTPRequest::requestReceivedResponseHeaders(std::shared_ptr<NSDictionary> headers) {
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self, headers] {
    if (self->error() || self->mainRequest_) return;
    self->didReceiveResponseHeadersSelector_.performOn(self->delegate(), self.get(), headers);
    if (auto block = RQ_BLOCK(self, headersReceived)) block(headers);
    RQDelegateSelectors::didReceiveResponseHeaders().performOn(self->queue().get(), self.get(), headers);
  });
}

// Uses the fixed selector, where the start and header events use one stored in the request, and
// doesn't tell the queue.
void RQHTTPRequest::requestRedirected() {
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self] {
    if (self->error() || self->mainRequest_) return;
    RQDelegateSelectors::requestRedirected().performOn(self->delegate(), self.get());
    if (auto block = RQ_BLOCK(self, requestRedirected)) block();
  });
}

// Has no error test, so data queued before a failure is still delivered. Only the delegate and the
// block receive it.
void RQHTTPRequest::passOnReceivedData(std::shared_ptr<NSData> data) {
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self, data] {
    self->didReceiveDataSelector_.performOn(self->delegate(), self.get(), data);
    if (auto block = RQ_BLOCK(self, dataReceived)) block(data);
  });
}

// True when either receiver would take the data. The delegate is asked before the lock is taken,
// so its answer never runs under fieldLock_.
bool RQHTTPRequest::callerTakesReceivedData() const {
  if (didReceiveDataSelector_.isAnsweredBy(delegate())) return true;
  std::lock_guard<std::mutex> lock(fieldLock_);
  return blocks_ && blocks_->dataReceived;
}

void RQHTTPRequest::requestFinished() {
  // Tested before queueing, unlike the start event: an error set after this point doesn't hold
  // back the finished report.
  if (error() || mainRequest_) return;
  // A proxy script download tells the request waiting for it on its own
  // thread, which goes on from there.
  if (isPACFileRequest_) {
    reportOnOwnThread(&RQHTTPRequest::reportFinished);
    return;
  }
  auto self = this->self<RQHTTPRequest>();
  performOnMainThreadWaitingWhenThere([self] { self->reportFinished(); });
}

void RQHTTPRequest::reportOnOwnThread(void (RQHTTPRequest::*report)()) {
  // A synchronous request reports before this call returns.
  if (isSynchronous_) {
    (this->*report)();
    return;
  }
  // On a later turn of this thread's loop, once the event being handled has
  // let go of this request's lock: the waiting request takes its own lock to
  // go on, and holds it while it makes and starts this one.
  auto self = this->self<RQHTTPRequest>();
  // The report runs only while the loop runs in runLoopMode_. The get() is needed because
  // shared_ptr has no ->* operator.
  performAfterDelay(self, "reportToWaitingRequest", 0, [self, report] { (self.get()->*report)(); }, {runLoopMode_});
}

// The block is read after the delegate returns, so one the delegate sets or clears during its call
// takes effect. The queue hears last.
void RQHTTPRequest::reportFinished() {
  didFinishSelector_.performOn(delegate(), this);
  if (auto block = RQ_BLOCK(this, completion)) block();
  RQDelegateSelectors::requestFinished().performOn(queue().get(), this);
}

// Makes no checks of its own and has the signature reportOnOwnThread takes.
void RQHTTPRequest::reportFailure() {
  didFailSelector_.performOn(delegate(), this);
  if (auto block = RQ_BLOCK(this, failure)) block();
  RQDelegateSelectors::requestFailed().performOn(queue().get(), this);
}

#undef RQ_BLOCK
