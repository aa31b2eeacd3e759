// Storing responses and their expiry.

#include <algorithm>
#include <filesystem>

#include "http/CachedVariant.h"
#include "http/RQCachedEntryFiles.h"
#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/net/HTTPFieldList.h"

namespace {

bool isStorableStatus(int status) {
  return status == 200 || status == 301 || status == 302 || status == 303 || status == 307;
}

// The names of the directives of a "Cache-Control" or "Pragma" field, in
// lower case.
std::vector<std::string> directiveNames(const NSDictionary& headers, const char* name) {
  auto value = headers.objectForKey(name);
  std::vector<std::string> names;
  if (!value) return names;
  for (const auto& element : HTTPFieldListElements(value->description())) {
    names.push_back(HTTPFieldListElementName(element));
  }
  return names;
}

bool writeHeaders(const NSDictionary& headers, const std::string& path) {
  auto contents = NSPropertyListSerialization::dataWithPropertyList(&headers);
  return contents && writeCachedFile(*contents, path);
}

}  // namespace

std::shared_ptr<NSDate> RQDownloadCache::expiryDateForRequest(RQHTTPRequest* request, double maxAge) {
  return RQHTTPRequest::expiryDateForRequest(request, maxAge);
}

bool RQDownloadCache::serverAllowsResponseCachingForRequest(RQHTTPRequest* request) {
  auto headers = request->responseHeaders();
  if (!headers) return true;
  // "no-store" forbids keeping the answer wherever it stands; "no-cache"
  // forbids it only alone, since among other directives it merely asks for
  // revalidation.
  auto control = directiveNames(*headers, "Cache-Control");
  const std::vector<std::string> onlyNoCache{"no-cache"};
  return std::find(control.begin(), control.end(), "no-store") == control.end() && control != onlyNoCache &&
         directiveNames(*headers, "Pragma") != onlyNoCache;
}

void RQDownloadCache::storeResponseForRequest(RQHTTPRequest* request, double maxAge) {
  auto hold = locked();
  auto responseHeaders = request->responseHeaders();
  if (request->error() || !responseHeaders || (request->cachePolicy() & RQCachePolicyNoWrite) ||
      !isStorableStatus(request->responseStatusCode())) {
    return;
  }
  if (shouldRespectCacheControlHeaders_ && !serverAllowsResponseCachingForRequest(request)) return;

  std::string headersPath = pathToStoreCachedResponseHeadersForRequest(request);
  std::string bodyPath = pathToStoreCachedResponseDataForRequest(request);
  if (headersPath.empty() || bodyPath.empty()) return;

  auto headers = responseHeaders->mutableCopy();
  // The body is kept inflated, so the stored headers must not say otherwise.
  if (request->isResponseCompressed()) headers->removeObjectForKey("Content-Encoding");
  if (auto expiry = expiryDateForRequest(request, maxAge)) {
    headers->setObjectForKey(NSNumber::numberWithDouble(expiry->timeIntervalSince1970()), RQCachedResponseExpiresHeader);
  }
  headers->setObjectForKey(NSNumber::numberWithInt(request->responseStatusCode()), RQCachedResponseStatusCodeHeader);
  recordVariedRequestFields(*headers, request->requestHeaders().get());
  writeEntry(request, *headers, headersPath, bodyPath);
}

// The body goes first and the headers last, each file replaced in one step,
// and the headers record the body's length: an interrupted store never leaves
// headers that vouch for a partial body.
void RQDownloadCache::writeEntry(RQHTTPRequest* request, const NSDictionary& headers, const std::string& headersPath,
                                 const std::string& bodyPath) {
  std::error_code ignored;
  auto stored = headers.mutableCopy();
  if (auto body = request->responseData()) {
    if (!writeCachedFile(*body, bodyPath)) return;
  } else if (!request->downloadDestinationPath().empty() && request->downloadDestinationPath() != bodyPath) {
    if (!copyCachedFile(request->downloadDestinationPath(), bodyPath)) return;
  }
  auto length = std::filesystem::file_size(bodyPath, ignored);
  if (ignored) return;
  stored->setObjectForKey(NSNumber::numberWithLongLong(static_cast<long long>(length)), RQCachedResponseBodyLengthHeader);
  writeHeaders(*stored, headersPath);
}

void RQDownloadCache::updateExpiryForRequest(RQHTTPRequest* request, double maxAge) {
  // Held across the read and the write, so a store of the same URL in
  // between is not overwritten with the headers of the entry it replaced.
  auto hold = locked();
  std::string headersPath = pathToStoreCachedResponseHeadersForRequest(request);
  auto headers = readCachedHeaders(headersPath);
  if (!headers) return;
  auto expiry = expiryDateForRequest(request, maxAge);
  if (!expiry) return;
  auto updated = headers->mutableCopy();
  updated->setObjectForKey(NSNumber::numberWithDouble(expiry->timeIntervalSince1970()), RQCachedResponseExpiresHeader);
  writeHeaders(*updated, headersPath);
}
