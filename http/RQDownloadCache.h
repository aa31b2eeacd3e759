#pragma once
// The HTTP client's on-disk response cache: per URL a body file and a file
// of the response headers, in a session store emptied with each new storage
// path and a permanent store kept until cleared.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/RQCacheDelegate.h"
#include "platform/foundation/NSObject.h"

class RQDownloadCache : public NSObject, public RQCacheDelegate {
 public:
  // Without a storage path nothing is stored and every lookup misses.
  RQDownloadCache();

  // The process-wide cache, kept in the user's caches folder.
  static std::shared_ptr<RQDownloadCache> sharedCache();

  NS_DECLARE_CLASS(RQDownloadCache)

  int defaultCachePolicy() const override;
  std::shared_ptr<NSDate> expiryDateForRequest(RQHTTPRequest* request, double maxAge) override;
  void updateExpiryForRequest(RQHTTPRequest* request, double maxAge) override;
  bool canUseCachedDataForRequest(RQHTTPRequest* request) override;
  void removeCachedDataForRequest(RQHTTPRequest* request) override;
  bool isCachedDataCurrentForRequest(RQHTTPRequest* request) override;
  void storeResponseForRequest(RQHTTPRequest* request, double maxAge) override;
  void removeCachedDataForURL(const NSURLPtr& url) override;
  std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr& url) override;
  std::shared_ptr<NSData> cachedResponseDataForURL(const NSURLPtr& url) override;
  std::string pathToCachedResponseDataForURL(const NSURLPtr& url) override;
  std::string pathToCachedResponseHeadersForURL(const NSURLPtr& url) override;
  std::string pathToStoreCachedResponseHeadersForRequest(RQHTTPRequest* request) override;
  std::string pathToStoreCachedResponseDataForRequest(RQHTTPRequest* request) override;
  void clearCachedResponsesForStoragePolicy(int storagePolicy) override;

  std::string storagePath() const;
  // Empties the session store of the old path and of the new one, creating
  // the new path's folders; raises when a folder cannot be made. An empty
  // path turns storing off.
  void setStoragePath(const std::string& path);
  // 0 is kept as the revalidate-when-stale policy.
  void setDefaultCachePolicy(int policy);

  // Empty for a URL with no key.
  static std::string keyForURL(const NSURLPtr& url);
  static bool serverAllowsResponseCachingForRequest(RQHTTPRequest* request);
  static const std::vector<std::string>& fileExtensionsToHandleAsHTML();

  // The file of that name in the session store, else in the permanent
  // store; empty when neither has it.
  std::string pathToFile(const std::string& fileName);

  std::shared_ptr<std::recursive_mutex> accessLock() const;
  void setAccessLock(std::shared_ptr<std::recursive_mutex> lock);
  bool shouldRespectCacheControlHeaders() const;
  void setShouldRespectCacheControlHeaders(bool respect);

 private:
  // Holds the lock that was current when it was taken, even if another one
  // is set meanwhile.
  class Locked {
   public:
    explicit Locked(std::shared_ptr<std::recursive_mutex> lock) : lock_(std::move(lock)), hold_(*lock_) {}

   private:
    std::shared_ptr<std::recursive_mutex> lock_;
    std::lock_guard<std::recursive_mutex> hold_;
  };
  Locked locked() const { return Locked(accessLock()); }

  std::string storeFolder(int storagePolicy) const;
  std::string pathToStoreFileForRequest(RQHTTPRequest* request, const std::string& extension);
  // The stored headers when the entry can answer: readable, with a status,
  // and a body as long as the headers say.
  std::shared_ptr<NSDictionary> wholeEntryHeadersForURL(const NSURLPtr& url);
  void writeEntry(RQHTTPRequest* request, const NSDictionary& headers, const std::string& headersPath,
                  const std::string& bodyPath);

  int defaultCachePolicy_ = RQCachePolicyRevalidateStale;
  std::string storagePath_;
  std::shared_ptr<std::recursive_mutex> accessLock_;
  mutable std::mutex accessLockSlot_;
  bool shouldRespectCacheControlHeaders_ = true;
};
