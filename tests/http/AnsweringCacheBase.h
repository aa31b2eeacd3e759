#pragma once
// Base of the small caches some request tests hand a request: it answers
// every cache question with "nothing here", so each test cache overrides only
// the answers its test is about.

#include <memory>
#include <string>

#include "http/RQCacheDelegate.h"

class AnsweringCacheBase : public RQCacheDelegate {
 public:
  int defaultCachePolicy() const override { return 0; }
  std::shared_ptr<NSDate> expiryDateForRequest(RQHTTPRequest*, double) override { return nullptr; }
  void updateExpiryForRequest(RQHTTPRequest*, double) override {}
  bool canUseCachedDataForRequest(RQHTTPRequest*) override { return false; }
  void removeCachedDataForRequest(RQHTTPRequest*) override {}
  bool isCachedDataCurrentForRequest(RQHTTPRequest*) override { return false; }
  void storeResponseForRequest(RQHTTPRequest*, double) override {}
  void removeCachedDataForURL(const NSURLPtr&) override {}
  std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr&) override { return nullptr; }
  std::shared_ptr<NSData> cachedResponseDataForURL(const NSURLPtr&) override { return nullptr; }
  std::string pathToCachedResponseDataForURL(const NSURLPtr&) override { return {}; }
  std::string pathToCachedResponseHeadersForURL(const NSURLPtr&) override { return {}; }
  std::string pathToStoreCachedResponseHeadersForRequest(RQHTTPRequest*) override { return {}; }
  std::string pathToStoreCachedResponseDataForRequest(RQHTTPRequest*) override { return {}; }
  void clearCachedResponsesForStoragePolicy(int) override {}
};
