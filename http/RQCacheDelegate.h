#pragma once
// What a request asks of a download cache. The cache itself is a separate
// component; a request holds one without owning it.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

class RQHTTPRequest;

// Cache policy bits a request looks at.
enum RQCachePolicy : int {
  RQUseDefaultCachePolicy = 0,
  RQAskServerIfModifiedWhenStaleCachePolicy = 4,
  RQAskServerIfModifiedCachePolicy = 8,
  RQFallbackToCacheIfLoadFailsCachePolicy = 64,
};

// The header field under which a cache keeps the response's status code.
inline constexpr const char* RQCachedResponseStatusCodeHeader = "X-RQHTTPRequest-Response-Status-Code";

class RQCacheDelegate {
 public:
  virtual ~RQCacheDelegate() = default;
  virtual int defaultCachePolicy() const = 0;
  virtual bool canUseCachedDataForRequest(RQHTTPRequest* request) = 0;
  // Nil when the cache holds nothing for the URL.
  virtual std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr& url) = 0;
  // Empty when the cache holds no body for the URL.
  virtual std::string pathToCachedResponseDataForURL(const NSURLPtr& url) = 0;
  virtual void storeResponseForRequest(RQHTTPRequest* request, double maxAge) = 0;
  virtual void updateExpiryForRequest(RQHTTPRequest* request, double maxAge) = 0;
};
