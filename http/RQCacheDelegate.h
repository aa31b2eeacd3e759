#pragma once
// What a request asks of a download cache. The cache itself is a separate
// component; a request holds one without owning it.

#include <memory>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

class RQHTTPRequest;

// Cache policy bits, held by a request and as a cache's default.
enum RQCachePolicy : int {
  RQCachePolicyDefault = 0,
  RQCachePolicyNoRead = 1,
  RQCachePolicyNoWrite = 2,
  RQCachePolicyRevalidateStale = 4,
  RQCachePolicyRevalidateAlways = 8,
  RQCachePolicyPreferCache = 16,
  RQCachePolicyCacheOnly = 32,
  RQCachePolicyFallBackOnFailure = 64,
};

// Which store a response goes to; any value other than the session store
// means the permanent one.
enum RQCacheStoragePolicy : int {
  RQCacheStorageSession = 0,
  RQCacheStoragePermanent = 1,
};

// The header field under which a cache keeps the response's status code.
inline constexpr const char* RQCachedResponseStatusCodeHeader = "X-RQHTTPRequest-Response-Status-Code";
// The header field under which a cache keeps the expiry, seconds since 1970.
inline constexpr const char* RQCachedResponseExpiresHeader = "X-RQHTTPRequest-Expires";

class RQCacheDelegate {
 public:
  virtual ~RQCacheDelegate() = default;
  virtual int defaultCachePolicy() const = 0;
  // Nil when no expiry is known.
  virtual std::shared_ptr<NSDate> expiryDateForRequest(RQHTTPRequest* request, double maxAge) = 0;
  virtual void updateExpiryForRequest(RQHTTPRequest* request, double maxAge) = 0;
  virtual bool canUseCachedDataForRequest(RQHTTPRequest* request) = 0;
  virtual void removeCachedDataForRequest(RQHTTPRequest* request) = 0;
  virtual bool isCachedDataCurrentForRequest(RQHTTPRequest* request) = 0;
  virtual void storeResponseForRequest(RQHTTPRequest* request, double maxAge) = 0;
  virtual void removeCachedDataForURL(const NSURLPtr& url) = 0;
  // Nil when the cache holds nothing for the URL.
  virtual std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr& url) = 0;
  // Nil when the cache holds no body for the URL.
  virtual std::shared_ptr<NSData> cachedResponseDataForURL(const NSURLPtr& url) = 0;
  // The paths below are empty where there is no such file or no place for it.
  virtual std::string pathToCachedResponseDataForURL(const NSURLPtr& url) = 0;
  virtual std::string pathToCachedResponseHeadersForURL(const NSURLPtr& url) = 0;
  virtual std::string pathToStoreCachedResponseHeadersForRequest(RQHTTPRequest* request) = 0;
  virtual std::string pathToStoreCachedResponseDataForRequest(RQHTTPRequest* request) = 0;
  virtual void clearCachedResponsesForStoragePolicy(int storagePolicy) = 0;
};
