/*
 * Runs one URL load over HTTP read streams and reports it to a delegate on the run loop it is
 * scheduled on. After start has asked the delegate, sendRequest builds the message and opens a
 * stream, whose events come back through handleEvent: first the header, then the body, then the
 * end. A followed redirect closes the stream and goes through sendRequest again within the same
 * load. Failure, success and cancelling all pass through endLoad, after which ended_ stays true. A
 * delegate may cancel inside a callback, so ended_ is tested again before the load goes on.
 */
#include "platform/net/NSURLConnection.h"

#include <cerrno>

#include "platform/net/internal/HTTPContentDecoder.h"
#include "platform/net/HTTPLocation.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/net/NSURLError.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoopSource.h"

namespace {
constexpr int kMaximumRedirects = 16;
// 65,536 bytes, which deliverBody takes from the stack; a larger value needs threads with room for
// it.
constexpr std::size_t kReadSize = 64 * 1024;

const char* descriptionForURLError(long code) {
  switch (code) {
    case NSURLErrorCancelled: return "cancelled";
    case NSURLErrorBadURL: return "bad URL";
    case NSURLErrorTimedOut: return "The request timed out.";
    case NSURLErrorUnsupportedURL: return "unsupported URL";
    case NSURLErrorCannotFindHost: return "A server with the specified hostname could not be found.";
    case NSURLErrorCannotConnectToHost: return "Could not connect to the server.";
    case NSURLErrorNetworkConnectionLost: return "The network connection was lost.";
    case NSURLErrorHTTPTooManyRedirects: return "too many HTTP redirects";
    case NSURLErrorRedirectToNonExistentLocation: return "redirect to non-existent location";
    case NSURLErrorBadServerResponse: return "The server returned a bad response.";
    case NSURLErrorCannotDecodeContentData: return "The response could not be decoded.";
    case NSURLErrorSecureConnectionFailed:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case NSURLErrorServerCertificateUntrusted: return "The certificate for this server is invalid.";
    default: return "An unknown error occurred.";
  }
}

// Errors are shown and logged: the failing URL in them carries no password.
NSErrorPtr URLError(long code, const std::string& url, const NSErrorPtr& underlying = nullptr) {
  auto userInfo = NSMutableDictionary::dictionary();
  userInfo->setObjectForKey(NSStr(descriptionForURLError(code)), NSLocalizedDescriptionKey);
  std::string shown = url;
  // The URL object is added only when the text parses as a URL; the string key below is set either
  // way.
  if (auto failingURL = NSURL::URLWithString(url)) {
    shown = failingURL->absoluteStringWithoutUserInfo();
    userInfo->setObjectForKey(NSURL::URLWithString(shown), NSURLErrorFailingURLErrorKey);
  }
  userInfo->setObjectForKey(NSStr(shown), NSURLErrorFailingURLStringErrorKey);
  if (underlying) userInfo->setObjectForKey(underlying, NSUnderlyingErrorKey);
  return NSError::errorWithDomain(NSURLErrorDomain, code, userInfo);
}

// Requests the server may get twice without harm. Only those share kept
// connections: the transport sends a request again on a new connection when
// a kept one turns out to have been closed, and a payment must never go out
// twice.
bool mayShareKeptConnection(const std::string& method) {
  // The comparison is exact, so "POST", "PATCH" and any name not in the list give false, and their
  // streams use a connection of their own.
  for (const char* idempotent : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"}) {
    if (method == idempotent) return true;
  }
  return false;
}

bool isRedirectStatus(int status) {
  // Other 3xx codes, such as 304, are delivered to the delegate as ordinary responses.
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The thread on which sendAsynchronousRequest loads: a run loop that runs
// for the whole process.
std::shared_ptr<NSThread> URLLoadingThread() {
  static const std::shared_ptr<NSThread> thread = [] {
    auto made = std::make_shared<NSThread>([] {
      auto loop = NSRunLoop::currentRunLoop();
      // With no source in the mode, runMode would return at once and the endless loop below would
      // spin instead of sleeping.
      loop->addSource(RunLoopSource::keepAliveSource(), NSDefaultRunLoopMode);
      for (;;) loop->runMode(NSDefaultRunLoopMode, NSDate::distantFuture());
    });
    made->setName("URL loading");
    made->start();
    return made;
  }();
  return thread;
}

// Collects a whole load for sendAsynchronousRequest.
class CollectingDelegate : public NSURLConnectionDataDelegate {
 public:
  CollectingDelegate(std::shared_ptr<NSOperationQueue> queue, NSURLConnection::CompletionHandler handler)
      : queue_(std::move(queue)), handler_(std::move(handler)) {}
  void connectionDidReceiveResponse(NSURLConnection&, const std::shared_ptr<NSURLResponse>& response) override {
    response_ = response;
    // Each response starts an empty body. Until one has come data_ is null and received bytes are
    // not collected.
    data_ = std::make_shared<NSMutableData>();
  }
  void connectionDidReceiveData(NSURLConnection&, const std::shared_ptr<NSData>& data) override {
    if (data_) data_->appendData(*data);
  }
  void connectionDidFinishLoading(NSURLConnection&) override {
    complete(response_, data_ ? data_ : std::make_shared<NSMutableData>(), nullptr);
  }
  void connectionDidFailWithError(NSURLConnection&, const NSErrorPtr& error) override {
    // The handler gets the response if one had arrived, but not the part of the body received
    // before the failure.
    complete(response_, nullptr, error);
  }

 private:
  // The handler may hold the last references to objects of the queue's
  // thread, views among them: it is called and let go there, and no copy
  // of it is left to die on the loading thread after the queue is done.
  void complete(std::shared_ptr<NSURLResponse> response, std::shared_ptr<NSData> data, NSErrorPtr error) {
    if (!handler_) return;
    // The handler moves into a shared box, so copies of the block share one handler instead of
    // each copying what it captured.
    auto handler = std::make_shared<NSURLConnection::CompletionHandler>(std::move(handler_));
    queue_->addOperationWithBlock([handler, response, data, error] {
      // Moved into a local, the handler and all it captured are destroyed when the block returns,
      // on the queue's thread, even if the loading thread still holds the box.
      auto call = std::move(*handler);
      call(response, data, error);
    });
  }
  std::shared_ptr<NSOperationQueue> queue_;
  NSURLConnection::CompletionHandler handler_;
  std::shared_ptr<NSURLResponse> response_;
  std::shared_ptr<NSMutableData> data_;
};
}  // namespace

// Codes from the CFNetwork domain pass through unchanged. ECONNREFUSED becomes "cannot connect"
// and any other POSIX code, such as EPIPE, "connection lost"; TLS errors split into an untrusted
// certificate and a failed secure connection. A null error or another domain stays "unknown". The
// stream's error is kept as the underlying one.
NSErrorPtr NSURLConnection::URLErrorFromStreamError(const NSErrorPtr& streamError, const std::string& url) {
  long code = NSURLErrorUnknown;
  if (streamError) {
    const std::string& domain = streamError->domain();
    if (domain == kCFErrorDomainCFNetwork) {
      code = static_cast<long>(streamError->code());
    } else if (domain == NSPOSIXErrorDomain) {
      code = streamError->code() == ECONNREFUSED ? NSURLErrorCannotConnectToHost : NSURLErrorNetworkConnectionLost;
    } else if (domain == NSOSStatusErrorDomain) {
      code = streamError->code() == kTLSErrorCertificate ? NSURLErrorServerCertificateUntrusted
                                                         : NSURLErrorSecureConnectionFailed;
    }
  }
  return URLError(code, url, streamError);
}

// With startImmediately the load goes on the calling thread's run loop, and the delegate is asked
// about the first request before this returns, so before the caller holds the connection.
std::shared_ptr<NSURLConnection> NSURLConnection::connectionWithRequest(
    std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLConnectionDataDelegate> delegate,
    bool startImmediately) {
  std::shared_ptr<NSURLConnection> connection(new NSURLConnection(std::move(request), std::move(delegate)));
  if (startImmediately) {
    connection->scheduleInRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
    connection->start();
  }
  return connection;
}

NSURLConnection::NSURLConnection(std::shared_ptr<NSURLRequest> request,
                                 std::shared_ptr<NSURLConnectionDataDelegate> delegate)
    : originalRequest_(request), currentRequest_(std::move(request)), delegate_(std::move(delegate)) {}

NSURLConnection::~NSURLConnection() {
  if (stream_) stream_->close();
  if (idleTimer_) idleTimer_->invalidate();
}

void NSURLConnection::scheduleInRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  if (!runLoop) return;
  // Remembered as well as passed on, because each stream that sendRequest opens, after a redirect
  // too, is put on these loops and modes.
  schedules_.emplace_back(runLoop, mode);
  if (stream_) stream_->scheduleInRunLoop(runLoop, mode);
}

void NSURLConnection::unscheduleFromRunLoop(const std::shared_ptr<NSRunLoop>& runLoop, const NSRunLoopMode& mode) {
  std::erase_if(schedules_, [&](const auto& schedule) {
    return schedule.first.lock() == runLoop && schedule.second == mode;
  });
  if (stream_) stream_->removeFromRunLoop(runLoop, mode);
}

void NSURLConnection::start() {
  // A connection loads once: a second start, or one after cancel, does nothing.
  if (started_ || ended_) return;
  started_ = true;
  // A running load keeps its connection alive, as a run loop would.
  selfWhileLoading_ = self<NSURLConnection>();
  if (schedules_.empty()) schedules_.emplace_back(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
  // The delegate may cancel in the callback below, which lets go of selfWhileLoading_; this
  // reference keeps the object alive until the method returns.
  auto keepAlive = self<NSURLConnection>();
  auto request = currentRequest_;
  // A local reference: cancelling inside a callback drops the connection's.
  if (auto delegate = delegate_) request = delegate->connectionWillSendRequestRedirectResponse(*this, request, nullptr);
  if (ended_) return;
  // The delegate may hand back a different request, or null to call the load off; then it ends
  // without a further callback.
  if (!request) {
    endLoad();
    return;
  }
  sendRequest(request);
}

// The delegate hears nothing of a cancelled load. A second call finds nothing left to end.
void NSURLConnection::cancel() { endLoad(); }

void NSURLConnection::endLoad() {
  // Released when this returns: the caller may hold the last reference.
  auto keepAlive = std::move(selfWhileLoading_);
  // Set before anything is torn down, since handleEvent, the idle timer and the queued failure in
  // sendRequest all test it and then do nothing.
  ended_ = true;
  if (stream_) {
    stream_->close();
    stream_.reset();
  }
  if (idleTimer_) {
    idleTimer_->invalidate();
    idleTimer_.reset();
  }
  // Lets go of the delegate, which may in turn hold this connection. Whoever still has to call it,
  // as fail and finish do, takes a copy first.
  delegate_.reset();
}

// Starts one exchange, for the first request and again for each followed redirect. State that
// belongs to one response is cleared here, while redirects_ keeps counting across the whole load.
void NSURLConnection::sendRequest(std::shared_ptr<NSURLRequest> request) {
  currentRequest_ = request;
  response_.reset();
  decoder_.reset();
  const NSURLPtr& url = request->URL();
  std::string urlText = url ? url->absoluteString() : "";
  auto message = HTTPMessage::requestMessage(request->HTTPMethod(), url);
  if (message) {
    for (const auto& [name, value] : request->headerFields().fields()) message->setHeaderFieldValue(name, value);
    if (!request->valueForHTTPHeaderField("Accept-Encoding")) {
      // Added to the message only, not to the request. handleResponseHeader relies on that: a
      // request that has this field chose its codings itself and gets its body as sent if the
      // coding cannot be decoded.
      message->setHeaderFieldValue("Accept-Encoding", "gzip, deflate");
    }
    // A "Cookie" field the request already has is left as it is, and the stored cookies are not
    // added to it.
    if (request->HTTPShouldHandleCookies() && !request->valueForHTTPHeaderField("Cookie")) {
      auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(url);
      if (auto header = NSHTTPCookie::requestHeaderFieldsWithCookies(*cookies)->objectForKey("Cookie")) {
        message->setHeaderFieldValue("Cookie", header->description());
      }
    }
    message->setBody(request->HTTPBody());
    applyURLCredentials(*message, url);
  }
  stream_ = message ? HTTPReadStream::streamForHTTPRequest(message) : nullptr;
  if (!stream_) {
    // Reported from the run loop, as every other outcome is.
    std::weak_ptr<NSURLConnection> weakSelf = self<NSURLConnection>();
    // Without a URL the fault is the URL; with one, the message or the stream did not accept it.
    long code = url ? NSURLErrorUnsupportedURL : NSURLErrorBadURL;
    for (const auto& [loop, mode] : schedules_) {
      if (auto runLoop = loop.lock()) {
        runLoop->performInModes([weakSelf, code, urlText] {
          if (auto connection = weakSelf.lock(); connection && !connection->ended_) {
            connection->fail(URLError(code, urlText));
          }
        }, {mode});
        // One loop is enough: queued on every schedule, the failure would be posted several times.
        break;
      }
    }
    return;
  }
  stream_->setAttemptPersistentConnection(mayShareKeptConnection(request->HTTPMethod()));
  std::weak_ptr<NSURLConnection> weakSelf = self<NSURLConnection>();
  // The stream keeps this callback and the connection keeps the stream, so a strong reference here
  // would close a cycle and neither would be freed.
  stream_->setClient(HTTPReadStream::HasBytesAvailable | HTTPReadStream::EndEncountered |
                         HTTPReadStream::ErrorOccurred,
                     [weakSelf](HTTPReadStream&, HTTPReadStream::Event event) {
                       if (auto connection = weakSelf.lock()) connection->handleEvent(event);
                     });
  for (const auto& [loop, mode] : schedules_) {
    if (auto runLoop = loop.lock()) stream_->scheduleInRunLoop(runLoop, mode);
  }
  // Comes last because the settings above apply when the stream opens, and events reach only a
  // client that is set, on a loop that is scheduled.
  stream_->open();
  restartIdleTimer();
}

// The timeout measures silence, not the length of the load, since each stream event starts it
// again. With 60 seconds, a download of ten minutes goes through as long as no gap between events
// reaches 60 seconds. A timeout of zero or less means no timer.
void NSURLConnection::restartIdleTimer() {
  if (idleTimer_) idleTimer_->invalidate();
  idleTimer_.reset();
  NSTimeInterval timeout = currentRequest_->timeoutInterval();
  if (timeout <= 0) return;
  std::weak_ptr<NSURLConnection> weakSelf = self<NSURLConnection>();
  idleTimer_ = NSTimer::timerWithTimeInterval(timeout, false, [weakSelf](NSTimer*) {
    if (auto connection = weakSelf.lock(); connection && !connection->ended_) {
      std::string url = connection->currentRequest_->URL()->absoluteString();
      connection->fail(URLError(NSURLErrorTimedOut, url));
    }
  });
  for (const auto& [loop, mode] : schedules_) {
    // A timer belongs to one loop: the first one the connection is on.
    if (auto runLoop = loop.lock(); runLoop && runLoop == schedules_.front().first.lock()) {
      runLoop->addTimer(idleTimer_, mode);
    }
  }
}

void NSURLConnection::handleEvent(unsigned event) {
  if (ended_) return;
  // Callbacks below may end the load and drop its reference to itself; this one keeps the members
  // valid until the method returns.
  auto keepAlive = self<NSURLConnection>();
  restartIdleTimer();
  // If the stream failed before any header came, handleResponseHeader gives true with response_
  // still null, so that the error branch below reports the failure.
  if (!response_ && !handleResponseHeader()) return;
  if (event == HTTPReadStream::ErrorOccurred) {
    fail(URLErrorFromStreamError(stream_->streamError(), currentRequest_->URL()->absoluteString()));
    return;
  }
  deliverBody();
  if (ended_) return;
  if (event == HTTPReadStream::EndEncountered) {
    // The stream can end in good order while the compressed data is cut short. That is reported as
    // a failure, so the delegate does not take part of a body for the whole.
    if (decoder_ && !decoder_->isComplete()) {
      fail(URLError(NSURLErrorCannotDecodeContentData, currentRequest_->URL()->absoluteString()));
      return;
    }
    finish();
  }
}

// Reads the response header once it is there. NO when the load goes on
// elsewhere (a redirect was followed, or the load ended) or the header has
// not arrived.
bool NSURLConnection::handleResponseHeader() {
  auto header = stream_->responseHeader();
  // True only for a failed stream, so that handleEvent goes on to report its error; otherwise the
  // next event tries again.
  if (!header) return stream_->streamStatus() == NSStreamStatusError;
  const NSURLPtr& url = currentRequest_->URL();
  response_ = std::make_shared<NSHTTPURLResponse>(url, header->responseStatusCode(), header->version(),
                                                  header->headerFields().fields());
  // Cookies are stored before a redirect is looked at, so that one set by a redirecting response,
  // as after a login, can already go with the next request.
  if (currentRequest_->HTTPShouldHandleCookies()) {
    auto cookies = NSHTTPCookie::cookiesWithResponseHeaderFields(*header->allHeaderFields(), url);
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(*cookies, url);
  }
  if (isRedirectStatus(response_->statusCode()) && !redirectTarget(*response_) &&
      response_->valueForHTTPHeaderField("Location")) {
    // Somewhere to go that is no URL, even with its stray bytes encoded.
    fail(URLError(NSURLErrorRedirectToNonExistentLocation, url->absoluteString()));
    return false;
  }
  if (answerChallengeWithURLCredentials(*header)) return false;
  if (auto next = redirectedRequest(*response_)) {
    auto delegate = delegate_;
    auto chosen = delegate ? delegate->connectionWillSendRequestRedirectResponse(*this, next, response_) : next;
    if (ended_) return false;
    // When the delegate returns null the redirect is not followed, and the redirecting response
    // itself is delivered below with its body.
    if (chosen) {
      // Sixteen redirects are followed; the seventeenth raises the count to 17 and fails the load.
      if (++redirects_ > kMaximumRedirects) {
        fail(URLError(NSURLErrorHTTPTooManyRedirects, url->absoluteString()));
        return false;
      }
      // The old stream has to be closed before sendRequest replaces stream_; the rest of the
      // redirect's body is not read.
      stream_->close();
      sendRequest(chosen);
      return false;
    }
  }
  // Looked at only once the response is known to be the one delivered, so an odd coding on a
  // followed redirect does no harm.
  if (auto coding = response_->valueForHTTPHeaderField("Content-Encoding")) {
    if (HTTPContentDecoder::canDecodeContentEncoding(*coding)) {
      decoder_ = HTTPContentDecoder::decoderForContentEncoding(*coding);
    } else if (!currentRequest_->valueForHTTPHeaderField("Accept-Encoding")) {
      // A coding nobody here asked for or can undo: its bytes are not the
      // body. A request that chose its own codings takes them as sent.
      fail(URLError(NSURLErrorCannotDecodeContentData, url->absoluteString()));
      return false;
    }
  }
  if (auto delegate = delegate_) delegate->connectionDidReceiveResponse(*this, response_);
  // The delegate may have cancelled in the callback; handleEvent must then not touch the stream,
  // which endLoad has released.
  return !ended_;
}

NSURLPtr NSURLConnection::redirectTarget(const NSHTTPURLResponse& response) const {
  auto location = response.valueForHTTPHeaderField("Location");
  return location ? URLForLocation(*location, currentRequest_->URL()) : nullptr;
}

std::shared_ptr<NSURLRequest> NSURLConnection::redirectedRequest(const NSHTTPURLResponse& response) const {
  if (!isRedirectStatus(response.statusCode())) return nullptr;
  auto target = redirectTarget(response);
  if (!target) return nullptr;
  auto next = currentRequest_->mutableCopy();
  next->setURL(target);
  int status = response.statusCode();
  // A POST answered with 301 or 302 goes on as a GET, while a PUT keeps its method. 303 turns
  // every method but HEAD into GET. 307 and 308 repeat the request with its method and body.
  bool becomesGET = status == 303 || ((status == 301 || status == 302) && currentRequest_->HTTPMethod() == "POST");
  if (becomesGET) {
    next->setHTTPMethod(currentRequest_->HTTPMethod() == "HEAD" ? "HEAD" : "GET");
    next->setHTTPBody(nullptr);
    auto fields = next->allHTTPHeaderFields()->mutableCopy();
    // The fields that describe the body go with it; a Content-Length left behind would announce
    // bytes that are not sent.
    fields->removeObjectForKey("Content-Type");
    fields->removeObjectForKey("Content-Length");
    next->setAllHTTPHeaderFields(fields);
  }
  return next;
}

void NSURLConnection::deliverBody() {
  std::uint8_t buffer[kReadSize];
  // The delegate may cancel while it takes a chunk, which resets stream_, so both conditions are
  // tested again before each read.
  while (!ended_ && stream_ && stream_->hasBytesAvailable()) {
    long n = stream_->read(buffer, sizeof buffer);
    // Nothing is reported here: the end or the error of the stream arrives as an event of its own.
    if (n <= 0) break;
    std::shared_ptr<NSData> data;
    if (decoder_) {
      data = decoder_->decode(buffer, static_cast<std::size_t>(n));
      if (!data) {
        fail(URLError(NSURLErrorCannotDecodeContentData, currentRequest_->URL()->absoluteString()));
        return;
      }
    } else {
      data = std::make_shared<NSData>(buffer, static_cast<std::size_t>(n));
    }
    // The decoder can take in bytes without giving any out yet, for example part of a compressed
    // block; such empty pieces are not passed on.
    if (auto delegate = delegate_; delegate && data->length() > 0) delegate->connectionDidReceiveData(*this, data);
  }
}

// The delegate is copied first because endLoad drops it, and called last, so a cancel or start
// inside the callback finds the load already over. endLoad also gives up the connection's
// reference to itself, so callers must hold one of their own, as handleEvent and the timer do.
void NSURLConnection::fail(const NSErrorPtr& error) {
  auto delegate = delegate_;
  endLoad();
  if (delegate) delegate->connectionDidFailWithError(*this, error);
}

// Works in the same order as fail, under the same condition that the caller holds a reference.
void NSURLConnection::finish() {
  auto delegate = delegate_;
  endLoad();
  if (delegate) delegate->connectionDidFinishLoading(*this);
}

void NSURLConnection::sendAsynchronousRequest(std::shared_ptr<NSURLRequest> request,
                                              std::shared_ptr<NSOperationQueue> queue, CompletionHandler handler) {
  if (!queue) queue = NSOperationQueue::mainQueue();
  auto delegate = std::make_shared<CollectingDelegate>(std::move(queue), std::move(handler));
  performOnThread(URLLoadingThread(), [request, delegate] {
    auto connection = connectionWithRequest(request, delegate, false);
    connection->scheduleInRunLoop(NSRunLoop::currentRunLoop(), NSDefaultRunLoopMode);
    // The local reference ends with this block; from here on the load keeps the connection alive
    // through selfWhileLoading_ until endLoad.
    connection->start();
  }, false);
}
