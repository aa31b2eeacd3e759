#pragma once
// Loads one URL at a time for the ads client with its user agent, optional
// POST body, redirects under the delegate's control, and a process-wide
// memory cache of 25 responses whose caching headers allow it.

#include <memory>
#include <optional>
#include <string>

#include "ads/foundation/ORVWeakConnectionLoad.h"
#include "platform/foundation/NSCache.h"
#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSURLConnection.h"

class ORVURLConnection;

class ORVURLConnectionDelegate {
 public:
  virtual ~ORVURLConnectionDelegate() = default;
  // An error vetoes the redirect and fails the load with it.
  virtual NSErrorPtr connectionShouldRedirectToURL(ORVURLConnection& connection, const NSURLPtr& url) = 0;
  virtual void connectionLoadDidReceiveRedirectResponse(ORVURLConnection& connection,
                                                        const std::shared_ptr<NSURLResponse>& response) = 0;
  // Yes switches the memory cache on for this connection.
  virtual bool connectionLoadShouldUseCachedResponse(ORVURLConnection& connection,
                                                     const std::shared_ptr<NSURLResponse>& response) = 0;
  virtual void connectionLoadDidReceiveCachedResponse(ORVURLConnection& connection,
                                                      const std::shared_ptr<NSURLResponse>& response) = 0;
  // The body as UTF-8 text (nothing when it is not UTF-8) and the final URL;
  // any completed response finishes, whatever its status.
  virtual void connectionLoadDidFinish(ORVURLConnection& connection, const std::optional<std::string>& body,
                                       const NSURLPtr& baseURL) = 0;
  virtual void connectionLoadDidFail(ORVURLConnection& connection, const NSErrorPtr& error, long long httpStatusCode) = 0;
};

// A cache entry: the response and body with an expiry date and the final URL.
class ORVCachedURLResponse : public NSCachedURLResponse {
 public:
  using NSCachedURLResponse::NSCachedURLResponse;
  NS_DECLARE_CLASS(ORVCachedURLResponse)
  const std::shared_ptr<NSDate>& expireDate() const { return expireDate_; }
  void setExpireDate(std::shared_ptr<NSDate> date) { expireDate_ = std::move(date); }
  const NSURLPtr& destinationURL() const { return destinationURL_; }
  void setDestinationURL(NSURLPtr url) { destinationURL_ = std::move(url); }

 private:
  std::shared_ptr<NSDate> expireDate_;
  NSURLPtr destinationURL_;
};

// Makes the platform connections; a test may put another in its place.
class ORVMConnectionFactory {
 public:
  virtual ~ORVMConnectionFactory() = default;
  virtual std::shared_ptr<NSURLConnection> connectionWithRequest(
      std::shared_ptr<NSURLRequest> request, std::shared_ptr<NSURLConnectionDataDelegate> delegate,
      bool startImmediately) = 0;
};

class ORVMNSURLConnectionFactory : public ORVMConnectionFactory {
 public:
  std::shared_ptr<NSURLConnection> connectionWithRequest(std::shared_ptr<NSURLRequest> request,
                                                         std::shared_ptr<NSURLConnectionDataDelegate> delegate,
                                                         bool startImmediately) override;
  static std::shared_ptr<ORVMConnectionFactory> sharedFactory();
  static void setSharedFactory(std::shared_ptr<ORVMConnectionFactory> factory);
};

class ORVURLConnection : public NSObject {
 public:
  static constexpr std::size_t kMemoryCacheCountLimit = 25;

  ~ORVURLConnection() override;
  NS_DECLARE_CLASS(ORVURLConnection)

  // Yes when a load started or a cached answer was delivered; no, with a
  // network error, while another load runs.
  bool startWithURL(const NSURLPtr& url, const std::shared_ptr<NSData>& data, const std::optional<std::string>& type,
                    const std::shared_ptr<ORVURLConnectionDelegate>& delegate, NSErrorPtr* error = nullptr);
  bool startWithURL(const NSURLPtr& url, const std::shared_ptr<ORVURLConnectionDelegate>& delegate,
                    NSErrorPtr* error = nullptr) {
    return startWithURL(url, nullptr, std::nullopt, delegate, error);
  }
  // Ends the load without a callback; the delegate and the cache switch stay.
  void stop();
  // Forgets the delegate, then stops.
  void cancel();

  std::shared_ptr<NSURLRequest> requestForURL(const NSURLPtr& url, const std::shared_ptr<NSData>& data,
                                              const std::optional<std::string>& type) const;
  // The entry for the URL while it is fresh; a stale one is removed.
  std::shared_ptr<ORVCachedURLResponse> cachedResponseForURL(const NSURLPtr& url) const;
  bool tryToStoreResponseAndData();

  static std::shared_ptr<NSCache> memoryCache();
  // MD5 of host, path and "slotname" value when the query has one, else of
  // the whole URL text.
  static std::string cacheKeyForURL(const NSURL& url);
  static void clearCache();
  static std::string defaultCachePath();
  std::shared_ptr<ORVMConnectionFactory> connectionFactory() const { return ORVMNSURLConnectionFactory::sharedFactory(); }

  bool isInProgress() const { return isInProgress_; }
  bool allowCache() const { return allowCache_; }
  const NSURLPtr& sourceURL() const { return sourceURL_; }
  const NSURLPtr& destinationURL() const { return destinationURL_; }
  std::shared_ptr<ORVURLConnectionDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVURLConnectionDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<NSURLResponse>& response() const { return response_; }

 private:
  friend class ORVWeakConnectionLoad<ORVURLConnection>;
  std::shared_ptr<NSURLRequest> willSendRequest(const std::shared_ptr<NSURLRequest>& request,
                                                const std::shared_ptr<NSURLResponse>& redirectResponse);
  void didReceiveResponse(const std::shared_ptr<NSURLResponse>& response);
  void didReceiveData(const std::shared_ptr<NSData>& data);
  void didFinishLoading();
  void didFail(const NSErrorPtr& error);
  bool deliverCachedResponse(const std::shared_ptr<ORVCachedURLResponse>& entry);

  bool isInProgress_ = false;
  bool allowCache_ = false;
  NSURLPtr sourceURL_;
  NSURLPtr destinationURL_;
  std::weak_ptr<ORVURLConnectionDelegate> delegate_;
  std::shared_ptr<NSURLConnection> connection_;
  std::shared_ptr<NSURLResponse> response_;
  std::shared_ptr<NSMutableData> receivedData_;
};
