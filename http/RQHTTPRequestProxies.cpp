// Which proxy a request goes through: the caller's, the session's, or the
// one a proxy auto-configuration script picks for the URL. The session's
// settings are looked up once per host until they change; the script is
// fetched anew for every request that needs it.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestShared.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "platform/net/ProxyKeys.h"
#include "platform/net/SessionProxyCache.h"

namespace {

// Bytes read from a script file at each event.
constexpr std::size_t kPACFileReadSize = 16384;
constexpr const char kTimeOutPACReadSelector[] = "timeOutPACRead";
// How long a script may run for a request that has no time-out of its own.
constexpr double kScriptTimeLimitWithoutTimeOut = 60;

// A script that cannot run sends its request directly, which the user would
// never learn of: a missing evaluator is told once for each place it was
// looked for, a script stopped at its memory bound once (each request runs
// it again).
void logScriptFailureOnce(const NSError& error) {
  static auto* lock = new std::mutex();
  static auto* told = new std::set<std::string>();
  std::string reason = error.localizedDescription();
  {
    std::lock_guard<std::mutex> guard(*lock);
    if (!told->insert(reason).second) return;
  }
  if (error.code() == ProxyAutoConfigurationEvaluatorMissing) {
    NSLog("Proxy auto-configuration scripts are ignored and requests go without a proxy: %@", reason);
  } else {
    NSLog("The proxy auto-configuration script was stopped and requests go without its proxy: %@", reason);
  }
}

RQRequestSelector finishedDownloadingPACFileSelector() {
  return RQRequestSelector::of("finishedDownloadingPACFile:", &RQHTTPRequest::finishedDownloadingPACFile);
}

}  // namespace

bool RQHTTPRequest::configureProxies() {
  // A script download goes straight to the script's host.
  if (isPACFileRequest_) return true;
  if (!proxyHost_.empty() || proxyPort_ != 0) return true;
  if (PACurl_) {
    fetchPACFile();
    return false;
  }
  auto proxies = SessionProxyCache::copyProxiesForURL(url_);
  if (!proxies) {
    destroyReadStream();
    failWithError(RQHTTPRequestErrorMake(RQInternalErrorWhileBuildingRequestType,
                                         "Unable to obtain information on proxy servers needed for request"));
    return false;
  }
  auto first = as<NSDictionary>(proxies->firstObject());
  if (!first) return true;
  if (auto scriptURL = as<NSURL>(first->objectForKey(kCFProxyAutoConfigurationURLKey))) {
    PACurl_ = scriptURL;
    fetchPACFile();
    return false;
  }
  takeProxyFromDescription(*first);
  return true;
}

void RQHTTPRequest::takeProxyFromDescription(const NSDictionary& description) {
  auto host = description.objectForKey(kCFProxyHostNameKey);
  auto port = as<NSNumber>(description.objectForKey(kCFProxyPortNumberKey));
  auto type = description.objectForKey(kCFProxyTypeKey);
  proxyHost_ = host ? host->description() : "";
  proxyPort_ = port ? port->intValue() : 0;
  proxyType_ = type ? type->description() : "";
}

void RQHTTPRequest::fetchPACFile() {
  if (PACurl_->isFileURL()) {
    PACFileReadStream_ = NSInputStream::inputStreamWithFileAtPath(PACurl_->path());
    PACFileReadStream_->setDelegate(this);
    PACFileReadStream_->scheduleInRunLoop(NSRunLoop::currentRunLoop(), runLoopMode_);
    PACFileReadStream_->open();
    // In the request's own mode too, so a synchronous request gives up on a
    // slow file as well.
    std::vector<NSRunLoopMode> modes{NSDefaultRunLoopMode};
    if (runLoopMode_ != NSDefaultRunLoopMode) modes.push_back(runLoopMode_);
    // A request without a time-out waits for its file as long as it takes.
    if (timeOutSeconds_ <= 0) return;
    std::weak_ptr<RQHTTPRequest> weakSelf = self<RQHTTPRequest>();
    performAfterDelay(self<RQHTTPRequest>(), kTimeOutPACReadSelector, timeOutSeconds_, [weakSelf] {
      if (auto request = weakSelf.lock()) request->timeOutPACRead();
    }, modes);
    return;
  }
  std::string scheme = asciiLowercased(PACurl_->scheme().value_or(""));
  if (scheme != "http" && scheme != "https") {
    startRequest();
    return;
  }
  auto PACRequest = requestWithURL(PACurl_);
  PACRequest->setIsPACFileRequest(true);
  PACRequest->setTimeOutSeconds(timeOutSeconds_);
  if (isSynchronous_) {
    PACRequest->startSynchronous();
    if (!PACRequest->error()) runPACScript(PACRequest->responseString());
    startRequest();
    return;
  }
  PACFileRequest_ = PACRequest;
  PACRequest->setQueuePriority(NSOperationQueuePriorityHigh);
  PACRequest->setDelegate(this);
  PACRequest->setDidFinishSelector(finishedDownloadingPACFileSelector());
  PACRequest->setDidFailSelector(finishedDownloadingPACFileSelector());
  PACRequest->startAsynchronous();
  // Requests waiting for their scripts may hold every slot of the queue:
  // the download gets one of its own.
  changeSharedQueueWidthBy(1);
}

void RQHTTPRequest::streamHandleEvent(NSStream*, NSStreamEvent event) {
  auto keepAlive = self<RQHTTPRequest>();
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  if (!PACFileReadStream_) return;
  if (event == NSStreamEventHasBytesAvailable) {
    if (!PACFileData_) PACFileData_ = std::make_shared<NSMutableData>();
    std::vector<std::uint8_t> buffer(kPACFileReadSize);
    long count = PACFileReadStream_->read(buffer.data(), buffer.size());
    if (count > 0) PACFileData_->appendBytes(buffer.data(), static_cast<std::size_t>(count));
    return;
  }
  if (event != NSStreamEventErrorOccurred && event != NSStreamEventEndEncountered) return;

  cancelPreviousPerformRequestsWithTarget(this, kTimeOutPACReadSelector);
  PACFileReadStream_->close();
  PACFileReadStream_->removeFromRunLoop(NSRunLoop::currentRunLoop(), runLoopMode_);
  PACFileReadStream_.reset();
  if (event == NSStreamEventEndEncountered && PACFileData_) {
    auto script = stringWithBytes(PACFileData_->bytes(), PACFileData_->length(), NSUTF8StringEncoding);
    if (!script) script = stringWithBytes(PACFileData_->bytes(), PACFileData_->length(), NSISOLatin1StringEncoding);
    runPACScript(script);
  }
  PACFileData_.reset();
  startRequest();
}

void RQHTTPRequest::timeOutPACRead() {
  if (auto stream = PACFileReadStream_) streamHandleEvent(stream.get(), NSStreamEventErrorOccurred);
}

void RQHTTPRequest::runPACScript(const std::shared_ptr<NSString>& script) {
  if (!script) return;
  NSErrorPtr scriptError;
  // The script's time is bounded like the request's own waits. A request
  // without a time-out still bounds it: a script that never answers would
  // hold the request's thread, and every request on it, for ever.
  double limit = timeOutSeconds_ > 0 ? timeOutSeconds_ : kScriptTimeLimitWithoutTimeOut;
  auto proxies =
      ProxyAutoConfiguration::copyProxiesForAutoConfigurationScript(script->UTF8String(), url_, limit, &scriptError);
  if (scriptError && scriptError->domain() == ProxyAutoConfigurationErrorDomain &&
      (scriptError->code() == ProxyAutoConfigurationEvaluatorMissing ||
       scriptError->code() == ProxyAutoConfigurationOutOfMemory)) {
    logScriptFailureOnce(*scriptError);
  }
  auto first = proxies && !scriptError ? as<NSDictionary>(proxies->firstObject()) : nullptr;
  if (first) takeProxyFromDescription(*first);
}

void RQHTTPRequest::finishedDownloadingPACFile(RQHTTPRequest* PACRequest) {
  auto keepAlive = self<RQHTTPRequest>();
  std::lock_guard<std::recursive_mutex> lock(cancelledLock_);
  if (!PACRequest->error()) runPACScript(PACRequest->responseString());
  changeSharedQueueWidthBy(-1);
  PACFileRequest_.reset();
  startRequest();
}

void RQHTTPRequest::stopFetchingPACFile() {
  if (PACFileReadStream_) {
    PACFileReadStream_->setDelegate(nullptr);
    PACFileReadStream_->close();
    PACFileReadStream_.reset();
    PACFileData_.reset();
  } else if (PACFileRequest_) {
    PACFileRequest_->setDelegate(nullptr);
    PACFileRequest_->cancel();
    PACFileRequest_.reset();
    changeSharedQueueWidthBy(-1);
  }
}

void RQHTTPRequest::changeSharedQueueWidthBy(long change) {
  // The queue changes its width in one step under its own lock. Holding the
  // connection lock here instead would take it before the request locks
  // that the widened queue takes when it looks for operations to start.
  sharedQueue()->changeMaxConcurrentOperationCountBy(change);
}
