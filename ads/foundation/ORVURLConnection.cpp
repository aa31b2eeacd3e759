/*
 * Runs one URL load at a time and reports it to a weakly held delegate. startWithURL answers from
 * the process-wide memory cache when that is switched on, or else gets a connection from the
 * installed factory. The private callbacks then handle redirects, the response, the body chunks
 * and the end of the load. didReceiveResponse may switch the cache on, and didFinishLoading then
 * tries to store the result under the source URL. stop clears the per-load state and leaves the
 * object idle, so whatever needs the URLs, response or body must run before it.
 */
#include "ads/foundation/ORVURLConnection.h"

#include <mutex>

#include "ads/foundation/ORVDevice.h"
#include "ads/foundation/ORVHeaderParser.h"
#include "ads/foundation/ORVMD5.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVResponseLimits.h"
#include "ads/foundation/ORVURLAdditions.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSPathUtilities.h"


namespace {

std::mutex factoryLock;
// Returns a reference to the shared pointer itself, so callers hold factoryLock while they read or
// replace it.
std::shared_ptr<ORVMConnectionFactory>& installedFactory() {
  static std::shared_ptr<ORVMConnectionFactory> factory = std::make_shared<ORVMNSURLConnectionFactory>();
  return factory;
}

// No data counts as an empty body, while bytes that are not valid UTF-8 give nothing, so a
// delegate can tell the two apart.
std::optional<std::string> utf8Text(const NSData* data) {
  if (!data) return std::string();
  if (!isValidUtf8(data->view())) return std::nullopt;
  return data->toString();
}

}  // namespace

std::shared_ptr<NSURLConnection> ORVMNSURLConnectionFactory::connectionWithRequest(
    std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLConnectionDataDelegate> delegate,
    bool startImmediately) {
  return NSURLConnection::connectionWithRequest(std::move(request), std::move(delegate), startImmediately);
}

std::shared_ptr<ORVMConnectionFactory> ORVMNSURLConnectionFactory::sharedFactory() {
  std::lock_guard guard(factoryLock);
  return installedFactory();
}

void ORVMNSURLConnectionFactory::setSharedFactory(std::shared_ptr<ORVMConnectionFactory> factory) {
  std::lock_guard guard(factoryLock);
  // Passing null restores the default factory, so the installed one is never null.
  installedFactory() = factory ? std::move(factory) : std::make_shared<ORVMNSURLConnectionFactory>();
}

ORVURLConnection::~ORVURLConnection() { stop(); }

std::shared_ptr<NSCache> ORVURLConnection::memoryCache() {
  // Made once on first use and shared by every connection in the process, so clearCache affects
  // them all.
  static const auto cache = [] {
    auto made = std::make_shared<NSCache>();
    made->setCountLimit(kMemoryCacheCountLimit);
    return made;
  }();
  return cache;
}

void ORVURLConnection::clearCache() { memoryCache()->removeAllObjects(); }

std::string ORVURLConnection::defaultCachePath() {
  return stringByAppendingPathComponent(userDirectoryPath(NSCachesDirectory), "OrvMob");
}

std::string ORVURLConnection::cacheKeyForURL(const NSURL& url) {
  std::string keyText = url.absoluteString();
  // Other query parameters drop out of the key when a slot name is present: host "h", path "/p"
  // and slotname "7" hash "h/p7", whatever else the query holds. URLs that differ only in those
  // parameters share one entry.
  if (auto slotName = orv_parameterValueForKey(url, "slotname")) keyText = url.host().value_or("") + url.path() + *slotName;
  return orv_MD5String(keyText);
}

std::shared_ptr<ORVCachedURLResponse> ORVURLConnection::cachedResponseForURL(const NSURLPtr& url) const {
  if (!url) return nullptr;
  std::string key = cacheKeyForURL(*url);
  auto entry = as<ORVCachedURLResponse>(memoryCache()->objectForKey(key));
  if (!entry) return nullptr;
  // An entry without an expiry date counts as stale. The method is const, yet it removes stale
  // entries from the shared cache.
  if (entry->expireDate() && entry->expireDate()->timeIntervalSinceNow() > 0) return entry;
  memoryCache()->removeObjectForKey(key);
  return nullptr;
}

bool ORVURLConnection::tryToStoreResponseAndData() {
  auto http = as<NSHTTPURLResponse>(response_);
  // Only HTTP responses carry the caching headers, and the source URL is needed for the key, so
  // this must run before stop clears them.
  if (!http || !sourceURL_) return false;
  auto expiry = orv_expirationDate(*http);
  if (!expiry || expiry->timeIntervalSinceNow() <= 0) return false;
  auto entry = std::make_shared<ORVCachedURLResponse>(http, receivedData_ ? std::make_shared<NSData>(receivedData_->vector()) : nullptr);
  entry->setExpireDate(expiry);
  entry->setDestinationURL(destinationURL_);
  // Stored under the URL first asked for, not the redirect target, so a repeated request finds it.
  // The entry keeps the target separately as the base URL.
  memoryCache()->setObjectForKey(entry, cacheKeyForURL(*sourceURL_));
  return true;
}

std::shared_ptr<NSURLRequest> ORVURLConnection::requestForURL(const NSURLPtr& url, const std::shared_ptr<NSData>& data,
                                                              const std::optional<std::string>& type) const {
  auto request = std::make_shared<NSMutableURLRequest>(url);
  if (auto agent = ORVDevice::currentDevice()->userAgentString(); agent && !agent->empty()) {
    request->setValueForHTTPHeaderField(*agent, "User-Agent");
  }
  // A body is sent only when both data and type are given; with one of them missing the request
  // keeps its default method and has no body.
  if (data && type) {
    request->setHTTPMethod("POST");
    request->setHTTPBody(data);
    request->setValueForHTTPHeaderField(stringWithFormat("%lu", data->length()), "Content-Length");
    request->setValueForHTTPHeaderField(*type, "Content-Type");
  }
  return request;
}

bool ORVURLConnection::deliverCachedResponse(const std::shared_ptr<ORVCachedURLResponse>& entry) {
  auto delegate = delegate_.lock();
  // With the delegate gone there is nobody to tell, but the cached answer still counts as handled.
  if (!delegate) return true;
  auto body = utf8Text(entry->data().get());
  delegate->connectionLoadDidReceiveCachedResponse(*this, entry->response());
  delegate->connectionLoadDidFinish(*this, body, entry->destinationURL());
  return true;
}

bool ORVURLConnection::startWithURL(const NSURLPtr& url, const std::shared_ptr<NSData>& data,
                                    const std::optional<std::string>& type,
                                    const std::shared_ptr<ORVURLConnectionDelegate>& delegate, NSErrorPtr* error) {
  // The check comes before any member changes, so a refused start leaves the running load and its
  // delegate untouched.
  if (isInProgress_) {
    if (error) {
      *error = ORVRequestError::errorWithCode(kORVErrorNetworkError,
                                              stringWithFormat("Ignoring -- Currently loading %@", sourceURL_));
    }
    return false;
  }
  delegate_ = delegate;
  sourceURL_ = url;
  destinationURL_ = url;
  // The switch starts off and is turned on in didReceiveResponse, so a new connection's first load
  // goes to the network. A hit here leaves the object idle, with no connection made.
  if (allowCache_) {
    if (auto entry = cachedResponseForURL(url)) return deliverCachedResponse(entry);
  }
  auto load = std::make_shared<ORVWeakConnectionLoad<ORVURLConnection>>(self<ORVURLConnection>());
  // Created unstarted, so that the buffer, run loop and in-progress flag are in place before start
  // can lead to a callback.
  connection_ = connectionFactory()->connectionWithRequest(requestForURL(url, data, type), load, false);
  if (!connection_) {
    // Nothing will load: report it and stay idle, so the next start is not refused.
    if (delegate) delegate->connectionLoadDidFail(*this, nullptr, -1);
    return true;
  }
  receivedData_ = std::make_shared<NSMutableData>();
  connection_->scheduleInRunLoop(NSRunLoop::mainRunLoop(), NSRunLoopCommonModes);
  isInProgress_ = true;
  connection_->start();
  return true;
}

// Can be called when idle or repeatedly, as the destructor does. The delegate is kept, so a caller
// that wants no further reports uses cancel.
void ORVURLConnection::stop() {
  if (connection_) connection_->cancel();
  connection_.reset();
  sourceURL_.reset();
  destinationURL_.reset();
  response_.reset();
  receivedData_.reset();
  isInProgress_ = false;
}

void ORVURLConnection::cancel() {
  delegate_.reset();
  stop();
}

std::shared_ptr<NSURLRequest> ORVURLConnection::willSendRequest(const std::shared_ptr<NSURLRequest>& request,
                                                                const std::shared_ptr<NSURLResponse>& redirectResponse) {
  // Without a redirect response this is the initial request, which passes through unchanged and
  // without asking the delegate.
  if (!redirectResponse) return request;
  auto self = this->self<ORVURLConnection>();
  auto delegate = delegate_.lock();
  if (delegate) {
    if (auto veto = delegate->connectionShouldRedirectToURL(*this, request->URL())) {
      stop();
      delegate->connectionLoadDidFail(*this, veto, -1);
    }
  }
  destinationURL_ = request->URL();
  if (delegate) delegate->connectionLoadDidReceiveRedirectResponse(*this, redirectResponse);
  return request;
}

void ORVURLConnection::didReceiveResponse(const std::shared_ptr<NSURLResponse>& response) {
  // Holds a reference to this object for the whole call, since a delegate callback may release the
  // last one outside. The finish and failure handlers do the same.
  auto self = this->self<ORVURLConnection>();
  response_ = response;
  // A new response starts with an empty buffer, so bytes from an earlier response never mix into
  // its body.
  receivedData_ = std::make_shared<NSMutableData>();
  auto delegate = delegate_.lock();
  if (!delegate || !delegate->connectionLoadShouldUseCachedResponse(*this, response)) return;
  allowCache_ = true;
  // The network has already answered, but a fresh entry is delivered in its place. Delivery comes
  // before stop, which then cancels the rest of the load so that no second finish follows.
  if (auto entry = cachedResponseForURL(sourceURL_)) {
    deliverCachedResponse(entry);
    stop();
  }
}

void ORVURLConnection::didReceiveData(const std::shared_ptr<NSData>& data) {
  if (!receivedData_ || !data) return;
  // A body of exactly the limit is accepted; the chunk that would pass it is not appended and
  // fails the load. didFail ends in stop, which drops the buffer, so later chunks return at the
  // check above.
  if (receivedData_->length() + data->length() > kORVMaximumResponseBodyLength) {
    didFail(ORVResponseTooLargeError(destinationURL_));
    return;
  }
  receivedData_->appendData(*data);
}

void ORVURLConnection::didFinishLoading() {
  auto self = this->self<ORVURLConnection>();
  // Storing comes before the delegate is told, so a request made from its callback can already
  // find the entry.
  if (allowCache_) tryToStoreResponseAndData();
  auto body = utf8Text(receivedData_.get());
  auto baseURL = destinationURL_;
  if (auto delegate = delegate_.lock()) delegate->connectionLoadDidFinish(*this, body, baseURL);
  stop();
}

void ORVURLConnection::didFail(const NSErrorPtr& error) {
  auto self = this->self<ORVURLConnection>();
  auto http = as<NSHTTPURLResponse>(response_);
  // The status is -1 when no HTTP response arrived before the failure.
  long long status = http ? http->statusCode() : -1;
  if (auto delegate = delegate_.lock()) delegate->connectionLoadDidFail(*this, error, status);
  stop();
}
