/*
 * Holds a response, its body, an optional dictionary and a storage policy, all set at construction
 * and read through accessors, with no setters.
 */
#pragma once
// A response with its body, as a URL cache keeps it.

#include <memory>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/NSURLResponse.h"

class NSCachedURLResponse : public NSObject {
 public:
  // Missing data becomes an empty NSData, so data() is not null after construction. A null
  // response or userInfo is kept as given, so code that reads those two has to allow for null.
  NSCachedURLResponse(std::shared_ptr<NSURLResponse> response, std::shared_ptr<NSData> data,
                      std::shared_ptr<NSDictionary> userInfo = nullptr,
                      NSURLCacheStoragePolicy storagePolicy = NSURLCacheStorageAllowed)
      : response_(std::move(response)),
        data_(data ? std::move(data) : std::make_shared<NSData>()),
        userInfo_(std::move(userInfo)),
        storagePolicy_(storagePolicy) {}
  NS_DECLARE_CLASS(NSCachedURLResponse)

  const std::shared_ptr<NSURLResponse>& response() const { return response_; }
  const std::shared_ptr<NSData>& data() const { return data_; }
  const std::shared_ptr<NSDictionary>& userInfo() const { return userInfo_; }
  NSURLCacheStoragePolicy storagePolicy() const { return storagePolicy_; }

 private:
  std::shared_ptr<NSURLResponse> response_;
  std::shared_ptr<NSData> data_;
  std::shared_ptr<NSDictionary> userInfo_;
  NSURLCacheStoragePolicy storagePolicy_;
};
