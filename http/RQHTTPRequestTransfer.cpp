// The transfer of one attempt: the read stream for the built message, its
// events, the response header, the body into memory or a file, and the end
// of the response. Everything here runs on the request's thread.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "http/FileReplacement.h"
#include "http/PartialDownloadValidator.h"
#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "http/RQInputStream.h"
#include "http/ResponseBodyRoom.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPMessage.h"
#include "platform/net/HTTPReadStream.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/NetworkActivityIndicator.h"
#include "platform/foundation/UniqueNames.h"

namespace {

constexpr std::size_t kSmallRead = 16384;
constexpr std::size_t kMediumRead = 65536;
constexpr std::size_t kLargeRead = 262144;
constexpr double kIndicatorHideDelay = 0.5;
constexpr unsigned kStreamEvents =
    HTTPReadStream::HasBytesAvailable | HTTPReadStream::ErrorOccurred | HTTPReadStream::EndEncountered;

std::size_t readSizeFor(std::uint64_t contentLength) {
  if (contentLength > kLargeRead) return kLargeRead;
  if (contentLength > kMediumRead) return kMediumRead;
  return kSmallRead;
}

// A "Content-Length" value: a decimal count that fits, surrounded by
// nothing but blanks. Anything else ("-1", "12abc", a count beyond any
// body) leaves the length unknown.
std::optional<std::uint64_t> contentLengthFromHeader(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, status] = std::from_chars(text.data(), end, value);
  if (status != std::errc() || stop != end) return std::nullopt;
  return value;
}

// HEAD, 204 and 304 answers carry no body, whatever length they announce.
bool responseHasBody(const std::string& method, int statusCode) {
  return method != "HEAD" && statusCode != 204 && statusCode != 304 && statusCode / 100 != 1;
}

NSErrorPtr moveError(const std::string& from, const std::string& to, NSErrorPtr underlying) {
  return RQHTTPRequestErrorMake(RQFileManagementError,
                                stringWithFormat("Failed to move file from '%@' to '%@'", from, to),
                                std::move(underlying));
}

}  // namespace

bool RQHTTPRequest::createRequestMessage() {
  request_ = HTTPMessage::requestMessage(requestMethod_, url_, useHTTPVersionOne_ ? kHTTPVersion1_0 : kHTTPVersion1_1);
  return request_ != nullptr;
}

void RQHTTPRequest::copyRequestHeadersIntoMessage() {
  if (!requestHeaders_) return;
  for (const auto& entry : *requestHeaders_) {
    request_->setHeaderFieldValue(entry.key->description(), entry.value->description());
  }
}

std::string RQHTTPRequest::missingBodyReason() const {
  // A file is only read as the body when the request streams it from disk.
  if (!shouldStreamPostDataFromDisk_ && NSFileManager::defaultManager()->fileExistsAtPath(postBodyFilePath_)) {
    return stringWithFormat("The body file at %@ is only sent when the request streams its post data from disk",
                            postBodyFilePath_);
  }
  if (postBodyFilePath_.empty()) {
    return "The body was built into a file of the request this one was copied from, which removed it when it ended";
  }
  // The file the body was built into is gone.
  return stringWithFormat("No file exists at %@", postBodyFilePath_);
}

bool RQHTTPRequest::inflatesOnTheFly() const {
  if (shouldWaitToInflateCompressedResponses_) return false;
  auto codings = ResponseBodyDecoder::contentCodings(responseHeaders().get());
  return !codings.empty() && ResponseBodyDecoder::firstCodingNotUndone(codings).empty();
}

// --- starting an attempt ---

void RQHTTPRequest::startRequest() {
  if (isCancelled()) return;
  requestStarted();

  downloadComplete_ = false;
  complete_ = false;
  totalBytesRead_ = 0;
  lastBytesRead_ = 0;
  if (redirectCount_ == 0) originalURL_ = url_;
  resetProgressForNewAttempt();
  lastBytesSent_ = 0;
  contentLength_ = 0;
  {
    std::lock_guard<std::mutex> lock(fieldLock_);
    responseHeaders_.reset();
  }
  if (downloadDestinationPath_.empty()) rawResponseData_ = std::make_shared<NSMutableData>();
  readStreamIsScheduled_ = false;

  auto fileManager = NSFileManager::defaultManager();
  std::shared_ptr<NSInputStream> body;
  if (shouldStreamPostDataFromDisk_ && !postBodyFilePath_.empty() && fileManager->fileExistsAtPath(postBodyFilePath_)) {
    bool compressed = !compressedPostBodyFilePath_.empty() && fileManager->fileExistsAtPath(compressedPostBodyFilePath_);
    body = RQInputStream::inputStreamWithFileAtPath(compressed ? compressedPostBodyFilePath_ : postBodyFilePath_,
                                                    sharedBandwidthThrottle());
  } else if (postBody_ && postBody_->length() > 0) {
    std::shared_ptr<NSData> sent = shouldCompressRequestBody_ && compressedPostBody_ ? compressedPostBody_ : postBody_;
    body = RQInputStream::inputStreamWithData(sent, sharedBandwidthThrottle());
  }
  if (!body && postLength_ > 0) {
    // Announcing the body's length without sending it would leave the
    // server waiting for bytes that never come.
    failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileBuildingRequestType, missingBodyReason()));
    return;
  }
  postBodyReadStream_ = body;
  readStream_ = body ? HTTPReadStream::streamForStreamedHTTPRequest(request_, body)
                     : HTTPReadStream::streamForHTTPRequest(request_);
  if (!readStream_) {
    failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileBuildingRequestType, "Unable to create read stream"));
    return;
  }

  if (asciiLowercased(url_->scheme().value_or("")) == "https") readStream_->setTLSSettings(tlsSettings());
  if (!proxyHost_.empty() && proxyPort_ != 0) {
    if (proxyType_ == RQProxyTypeSOCKS) {
      readStream_->setSOCKSProxy(proxyHost_, proxyPort_);
    } else {
      readStream_->setHTTPProxy(proxyHost_, proxyPort_);
    }
  }

  if (isBandwidthThrottled()) {
    // Reads shrink to a quarter of a second's allowance; the stream holds
    // no more than that, so the network waits for them too.
    readStream_->setReceiveLimit(std::max<std::size_t>(kSmallRead, maxBandwidthPerSecond() / 4));
  }

  std::shared_ptr<HTTPReadStream> previousStream;
  attachToPersistentConnection(&previousStream);

  if (!readStreamIsScheduled_) {
    scheduleReadStream();
    // While the budget is spent the new stream waits off the loop, its
    // transfer held; the status check puts it on once the wake-up time has
    // come.
    if (sharedBandwidthThrottle()->pendingWakeUpTime()) unscheduleReadStream();
  }
  std::weak_ptr<RQHTTPRequest> weakSelf = self<RQHTTPRequest>();
  bool opened = readStream_->setClient(kStreamEvents, [weakSelf](HTTPReadStream&, HTTPReadStream::Event event) {
    if (auto request = weakSelf.lock()) request->handleNetworkEvent(event);
  });
  opened = opened && readStream_->open();
  // The old stream of a reused connection goes only once the new one has
  // taken over the connection.
  if (previousStream && previousStream != readStream_) previousStream->close();
  if (!opened) {
    connectionCanBeReused_ = false;
    destroyReadStream();
    failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileBuildingRequestType, "Unable to start HTTP connection"));
    return;
  }

  lastActivityTime_ = std::chrono::steady_clock::now();
  startStatusTimer();
}

// --- events ---

void RQHTTPRequest::handleNetworkEvent(int event) {
  auto keepAlive = self<RQHTTPRequest>();
  {
    std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
    if (complete_ || cancelled_) return;
    switch (event) {
      case HTTPReadStream::HasBytesAvailable:
        handleBytesAvailable();
        break;
      case HTTPReadStream::EndEncountered:
        handleStreamComplete();
        break;
      case HTTPReadStream::ErrorOccurred:
        handleStreamError();
        break;
      default:
        break;
    }
    performThrottling();
  }
  if (downloadComplete_ && needsRedirect_ && !error()) {
    followRedirectUnlessConfirmationIsAsked();
  } else if (downloadComplete_ && authenticationNeeded_ != RQNoAuthenticationNeededYet && !error()) {
    attemptToApplyCredentialsAndResume();
  }
}

// --- the response header ---

void RQHTTPRequest::readResponseHeaders() {
  authenticationNeeded_ = RQNoAuthenticationNeededYet;
  auto message = readStream_ ? readStream_->responseHeader() : nullptr;
  if (!message || !message->isHeaderComplete()) return;

  auto headers = message->allHeaderFields();
  {
    std::lock_guard<std::mutex> lock(fieldLock_);
    responseHeaders_ = headers;
  }
  responseStatusCode_ = message->responseStatusCode();
  responseStatusMessage_ = message->responseStatusLine();
  keepAcceptedCredentials();

  if (downloadCache_ && downloadCache_->canUseCachedDataForRequest(this)) {
    downloadCache_->updateExpiryForRequest(this, secondsToCache_);
    // The answer (a 304, say) ends here: whether its connection serves the
    // next request is decided now.
    if (shouldAttemptPersistentConnection_) decideKeepAlive(*message);
    useDataFromCache();
    return;
  }
  if (responseStatusCode_ == 401) authenticationNeeded_ = RQHTTPAuthenticationNeeded;
  if (responseStatusCode_ == 407) authenticationNeeded_ = RQProxyAuthenticationNeeded;
  if (authenticationNeeded_ == RQNoAuthenticationNeededYet) recordAcceptedBasicCredentials();

  parseStringEncodingFromHeaders();

  responseCookies_ = NSHTTPCookie::cookiesWithResponseHeaderFields(*headers, url_);
  if (useCookiePersistence_ && responseCookies_->count() > 0) {
    NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(*responseCookies_, url_, nullptr);
    for (const auto& cookie : *responseCookies_) addSessionCookie(as<NSHTTPCookie>(cookie));
  }

  bool redirects = willRedirect();
  if (error()) return;
  auto length = redirects ? nullptr : headers->objectForKey("Content-Length");
  // A decimal count, as HTTP defines it: leading zeros are no octal prefix.
  auto announced = length ? contentLengthFromHeader(length->description()) : std::nullopt;
  if (announced && announcesCompressedSizingLength(*announced)) announced.reset();
  if (auto value = announced) {
    if (mainRequest_) {
      mainRequest_->contentLength_ = *value;
    } else {
      contentLength_ = *value;
      // Room for the announced body at once instead of growing by copies;
      // reserving commits no memory until bytes arrive.
      if (rawResponseData_ && rawResponseData_->length() == 0 && responseHasBody(requestMethod_, responseStatusCode_)) {
        reserveForBody(*rawResponseData_, *value);
      }
    }
  }
  // A redirect's own body is not the answer: only the response it leads to
  // is sized.
  if (!redirects) sizeDownloadFromHeader(announced.has_value());
  // A POST's handshake keeps its connection too, when the server allows it.
  if (readStream_->attemptsPersistentConnection()) decideKeepAlive(*message);
  requestReceivedResponseHeaders(headers->copy());
  // Only the answer itself continues a kept part, not a redirect or a
  // challenge on the way to it.
  if (!redirects && authenticationNeeded_ == RQNoAuthenticationNeededYet && asksForTheRest()) {
    if (auto misfit = takeAnswerToResume(*headers)) failWithError(misfit);
  }
  if (!redirects && authenticationNeeded_ == RQNoAuthenticationNeededYet && !error() &&
      responseHasBody(requestMethod_, responseStatusCode_)) {
    if (auto undecodable = undecodableCodingError(*headers)) failWithError(undecodable);
  }
}

NSErrorPtr RQHTTPRequest::undecodableCodingError(const NSDictionary& headers) const {
  // A caller that takes the bytes as received, to decode them itself, gets
  // them with the header that says what they are.
  if (callerTakesReceivedData() && shouldWaitToInflateCompressedResponses_) return nullptr;
  // Its bytes are not the body: handing them over as one would pass the
  // encoded form off as the answer.
  return ResponseBodyDecoder::undecodableCodingError(ResponseBodyDecoder::contentCodings(&headers));
}

void RQHTTPRequest::parseStringEncodingFromHeaders() {
  NSStringEncoding encoding = 0;
  auto headers = responseHeaders();
  auto contentType = headers ? headers->objectForKey("Content-Type") : nullptr;
  std::string mimeType;
  if (contentType) parseMimeTypeAndResponseEncoding(&mimeType, &encoding, contentType->description());
  responseEncoding_ = encoding ? encoding : defaultResponseEncoding_;
}

// --- the body ---

void RQHTTPRequest::handleBytesAvailable() {
  if (!responseHeaders()) readResponseHeaders();
  if (complete_ || !readStream_ || !readStream_->hasBytesAvailable()) return;

  // One buffer per request, sized for the largest read.
  std::size_t readSize = readSizeFor(contentLength_);
  if (readBuffer_.size() < readSize) readBuffer_.resize(readSize);
  long count = readStream_->read(readBuffer_.data(), sharedBandwidthThrottle()->downloadReadLength(readSize));
  if (count < 0) {
    handleStreamError();
    return;
  }
  if (count == 0) return;
  const std::uint8_t* bytes = readBuffer_.data();
  auto length = static_cast<std::size_t>(count);

  std::shared_ptr<NSData> inflated;
  if (inflatesOnTheFly()) {
    if (!bodyDecoder_) {
      bodyDecoder_ =
          std::make_unique<ResponseBodyDecoder>(ResponseBodyDecoder::contentCodings(responseHeaders().get()));
    }
    NSErrorPtr inflateError;
    inflated = bodyDecoder_->decode(bytes, length, &inflateError);
    if (inflateError) {
      failWithError(inflateError);
      return;
    }
    if (!inflated) inflated = std::make_shared<NSData>();
  }
  totalBytesRead_ += length;
  lastActivityTime_ = std::chrono::steady_clock::now();
  incrementBandwidthUsedInLastSecond(length);
  // The body of a redirect that is followed is not the answer: it goes
  // neither into memory, nor into a download file, nor to the caller.
  if (needsRedirect_) return;

  if (callerTakesReceivedData()) {
    bodyHandedToCaller_ = true;
    passOnReceivedData(inflated ? inflated : std::make_shared<NSData>(bytes, length));
  } else if (downloadDestinationPath_.empty()) {
    if (inflated) {
      appendToBody(*rawResponseData_, inflated->bytes(), inflated->length());
    } else {
      appendToBody(*rawResponseData_, bytes, length);
    }
  } else if (authenticationNeeded_ == RQNoAuthenticationNeededYet && !partIsWhole_) {
    // A challenge's page is not the answer: written to the download file,
    // it would take the place of a kept part, or of the caller's file.
    writeToDownloadFile(bytes, length, inflated);
  }
}

void RQHTTPRequest::writeToDownloadFile(const std::uint8_t* bytes, std::size_t length,
                                        const std::shared_ptr<NSData>& inflated) {
  bool append = false;
  if (!fileDownloadOutputStream_) {
    if (temporaryFileDownloadPath_.empty()) {
      temporaryFileDownloadPath_ = uniqueTemporaryFilePath();
    } else if (asksForTheRest()) {
      append = appendsToPart_;
      if (!append) {
        // The server sends the whole body again.
        incrementDownloadSizeBy(-static_cast<std::int64_t>(partialDownloadSize_));
        partialDownloadSize_ = 0;
      }
    }
    // A part begun here may be resumed later: the validator of its
    // response goes with it.
    if (allowResumeForFileDownloads_ && !append) {
      auto headers = responseHeaders();
      recordPartValidator(temporaryFileDownloadPath_, headers ? resumeValidatorOfResponse(*headers) : "");
    }
    fileDownloadOutputStream_ = NSOutputStream::outputStreamToFileAtPath(temporaryFileDownloadPath_, append);
    fileDownloadOutputStream_->open();
  }
  fileDownloadOutputStream_->write(bytes, length);
  if (!inflated) return;
  if (!inflatedFileDownloadOutputStream_) {
    if (temporaryUncompressedDataDownloadPath_.empty()) temporaryUncompressedDataDownloadPath_ = uniqueTemporaryFilePath();
    inflatedFileDownloadOutputStream_ =
        NSOutputStream::outputStreamToFileAtPath(temporaryUncompressedDataDownloadPath_, append);
    inflatedFileDownloadOutputStream_->open();
  }
  inflatedFileDownloadOutputStream_->write(inflated->bytes(), inflated->length());
}

// --- the end of the response ---

void RQHTTPRequest::handleStreamComplete() {
  stopStatusTimer();
  downloadComplete_ = true;
  if (!responseHeaders()) readResponseHeaders();
  // The header alone ended the request (an answer that does not continue a
  // kept part).
  if (error()) return;

  // Only the response that ends the request is the answer: a redirect's or
  // a challenge's body is never checked, kept or put in place.
  bool answers = !needsRedirect_ && authenticationNeeded_ == RQNoAuthenticationNeededYet;
  NSErrorPtr endError;
  {
    std::lock_guard<std::recursive_mutex> progressLock(shared().progressLock);
    lastBytesSent_ = totalBytesSent_;
    if (readStream_) totalBytesSent_ = readStream_->requestBytesWrittenCount();
    complete_ = true;
    if (contentLength_ == 0) contentLength_ = totalBytesRead_;
    updateProgressIndicators();
    if (postBodyReadStream_) {
      postBodyReadStream_->close();
      postBodyReadStream_.reset();
    }
    // The inflater tells whether the compressed body reached its end.
    NSErrorPtr inflationError = bodyDecoder_ ? bodyDecoder_->close() : nullptr;
    bodyDecoder_.reset();
    // A redirect that keeps the method sends the same body again.
    if (answers) removeTemporaryUploadFiles();
    closeDownloadFiles();
    if (answers) {
      if (!temporaryFileDownloadPath_.empty()) {
        endError = moveFinishedDownloadIntoPlace(inflationError);
      } else {
        endError = inflationError ? inflationError : inflateBodyKeptInMemory();
      }
    }
    // A body that failed is not the server's answer, and is never stored.
    if (downloadCache_ && !didUseCachedResponse_ && !endError) {
      downloadCache_->storeResponseForRequest(this, secondsToCache_);
    }
  }

  endConnectionUse();
  if (authenticationNeeded_ == RQNoAuthenticationNeededYet) destroyReadStream();

  if (answers && !didUseCachedResponse_) {
    if (endError) {
      failWithError(endError);
    } else {
      requestFinished();
    }
    markAsFinished();
  }
}

void RQHTTPRequest::endConnectionUse() {
  auto response = readStream_ ? readStream_->responseHeader() : nullptr;
  if (authenticationNeeded_ != RQNoAuthenticationNeededYet && connectionCanBeReused_ && response &&
      HTTPAuthentication::continuesConnectionBoundHandshake(*response)) {
    holdConnectionForHandshake();
  } else if (!shouldAttemptPersistentConnection_ && connectionInfo_) {
    // Only a handshake gave this request a connection to keep; it keeps it
    // no longer than the handshake.
    dropConnection();
  } else {
    releaseConnection();
  }
}

void RQHTTPRequest::closeDownloadFiles() {
  for (auto* stream : {&fileDownloadOutputStream_, &inflatedFileDownloadOutputStream_}) {
    if (*stream) (*stream)->close();
    stream->reset();
  }
}

NSErrorPtr RQHTTPRequest::moveFinishedDownloadIntoPlace(NSErrorPtr inflationError) {
  // Whole now, or useless: nothing is left to resume.
  forgetPartValidator(temporaryFileDownloadPath_);
  NSErrorPtr fileError = std::move(inflationError);
  std::string finished = temporaryFileDownloadPath_;
  if (isResponseCompressed()) {
    if (!fileError && shouldWaitToInflateCompressedResponses_) {
      // Into a file of its own: a body that does not inflate leaves the
      // destination as it was.
      temporaryUncompressedDataDownloadPath_ = uniqueTemporaryFilePath();
      ResponseBodyDecoder::decodeFile(ResponseBodyDecoder::contentCodings(responseHeaders().get()),
                                      temporaryFileDownloadPath_, temporaryUncompressedDataDownloadPath_, &fileError);
    }
    // The compressed body has served, whole or not.
    removeTemporaryDownloadFile();
    if (fileError) {
      removeTemporaryUncompressedDownloadFile();
      return fileError;
    }
    finished = temporaryUncompressedDataDownloadPath_;
  }
  // The caller's file is replaced in one step, and only by a whole body.
  NSErrorPtr underlying;
  if (!replaceFile(finished, downloadDestinationPath_, &underlying)) {
    return moveError(finished, downloadDestinationPath_, underlying);
  }
  (finished == temporaryFileDownloadPath_ ? temporaryFileDownloadPath_ : temporaryUncompressedDataDownloadPath_).clear();
  return nullptr;
}

NSErrorPtr RQHTTPRequest::inflateBodyKeptInMemory() {
  if (!rawResponseData_ || rawResponseData_->length() == 0 || !isResponseCompressed() ||
      !shouldWaitToInflateCompressedResponses_) {
    return nullptr;
  }
  NSErrorPtr inflationError;
  inflatedBody(&inflationError);
  return inflationError;
}

// --- answers from the download cache ---

void RQHTTPRequest::useDataFromCache() {
  RQHTTPRequest* receiver = mainRequest_ ? mainRequest_ : this;
  auto headers = downloadCache_->cachedResponseHeadersForURL(url_);
  std::string bodyPath = downloadCache_->pathToCachedResponseDataForURL(url_);
  if (headers && !bodyPath.empty()) {
    auto status = headers->objectForKey(RQCachedResponseStatusCodeHeader);
    responseStatusCode_ = status ? std::atoi(status->description().c_str()) : 0;
    didUseCachedResponse_ = true;
    {
      std::lock_guard<std::mutex> lock(receiver->fieldLock_);
      receiver->responseHeaders_ = headers;
    }
    if (!receiver->downloadDestinationPath_.empty()) {
      receiver->downloadDestinationPath_ = bodyPath;
    } else {
      auto body = NSData::dataWithContentsOfFile(bodyPath);
      receiver->rawResponseData_ = std::make_shared<NSMutableData>(body ? body->vector() : std::vector<std::uint8_t>());
    }
    auto ownHeaders = responseHeaders();
    auto length = ownHeaders ? ownHeaders->objectForKey("Content-Length") : nullptr;
    receiver->contentLength_ = length ? contentLengthFromHeader(length->description()).value_or(0) : 0;
    receiver->totalBytesRead_ = contentLength_;
    receiver->parseStringEncodingFromHeaders();
    receiver->responseCookies_ = NSHTTPCookie::cookiesWithResponseHeaderFields(*headers, url_);
    if (willRedirect()) {
      complete_ = true;
      downloadComplete_ = true;
      if (!readStream_) {
        followRedirectUnlessConfirmationIsAsked();
        return;
      }
      // Answered from the cache in the middle of a network response: that
      // response is given up, and the event that brought it follows the
      // redirect once it has been handled.
      dropConnection();
      destroyReadStream();
      return;
    }
  }
  if (readStream_) {
    // Answered in the middle of a network response: its stream leaves the
    // run loop, and its connection goes back to the pool for the next
    // request, before anyone hears that the request finished.
    stopStatusTimer();
    releaseConnection();
    destroyReadStream();
  }
  receiver->complete_ = true;
  receiver->downloadComplete_ = true;
  if (redirectCount_ == 0) originalURL_ = url_;
  receiver->updateProgressIndicators();
  receiver->requestFinished();
  receiver->markAsFinished();
  if (mainRequest_) markAsFinished();
}

// --- clean-up ---

void RQHTTPRequest::cancelLoad() {
  stopFetchingPACFile();
  destroyReadStream();
  if (postBodyReadStream_) {
    postBodyReadStream_->close();
    postBodyReadStream_.reset();
  }
  if (rawResponseData_) {
    if (!complete_) rawResponseData_.reset();
  } else if (!temporaryFileDownloadPath_.empty()) {
    closeDownloadFiles();
    if (!complete_) {
      if (!allowResumeForFileDownloads_) removeTemporaryDownloadFile();
      removeTemporaryUncompressedDownloadFile();
    }
  }
  if (authenticationNeeded_ == RQNoAuthenticationNeededYet && !willRetryRequest_) removeTemporaryUploadFiles();
}

void RQHTTPRequest::markAsFinished() {
  auto keepAlive = self<RQHTTPRequest>();
  request_.reset();
  bool wasFinished = finished_;
  bool wasInProgress = inProgress_;
  if (!wasFinished) willChangeValueForKey("isFinished");
  if (wasInProgress) {
    willChangeValueForKey("isExecuting");
    inProgress_ = false;
    finished_ = true;
    didChangeValueForKey("isExecuting");
  } else {
    inProgress_ = false;
    finished_ = true;
  }
  if (!wasFinished) didChangeValueForKey("isFinished");
  endBackgroundTaskOnMainQueue();
}

bool RQHTTPRequest::removeTemporaryFile(std::string* path) {
  if (path->empty()) return true;
  NSErrorPtr removeError;
  bool removed = removeFileAtPath(*path, &removeError);
  path->clear();
  if (!removed && !destroying_) failWithError(removeError);
  return removed;
}

bool RQHTTPRequest::removeTemporaryDownloadFile() {
  if (!temporaryFileDownloadPath_.empty()) forgetPartValidator(temporaryFileDownloadPath_);
  return removeTemporaryFile(&temporaryFileDownloadPath_);
}
bool RQHTTPRequest::removeTemporaryUncompressedDownloadFile() {
  return removeTemporaryFile(&temporaryUncompressedDataDownloadPath_);
}
bool RQHTTPRequest::removeTemporaryUploadFile() { return removeTemporaryFile(&postBodyFilePath_); }
bool RQHTTPRequest::removeTemporaryCompressedUploadFile() { return removeTemporaryFile(&compressedPostBodyFilePath_); }

void RQHTTPRequest::removeTemporaryUploadFiles() {
  // The compressed copy is always the request's own, even of a body file
  // the caller owns.
  removeTemporaryCompressedUploadFile();
  if (!didCreateTemporaryPostDataFile_) return;
  removeTemporaryUploadFile();
  didCreateTemporaryPostDataFile_ = false;
}

// --- run-loop attachment and the activity indicator ---

void RQHTTPRequest::scheduleReadStream() {
  if (!readStream_ || readStreamIsScheduled_) return;
  Shared& state = shared();
  {
    std::lock_guard<std::recursive_mutex> lock(state.connectionLock);
    ++state.runningRequestCount;
    if (state.shouldUpdateNetworkActivityIndicator) NetworkActivityIndicator::setVisible(true);
  }
  lastActivityTime_ = std::chrono::steady_clock::now();
  readStream_->scheduleInRunLoop(NSRunLoop::currentRunLoop(), runLoopMode_);
  readStreamIsScheduled_ = true;
}

void RQHTTPRequest::unscheduleReadStream() {
  if (!readStream_ || !readStreamIsScheduled_) return;
  Shared& state = shared();
  {
    std::lock_guard<std::recursive_mutex> lock(state.connectionLock);
    --state.runningRequestCount;
    if (state.shouldUpdateNetworkActivityIndicator && state.runningRequestCount == 0) {
      // Hidden a little later, and only when no request started meanwhile,
      // so the indicator stays on across back-to-back requests. The delay
      // counts from the last request's end: an earlier request's pending
      // hide would otherwise cut it short.
      performOnMainThread(
          [] {
            cancelPreviousPerformRequestsWithTarget(shared().indicatorTarget.get(), "hideNetworkActivityIndicatorIfNeeeded");
            performAfterDelay(shared().indicatorTarget, "hideNetworkActivityIndicatorIfNeeeded", kIndicatorHideDelay, [] {
              std::lock_guard<std::recursive_mutex> lock(shared().connectionLock);
              if (shared().runningRequestCount == 0) {
                NetworkActivityIndicator::setVisible(false);
              }
            }, {NSRunLoopCommonModes});
          },
          NSThread::isMainThread());
    }
  }
  readStream_->removeFromRunLoop(NSRunLoop::currentRunLoop(), runLoopMode_);
  readStreamIsScheduled_ = false;
}

void RQHTTPRequest::destroyReadStream() {
  if (!readStream_) return;
  unscheduleReadStream();
  readStream_->setClient(0, nullptr);
  // A reusable connection's stream stays open, held by its pool record.
  if (!connectionCanBeReused_) readStream_->close();
  readStream_.reset();
  // Ended requests are often kept for their answers: only a transfer in
  // progress needs room to read into.
  std::vector<std::uint8_t>().swap(readBuffer_);
}
