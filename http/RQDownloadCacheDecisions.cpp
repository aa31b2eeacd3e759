// Whether a stored response may answer a request.

#include <memory>

#include "http/CachedVariant.h"
#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSNumber.h"

namespace {

// The response's validator must be present and equal to the stored one.
bool validatorMatches(const NSDictionary& response, const NSDictionary& stored, const char* name) {
  auto live = response.objectForKey(name);
  auto kept = stored.objectForKey(name);
  return live && kept && live->description() == kept->description();
}

}  // namespace

bool RQDownloadCache::isCachedDataCurrentForRequest(RQHTTPRequest* request) {
  auto hold = locked();
  if (storagePath_.empty()) return false;
  auto stored = wholeEntryHeadersForURL(request->url());
  if (!stored) return false;
  if (request->responseStatusCode() == 304) return true;
  auto response = request->responseHeaders();
  // An answer is arriving that is not "not modified": it is the resource as
  // the server has it now, whatever the stored entry's expiry says.
  if (response && !request->complete()) return false;
  if (response && request->complete()) {
    for (const char* validator : {"Etag", "Last-Modified"}) {
      if (!validatorMatches(*response, *stored, validator)) return false;
    }
  }
  if (shouldRespectCacheControlHeaders_) {
    auto expires = std::dynamic_pointer_cast<NSNumber>(stored->objectForKey(RQCachedResponseExpiresHeader));
    if (!expires) return false;
    return NSDate::dateWithTimeIntervalSince1970(expires->doubleValue())->timeIntervalSinceNow() >= 0;
  }
  return true;
}

bool RQDownloadCache::canUseCachedDataForRequest(RQHTTPRequest* request) {
  int policy = request->cachePolicy();
  if (policy & RQCachePolicyNoRead) return false;
  if (policy & RQCachePolicyCacheOnly) return true;
  auto stored = wholeEntryHeadersForURL(request->url());
  if (!stored || !cachedVariantMatches(*stored, request->requestHeaders().get())) return false;
  if (policy & RQCachePolicyPreferCache) return true;
  if (request->complete() && (policy & RQCachePolicyFallBackOnFailure)) return true;
  if ((policy & RQCachePolicyRevalidateStale) || ((policy & RQCachePolicyRevalidateAlways) && request->responseHeaders())) {
    return isCachedDataCurrentForRequest(request);
  }
  return false;
}
