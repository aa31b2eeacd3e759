// The status timer of an attempt (time-outs and upload byte counts) and the
// handling of stream errors, with the single retry on a new connection when
// a reused connection turns out to have been closed before it carried the
// request.

#include <cerrno>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/foundation/NSFormat.h"

namespace {

constexpr double kStatusInterval = 0.25;
// A body whose first buffer has not demonstrably left gets this much longer.
constexpr double kUploadTimeOutFactor = 1.5;

// A connection that was closed or broke.
bool isDeadConnectionError(const NSErrorPtr& error) {
  if (!error) return false;
  if (error->domain() == NSPOSIXErrorDomain) return error->code() == ENOTCONN || error->code() == EPIPE;
  return error->domain() == kCFErrorDomainCFNetwork && error->code() == NSURLErrorNetworkConnectionLost;
}

// Methods whose request does the same when the server gets it twice.
bool isIdempotentMethod(const std::string& method) {
  for (const char* idempotent : {"GET", "HEAD", "PUT", "DELETE", "OPTIONS", "TRACE"}) {
    if (method == idempotent) return true;
  }
  return false;
}

bool isTLSError(const NSErrorPtr& error) {
  return error && error->domain() == NSOSStatusErrorDomain && error->code() >= -9818 && error->code() <= -9800;
}

}  // namespace

void RQHTTPRequest::startStatusTimer() {
  stopStatusTimer();
  std::weak_ptr<RQHTTPRequest> weakSelf = self<RQHTTPRequest>();
  statusTimer_ = NSTimer::timerWithTimeInterval(kStatusInterval, true, [weakSelf](NSTimer*) {
    auto request = weakSelf.lock();
    if (!request) return;
    request->checkRequestStatus();
    if (!request->inProgress_) request->stopStatusTimer();
  });
  NSRunLoop::currentRunLoop()->addTimer(statusTimer_, runLoopMode_);
}

void RQHTTPRequest::stopStatusTimer() {
  if (statusTimer_) statusTimer_->invalidate();
  statusTimer_.reset();
}

bool RQHTTPRequest::shouldTimeOut() const {
  if (!readStream_ || !readStreamIsScheduled_ || !lastActivityTime_ || timeOutSeconds_ <= 0) return false;
  const double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - *lastActivityTime_).count();
  if (idle <= timeOutSeconds_) return false;
  if (postLength_ == 0 || (uploadBufferSize_ > 0 && totalBytesSent_ > uploadBufferSize_)) return true;
  return idle > kUploadTimeOutFactor * timeOutSeconds_;
}

void RQHTTPRequest::checkRequestStatus() {
  std::unique_lock<std::recursive_mutex> lock(cancelledLock_);
  if (cancelled_ || complete_) return;
  performThrottling();
  if (shouldTimeOut()) {
    // Bytes the caller already took would reach it a second time.
    if (numberOfTimesToRetryOnTimeout_ > retryCount_ && !bodyHandedToCaller_) {
      // The timed-out attempt is given up whole: its stream and connection
      // close, and its download file is closed, so the file on disk holds
      // every byte received and the next attempt resumes where it ends.
      bool wasInflating = inflatesOnTheFly();
      willRetryRequest_ = true;
      cancelLoad();
      willRetryRequest_ = false;
      // The inflater goes with the attempt, and with it any chance to pick
      // up in the middle of a compressed body: such a body starts again.
      bodyDecoder_.reset();
      if (wasInflating) {
        removeTemporaryDownloadFile();
        partialDownloadSize_ = 0;
      }
      updatePartialDownloadSize();
      if (partialDownloadSize_ > 0) {
        for (const auto& [name, value] : headersAskingForTheRest()) request_->setHeaderFieldValue(name, value);
      }
      ++retryCount_;
      lock.unlock();
      startRequest();
    } else {
      failWithError(shared().requestTimedOutError);
      cancelLoad();
      complete_ = true;
    }
    return;
  }
  if (readStream_ && postLength_ > 0) {
    lastBytesSent_ = totalBytesSent_;
    totalBytesSent_ = readStream_->requestBytesWrittenCount();
    if (totalBytesSent_ > lastBytesSent_) {
      // Body bytes count against the bandwidth budget as the body stream
      // hands them over, not again here as they leave.
      takeUploadBufferSize();
      lastActivityTime_ = std::chrono::steady_clock::now();
    }
  }
  updateProgressIndicators();
}

void RQHTTPRequest::handleStreamError() {
  NSErrorPtr underlying = readStream_ ? readStream_->streamError() : nullptr;
  if (error()) {
    cancelLoad();
  } else if (!(isDeadConnectionError(underlying) && mayBeSentAgainOnNewConnection() && retryUsingNewConnection())) {
    std::string reason = "A connection failure occurred";
    if (isTLSError(underlying)) {
      reason = stringWithFormat(
          "%@: SSL problem (Possible causes may include a bad/expired/self-signed certificate, clock set to wrong "
          "date)",
          reason);
    }
    cancelLoad();
    failWithError(RQHTTPRequestErrorMake(RQConnectionFailureErrorType, reason, underlying));
  } else {
    return;
  }
  checkRequestStatus();
}

// Only a request the server cannot have acted on goes out again: one lost
// with a kept connection before any byte of its answer came, and that does
// no harm if it did arrive. Once the answer began, or for a method that is
// not idempotent, the lost connection is the request's failure.
bool RQHTTPRequest::mayBeSentAgainOnNewConnection() const {
  return readStream_ && readStream_->failedOnReusedConnectionBeforeAnswer() && isIdempotentMethod(requestMethod_) &&
         !bodyHandedToCaller_;
}

bool RQHTTPRequest::retryUsingNewConnection() {
  if (retryCount_ != 0) return false;
  willRetryRequest_ = true;
  cancelLoad();
  willRetryRequest_ = false;
  dropConnection();
  {
    std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
    connectionInfo_.reset();
  }
  ++retryCount_;
  startRequest();
  return true;
}
