/*
 * Runs a batch of HTTP requests as one operation queue, passing their events to a single delegate
 * and adding their bytes into shared upload and download progress. A new queue is suspended:
 * requests are added first, then go() starts them. In accurate mode, a GET added before go() is
 * made to wait for a HEAD request of its own. Requests report back through the request... methods,
 * which move the byte counters and lower requestsCount_; when that count reaches zero the delegate
 * is told that the queue has finished.
 */
#include "http/RQNetworkQueue.h"

#include "platform/foundation/NSException.h"

namespace {

// Two steps above the highest named priority, so a waiting HEAD request is picked ahead of
// ordinary requests that are also ready.
constexpr long kHEADRequestPriority = NSOperationQueuePriorityVeryHigh + 2;

const RQSelector<float>& setProgressSelector() {
  static const auto selector = RQSelector<float>::of("setProgress:", &RQProgressDelegate::setProgress);
  return selector;
}

}  // namespace

RQNetworkQueue::RQNetworkQueue() {
  setMaxConcurrentOperationCount(4);
  setSuspended(true);
}

// Requests still queued may have other owners and outlive the queue, so their link to it is cut
// here.
RQNetworkQueue::~RQNetworkQueue() {
  for (const auto& operation : operations()) {
    if (auto request = std::dynamic_pointer_cast<RQHTTPRequest>(operation)) request->setQueue(nullptr);
  }
}

// The queue has to be owned by a shared_ptr, as it is here, because addOperation and the progress
// methods call shared_from_this().
std::shared_ptr<RQNetworkQueue> RQNetworkQueue::queue() { return std::make_shared<RQNetworkQueue>(); }

std::shared_ptr<RQNetworkQueue> RQNetworkQueue::makeQueueOfOwnClass() const {
  return std::make_shared<RQNetworkQueue>();
}

void RQNetworkQueue::go() { setSuspended(false); }

void RQNetworkQueue::reset() {
  // Comes before the delegate and selectors are cleared, so anything a request reports during this
  // call still reaches them.
  cancelAllOperations();
  delegate_ = nullptr;
  downloadProgressDelegate_ = nullptr;
  uploadProgressDelegate_ = nullptr;
  requestDidStartSelector_ = {};
  requestDidReceiveResponseHeadersSelector_ = {};
  requestDidFailSelector_ = {};
  requestDidFinishSelector_ = {};
  queueDidFinishSelector_ = {};
  setSuspended(true);
}

void RQNetworkQueue::cancelAllOperations() {
  // Only the byte counters start over. requestsCount_ keeps its value, since requestFinished and
  // requestFailed lower it as requests end.
  bytesUploadedSoFar_ = 0;
  totalBytesToUpload_ = 0;
  bytesDownloadedSoFar_ = 0;
  totalBytesToDownload_ = 0;
  NSOperationQueue::cancelAllOperations();
}

void RQNetworkQueue::setUploadProgressDelegate(NSObject* receiver) {
  uploadProgressDelegate_ = receiver;
  resetProgressDelegate(&uploadProgressDelegate_);
}

void RQNetworkQueue::setDownloadProgressDelegate(NSObject* receiver) {
  downloadProgressDelegate_ = receiver;
  resetProgressDelegate(&downloadProgressDelegate_);
}

void RQNetworkQueue::resetProgressDelegate(NSObject* const* field) {
  // Hands over the address of the field, not the receiver in it, which lets the receiver be read
  // when the call is made.
  RQHTTPRequest::performSelectorOnTarget(setProgressSelector(), field, nullptr, 0.0f);
}

void RQNetworkQueue::addOperation(const std::shared_ptr<NSOperation>& operation) {
  auto request = std::dynamic_pointer_cast<RQHTTPRequest>(operation);
  if (!request) {
    NSException::raise("AttemptToAddInvalidRequest",
                       "Attempted to add an object that was not an RQHTTPRequest to an RQNetworkQueue");
  }
  ++requestsCount_;
  // Before the body is built: a body that cannot be built fails the request
  // there and then, and the queue must hear of it to count it as ended.
  request->setQueue(shared_from_this());
  if (showAccurateProgress_) {
    request->buildPostBody();
    // Once go() has run, an added GET gets no HEAD request, so the order of adding and starting
    // matters.
    if (request->requestMethod() == "GET" && isSuspended()) {
      auto head = request->HEADRequest();
      {
        std::lock_guard<std::mutex> lock(mainRequestsLock_);
        // Recorded before the HEAD request is queued, so the entry exists by the time
        // observeValueForKeyPath looks for it. The map shares ownership of the main request until
        // then.
        mainRequestsOfHEADRequests_[head.get()] = request;
      }
      addHEADOperation(head);
      // Set before the main request itself is queued below, so it cannot start ahead of its HEAD
      // request.
      request->addDependency(head);
      if (request->shouldResetDownloadProgress()) {
        resetProgressDelegate(&downloadProgressDelegate_);
        request->setShouldResetDownloadProgress(false);
      }
    }
    requestIncrementUploadSizeBy(request.get(), static_cast<std::int64_t>(request->postLength()));
  } else {
    // Without accurate sizes a request counts as one unit each way: three requests add 3 to both
    // totals.
    ++totalBytesToDownload_;
    ++totalBytesToUpload_;
  }
  if (request->shouldResetUploadProgress()) {
    resetProgressDelegate(&uploadProgressDelegate_);
    request->setShouldResetUploadProgress(false);
  }
  request->setShowAccurateProgress(showAccurateProgress_);
  NSOperationQueue::addOperation(request);
}

// Ignores anything that is not an RQHTTPRequest, where addOperation raises, and leaves
// requestsCount_ unchanged.
void RQNetworkQueue::addHEADOperation(const std::shared_ptr<NSOperation>& operation) {
  auto request = std::dynamic_pointer_cast<RQHTTPRequest>(operation);
  if (!request) return;
  request->setRequestMethod("HEAD");
  request->setQueuePriority(kHEADRequestPriority);
  request->setShowAccurateProgress(true);
  request->setQueue(shared_from_this());
  NSOperationQueue::addOperation(request);
}

void RQNetworkQueue::observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                                            const std::shared_ptr<NSDictionary>& change, void* context) {
  NSOperationQueue::observeValueForKeyPath(keyPath, object, change, context);
  if (keyPath != "isFinished" || !static_cast<NSOperation*>(object)->isFinished()) return;
  // Declared before the lock so that it is destroyed after it: if this is the last reference, the
  // request's destructor runs with the mutex already released.
  std::shared_ptr<RQHTTPRequest> released;
  std::lock_guard<std::mutex> lock(mainRequestsLock_);
  auto found = mainRequestsOfHEADRequests_.find(object);
  // Operations that are not a recorded HEAD request, main requests among them, stop here.
  if (found == mainRequestsOfHEADRequests_.end()) return;
  released = std::move(found->second);
  mainRequestsOfHEADRequests_.erase(found);
}

// Copies settings only. Queued requests, counts and byte totals stay behind, and the copy starts
// suspended like any new queue.
std::shared_ptr<RQNetworkQueue> RQNetworkQueue::copyWithZone() const {
  auto copy = makeQueueOfOwnClass();
  copy->setDelegate(delegate_);
  copy->setRequestDidStartSelector(requestDidStartSelector_);
  copy->setRequestDidReceiveResponseHeadersSelector(requestDidReceiveResponseHeadersSelector_);
  copy->setRequestWillRedirectSelector(requestWillRedirectSelector_);
  copy->setRequestDidFinishSelector(requestDidFinishSelector_);
  copy->setRequestDidFailSelector(requestDidFailSelector_);
  copy->setQueueDidFinishSelector(queueDidFinishSelector_);
  // The setter also sends 0 to the receiver, so copying resets an indicator that both queues now
  // share.
  copy->setUploadProgressDelegate(uploadProgressDelegate_);
  copy->setDownloadProgressDelegate(downloadProgressDelegate_);
  copy->setShouldCancelAllRequestsOnFailure(shouldCancelAllRequestsOnFailure_);
  copy->setShowAccurateProgress(showAccurateProgress_);
  copy->setUserInfo(userInfo_ ? userInfo_->copy() : nullptr);
  return copy;
}

// --- what the requests report ---

void RQNetworkQueue::requestStarted(RQHTTPRequest* request) { requestDidStartSelector_.performOn(delegate_, request); }

void RQNetworkQueue::requestDidReceiveResponseHeaders(RQHTTPRequest* request, std::shared_ptr<NSDictionary> headers) {
  requestDidReceiveResponseHeadersSelector_.performOn(delegate_, request, std::move(headers));
}

void RQNetworkQueue::requestWillRedirectToURL(RQHTTPRequest* request, NSURLPtr url) {
  requestWillRedirectSelector_.performOn(delegate_, request, std::move(url));
}

void RQNetworkQueue::requestFinished(RQHTTPRequest* request) {
  // Lowered before the delegate is called, while requestEnded runs after it. With two requests the
  // count goes 2 to 1 and nothing more happens, then 1 to 0 and the queue's finish follows the
  // last request's own.
  --requestsCount_;
  requestDidFinishSelector_.performOn(delegate_, request);
  requestEnded();
}

void RQNetworkQueue::requestFailed(RQHTTPRequest* request) {
  --requestsCount_;
  requestDidFailSelector_.performOn(delegate_, request);
  requestEnded();
  // Skipped when the failed request was the last one. With three requests, the first failure
  // leaves 2 and cancels those, which also zeroes the byte counters.
  if (shouldCancelAllRequestsOnFailure_ && requestsCount_ > 0) cancelAllOperations();
}

void RQNetworkQueue::requestEnded() {
  if (requestsCount_ == 0) queueDidFinishSelector_.performOn(delegate_, this);
}

void RQNetworkQueue::requestDidReceiveBytes(RQHTTPRequest*, std::int64_t bytes) {
  // Counted even with no delegate set, so one attached later is shown the full amount at the next
  // report.
  bytesDownloadedSoFar_ += static_cast<std::uint64_t>(bytes);
  if (downloadProgressDelegate_) {
    RQHTTPRequest::updateProgressIndicator(&downloadProgressDelegate_, bytesDownloadedSoFar_, totalBytesToDownload_,
                                           shared_from_this());
  }
}

void RQNetworkQueue::requestDidSendBytes(RQHTTPRequest*, std::int64_t bytes) {
  bytesUploadedSoFar_ += static_cast<std::uint64_t>(bytes);
  if (uploadProgressDelegate_) {
    RQHTTPRequest::updateProgressIndicator(&uploadProgressDelegate_, bytesUploadedSoFar_, totalBytesToUpload_,
                                           shared_from_this());
  }
}

void RQNetworkQueue::requestIncrementDownloadSizeBy(RQHTTPRequest*, std::int64_t amount) {
  // A negative amount lowers the total, because the unsigned addition wraps: 100 with -30 gives
  // 70.
  totalBytesToDownload_ += static_cast<std::uint64_t>(amount);
}

void RQNetworkQueue::requestIncrementUploadSizeBy(RQHTTPRequest*, std::int64_t amount) {
  totalBytesToUpload_ += static_cast<std::uint64_t>(amount);
}

void RQNetworkQueue::authenticationNeededForRequest(RQHTTPRequest* request) {
  RQDelegateSelectors::authenticationNeeded().performOn(delegate_, request);
}

void RQNetworkQueue::proxyAuthenticationNeededForRequest(RQHTTPRequest* request) {
  RQDelegateSelectors::proxyAuthenticationNeeded().performOn(delegate_, request);
}

// Answers on behalf of the delegate for the authentication and redirect calls, so a caller asking
// the queue learns whether the delegate would handle them.
bool RQNetworkQueue::respondsToSelector(const std::string& name) const {
  if (name == kAuthenticationNeeded) return RQDelegateSelectors::authenticationNeeded().isAnsweredBy(delegate_);
  if (name == kProxyAuthenticationNeeded) {
    return RQDelegateSelectors::proxyAuthenticationNeeded().isAnsweredBy(delegate_);
  }
  if (name == kWillRedirectToURL) {
    // Needs both a configured selector and a delegate that answers it.
    return requestWillRedirectSelector_ && requestWillRedirectSelector_.isAnsweredBy(delegate_);
  }
  // The only operations of its protocols the queue leaves to others.
  return name != kRequestRedirected && name != kDidReceiveData && name != setProgressSelector().name();
}
