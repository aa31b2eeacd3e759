#include "http/RQHTTPRequest.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "http/CachedVariant.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoopSource.h"

namespace {

NSErrorPtr sharedError(int code, const char* description) { return RQHTTPRequestErrorMake(code, description); }

std::string exceptionName(const std::exception& exception) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(exception).name();
  std::free(demangled);
  return name;
}

// Code 10: the exception's name as description, its reason as failure
// reason, and underneath an error of the same code holding both.
NSErrorPtr unhandledExceptionError(const std::exception& exception) {
  auto exceptionInfo = NSDictionary::withStringKeys(
      {{"name", NSStr(exceptionName(exception))}, {"reason", NSStr(exception.what())}});
  auto underlying = NSError::errorWithDomain(RQHTTPRequestErrorDomain, RQUnhandledExceptionError, exceptionInfo);
  auto info = NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(exceptionName(exception))},
                                            {NSLocalizedFailureReasonErrorKey, NSStr(exception.what())},
                                            {NSUnderlyingErrorKey, underlying}});
  return NSError::errorWithDomain(RQHTTPRequestErrorDomain, RQUnhandledExceptionError, info);
}

}  // namespace

RQHTTPRequest::Shared::Shared()
    : requestTimedOutError(sharedError(RQRequestTimedOutErrorType, "The request timed out")),
      authenticationError(sharedError(RQAuthenticationErrorType, "Authentication needed")),
      requestCancelledError(sharedError(RQRequestCancelledErrorType, "The request was cancelled")),
      unableToCreateRequestError(sharedError(RQUnableToCreateRequestErrorType, "Unable to create request (bad url?)")),
      tooMuchRedirectionError(sharedError(RQTooMuchRedirectionErrorType,
                                          "The request failed because it redirected too many times")),
      queue(std::make_shared<NSOperationQueue>()) {
  queue->setMaxConcurrentOperationCount(4);
}

RQHTTPRequest::Shared& RQHTTPRequest::shared() {
  static Shared* state = new Shared();
  return *state;
}

// --- creation ---

RQHTTPRequest::RQHTTPRequest(NSURLPtr url) : timeOutSeconds_(defaultTimeOutSeconds()) {
  requestCookies_ = NSMutableArray::array();
  didStartSelector_ = RQDelegateSelectors::requestStarted();
  didReceiveResponseHeadersSelector_ = RQDelegateSelectors::didReceiveResponseHeaders();
  willRedirectSelector_ = RQDelegateSelectors::willRedirectToURL();
  didFinishSelector_ = RQDelegateSelectors::requestFinished();
  didFailSelector_ = RQDelegateSelectors::requestFailed();
  didReceiveDataSelector_ = RQDelegateSelectors::didReceiveData();
  // Not through setURL: a request nobody else holds yet needs no lock, and
  // taking it would order it after whatever lock its maker holds.
  url_ = std::move(url);
  downloadCache_ = defaultCache();
}

RQHTTPRequest::~RQHTTPRequest() {
  destroying_ = true;
  authenticationNeeded_ = RQNoAuthenticationNeededYet;
  request_.reset();
  cancelLoad();
  releaseHandshakeConnection();
  if (statusTimer_) statusTimer_->invalidate();
  releaseBlocksOnMainThread();
}

std::shared_ptr<RQHTTPRequest> RQHTTPRequest::requestWithURL(NSURLPtr url) {
  return std::make_shared<RQHTTPRequest>(std::move(url));
}

std::shared_ptr<RQHTTPRequest> RQHTTPRequest::requestWithURL(NSURLPtr url, RQCacheDelegate* cache, int cachePolicy) {
  auto request = requestWithURL(std::move(url));
  request->setDownloadCache(cache);
  request->setCachePolicy(cachePolicy);
  return request;
}

double RQHTTPRequest::defaultTimeOutSeconds() { return shared().defaultTimeOutSeconds; }
void RQHTTPRequest::setDefaultTimeOutSeconds(double seconds) { shared().defaultTimeOutSeconds = seconds; }

RQCacheDelegate* RQHTTPRequest::defaultCache() {
  std::lock_guard<std::mutex> lock(shared().classLock);
  return shared().defaultCache;
}

void RQHTTPRequest::setDefaultCache(RQCacheDelegate* cache) {
  std::lock_guard<std::mutex> lock(shared().classLock);
  shared().defaultCache = cache;
}

std::shared_ptr<NSOperationQueue> RQHTTPRequest::sharedQueue() { return shared().queue; }

// --- locked accessors ---

NSURLPtr RQHTTPRequest::url() const {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  return url_;
}

void RQHTTPRequest::setURL(NSURLPtr url) {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  if (url == url_ || (url && url_ && url->isEqual(url_.get()))) return;
  url_ = std::move(url);
  // The message and the challenges answered were those of the old URL.
  request_.reset();
  requestAuthentication_.reset();
  proxyAuthentication_.reset();
  redirectURL_.reset();
}

std::string RQHTTPRequest::requestMethod() const {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  return requestMethod_;
}

void RQHTTPRequest::setRequestMethod(const std::string& method) {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  requestMethod_ = method;
  // A kept connection that turns out closed makes the transport send the
  // request again: a PATCH, like a POST, must not reach the server twice.
  if (method == "POST" || method == "PUT" || method == "PATCH" || bodyIsPresent()) {
    shouldAttemptPersistentConnection_ = false;
  }
}

bool RQHTTPRequest::bodyIsPresent() const { return (postBody_ && postBody_->length() > 0) || !postBodyFilePath_.empty(); }

NSObject* RQHTTPRequest::delegate() const {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  return delegate_;
}

void RQHTTPRequest::setDelegate(NSObject* delegate) {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  delegate_ = delegate;
}

id RQHTTPRequest::queue() const {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  return queue_;
}

void RQHTTPRequest::setQueue(id queue) {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  queue_ = std::move(queue);
}

bool RQHTTPRequest::isCancelled() const {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  return cancelled_;
}

NSErrorPtr RQHTTPRequest::error() const {
  std::lock_guard<std::mutex> lock(fieldLock_);
  return error_;
}

void RQHTTPRequest::setError(NSErrorPtr error) {
  std::lock_guard<std::mutex> lock(fieldLock_);
  error_ = std::move(error);
}

std::shared_ptr<NSDictionary> RQHTTPRequest::responseHeaders() const {
  std::lock_guard<std::mutex> lock(fieldLock_);
  return responseHeaders_;
}

void RQHTTPRequest::setResponseHeaders(std::shared_ptr<NSDictionary> headers) {
  std::lock_guard<std::mutex> lock(fieldLock_);
  responseHeaders_ = std::move(headers);
}

// --- starting ---

void RQHTTPRequest::startAsynchronous() { sharedQueue()->addOperation(self<RQHTTPRequest>()); }

void RQHTTPRequest::start() {
  inProgress_ = true;
  auto self = this->self<RQHTTPRequest>();
  performOnThread(threadForRequest(this), [self] { self->main(); }, false);
}

void RQHTTPRequest::startSynchronous() {
  isSynchronous_ = true;
  runLoopMode_ = RQHTTPRequestRunLoopMode;
  {
    std::lock_guard<std::mutex> lock(fieldLock_);
    synchronousThread_ = NSThread::currentThread();
  }
  inProgress_ = true;
  if (!isCancelled() && !complete_) {
    main();
    auto runLoop = NSRunLoop::currentRunLoop();
    // Nothing of the request is on the loop while its delegate decides on a
    // redirect: this keeps the loop waiting for the answer (or a cancel).
    std::shared_ptr<RunLoopSource> answerWait;
    while (!complete_ || awaitsRedirectAnswer()) {
      if (awaitsRedirectAnswer() != static_cast<bool>(answerWait)) {
        if (answerWait) {
          runLoop->removeSource(answerWait, runLoopMode_);
          answerWait.reset();
        } else {
          answerWait = RunLoopSource::keepAliveSource();
          runLoop->addSource(answerWait, runLoopMode_);
        }
      }
      // Returns at once when nothing of this request is left to wait for, so
      // a request that can no longer complete does not spin for ever.
      if (!runLoop->runMode(runLoopMode_, NSDate::distantFuture()) && !complete_ && !readStreamIsScheduled_ &&
          !statusTimer_) {
        break;
      }
    }
    if (answerWait) runLoop->removeSource(answerWait, runLoopMode_);
  }
  inProgress_ = false;
}

bool RQHTTPRequest::awaitsRedirectAnswer() const { return complete_ && needsRedirect_ && !error() && !isCancelled(); }

void RQHTTPRequest::performOnRequestThread(std::function<void()> step) {
  std::shared_ptr<NSThread> synchronousThread;
  {
    std::lock_guard<std::mutex> lock(fieldLock_);
    synchronousThread = synchronousThread_.lock();
  }
  if (!synchronousThread) {
    performOnThread(threadForRequest(this), std::move(step), false);
    return;
  }
  // In the default mode too: a step that comes once startSynchronous has
  // returned runs (and finds nothing to do) the next time the thread's loop
  // runs at all, rather than being held for ever.
  performOnThread(synchronousThread, std::move(step), false, {runLoopMode_, NSDefaultRunLoopMode});
}

std::shared_ptr<NSThread> RQHTTPRequest::threadForRequest(RQHTTPRequest*) {
  Shared& state = shared();
  std::lock_guard<std::mutex> lock(state.classLock);
  if (!state.networkThread) {
    state.networkThread = std::make_shared<NSThread>(&RQHTTPRequest::runRequests);
    state.networkThread->setName("RQHTTPRequest");
    state.networkThread->start();
  }
  return state.networkThread;
}

void RQHTTPRequest::runRequests() {
  auto runLoop = NSRunLoop::currentRunLoop();
  // Never fires: it keeps the loop waiting when no stream is scheduled.
  runLoop->addSource(RunLoopSource::keepAliveSource(), NSDefaultRunLoopMode);
  for (;;) runLoop->runMode(NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(1e10));
}

// --- main ---

void RQHTTPRequest::main() {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  try {
    beginBackgroundTask();
    if (error()) {
      complete_ = true;
      markAsFinished();
      return;
    }
    complete_ = false;
    didUseCachedResponse_ = false;
    if (!url_) {
      failWithError(shared().unableToCreateRequestError);
      return;
    }
    if (!mainRequest_) {
      buildPostBody();
      // A body that could not be built has ended the request: neither part
      // of it nor the request without it goes out.
      if (complete_) return;
    }
    if (requestMethod_ != "GET") downloadCache_ = nullptr;

    if (!createRequestMessage()) {
      failWithError(shared().unableToCreateRequestError);
      return;
    }
    if (mainRequest_) mainRequest_->buildRequestHeaders();
    buildRequestHeaders();

    if (downloadCache_) {
      // The answer of an earlier attempt (a redirect's) is no answer for
      // this URL: the cache must not take it for one arriving.
      {
        std::lock_guard<std::mutex> fields(fieldLock_);
        responseHeaders_.reset();
      }
      if (cachePolicy_ == RQCachePolicyDefault) cachePolicy_ = downloadCache_->defaultCachePolicy();
      if (downloadCache_->canUseCachedDataForRequest(this)) {
        useDataFromCache();
        return;
      }
      if (cachePolicy_ & (RQCachePolicyRevalidateStale | RQCachePolicyRevalidateAlways)) {
        // Validators of an entry kept for other request fields would make a
        // "not modified" answer vouch for the wrong body.
        auto cached = downloadCache_->cachedResponseHeadersForURL(url_);
        if (cached && cachedVariantMatches(*cached, requestHeaders_.get())) {
          if (auto etag = cached->objectForKey("Etag")) addBuiltRequestHeader("If-None-Match", etag->description());
          if (auto modified = cached->objectForKey("Last-Modified")) {
            addBuiltRequestHeader("If-Modified-Since", modified->description());
          }
        }
      }
    }

    applyAuthorizationHeader();
    copyRequestHeadersIntoMessage();
    if (configureProxies()) startRequest();
  } catch (const std::exception& exception) {
    failWithError(unhandledExceptionError(exception));
  }
}

// --- stopping ---

void RQHTTPRequest::cancel() {
  auto self = this->self<RQHTTPRequest>();
  performOnRequestThread([self] { self->cancelOnRequestThread(); });
}

void RQHTTPRequest::cancelOnRequestThread() {
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  // A request resting until its delegate answers a redirect, or until the
  // delegate or the dialog supplies credentials, is complete but not
  // finished: cancelling still ends it.
  bool awaitsAnswer = !error() && (needsRedirect_ || authenticationNeeded_ != RQNoAuthenticationNeededYet);
  if (cancelled_ || (complete_ && !awaitsAnswer)) return;
  auto keepAlive = self<RQHTTPRequest>();
  // The load is cancelled while the request still counts as incomplete, so
  // a partial body or download is dropped rather than kept as if whole.
  cancelLoad();
  failWithError(shared().requestCancelledError);
  complete_ = true;
  willChangeValueForKey("isCancelled");
  cancelled_ = true;
  didChangeValueForKey("isCancelled");
}

void RQHTTPRequest::clearDelegatesAndCancel() {
  {
    std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
    delegate_ = nullptr;
    queue_.reset();
    downloadProgressDelegate_ = nullptr;
    uploadProgressDelegate_ = nullptr;
    releaseBlocksOnMainThread();
  }
  cancel();
}

void RQHTTPRequest::failWithError(NSErrorPtr theError) {
  complete_ = true;
  releaseHandshakeConnection();
  if (theError && theError->code() != RQAuthenticationErrorType && theError->code() != RQTooMuchRedirectionErrorType) {
    dropConnection();
    destroyReadStream();
  }
  if (connectionCanBeReused_ && connectionInfo_) {
    std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
    connectionInfo_->setObjectForKey(NSDate::dateWithTimeIntervalSinceNow(persistentConnectionTimeoutSeconds_),
                                     "expires");
  }
  if (isCancelled() || error()) return;
  if (mainRequest_ && (mainRequest_->isCancelled() || mainRequest_->error())) {
    // The request this one measured for has ended already and reported
    // so: it is told nothing more, and its error stays its own.
    setError(theError);
    if (inProgress_) markAsFinished();
    return;
  }

  if (downloadCache_ && (cachePolicy_ & RQCachePolicyFallBackOnFailure) &&
      downloadCache_->canUseCachedDataForRequest(this)) {
    useDataFromCache();
    return;
  }

  setError(theError);
  RQHTTPRequest* reporter = this;
  if (mainRequest_) {
    mainRequest_->setError(theError);
    reporter = mainRequest_;
  }
  if (reporter->isPACFileRequest_) {
    reporter->reportOnOwnThread(&RQHTTPRequest::reportFailure);
  } else {
    auto self = reporter->self<RQHTTPRequest>();
    performOnMainThreadWaitingWhenThere([self] { self->reportFailure(); });
  }
  if (inProgress_) markAsFinished();
}

// --- reading the response ---

bool RQHTTPRequest::isResponseCompressed() const {
  return !ResponseBodyDecoder::contentCodings(responseHeaders().get()).empty();
}

std::shared_ptr<NSData> RQHTTPRequest::responseData() const {
  if (!isResponseCompressed() || !shouldWaitToInflateCompressedResponses_) return rawResponseData_;
  return inflatedBody(nullptr);
}

std::shared_ptr<NSData> RQHTTPRequest::inflatedBody(NSErrorPtr* error) const {
  std::lock_guard<std::mutex> lock(inflationLock_);
  auto raw = rawResponseData_;
  // Inflated again only when the body is another one (a new attempt) or has
  // grown since.
  if (!raw || raw != inflatedFrom_ || raw->length() != inflatedFromLength_) {
    inflationError_.reset();
    inflatedResponseData_ =
        ResponseBodyDecoder::decodeData(ResponseBodyDecoder::contentCodings(responseHeaders().get()), raw.get(),
                                        &inflationError_);
    inflatedFrom_ = raw;
    inflatedFromLength_ = raw ? raw->length() : 0;
  }
  if (error) *error = inflationError_;
  return inflatedResponseData_;
}

std::shared_ptr<NSString> RQHTTPRequest::responseString() const {
  auto data = responseData();
  if (!data) return nullptr;
  return stringWithBytes(data->bytes(), data->length(), responseEncoding_);
}

// --- network activity ---

bool RQHTTPRequest::isNetworkInUse() {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  return shared().runningRequestCount != 0;
}

void RQHTTPRequest::setShouldUpdateNetworkActivityIndicator(bool on) {
  std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
  shared().shouldUpdateNetworkActivityIndicator = on;
}
