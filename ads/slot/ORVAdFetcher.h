#pragma once
// Fetches the body of one ad and applies the ad server's "X-Orma-" response
// headers to the ad: its response type, tracking URLs, viewability and swipe
// configurations, orientation, refresh rate, debug text and announced size,
// and two process-wide settings kept in the user defaults. A fetcher is used
// once and tells its delegate the outcome at most once.

#include <memory>
#include <mutex>

#include "ads/foundation/ORVTiming.h"
#include "ads/foundation/ORVURLConnection.h"
#include "ads/slot/ORVAd.h"
#include "ads/slot/ORVRequest.h"
#include "platform/foundation/NSTimer.h"

class ORVAdFetcher;

class ORVAdFetcherDelegate {
 public:
  virtual ~ORVAdFetcherDelegate() = default;
  // The ad is complete and its response type is not none.
  virtual void adFetcherDidFetchAd(ORVAdFetcher* fetcher, const std::shared_ptr<ORVAd>& ad) = 0;
  virtual void adFetcherDidFailToFetchAdWithError(ORVAdFetcher* fetcher, const NSErrorPtr& error) = 0;
};

class ORVAdFetcher : public NSObject, public ORVURLConnectionDelegate {
 public:
  // User-defaults keys of the process-wide settings a response may carry.
  static constexpr const char* kApplicationTimeoutKey = "applicationTimeout";
  static constexpr const char* kUseHTTPSKey = "orvane_orv_use_https";
  // A server that trickles its answer never lets the connection's idle
  // time-out fire; the whole fetch gets this long before it fails as a
  // network error.
  static constexpr double kDefaultFetchTimeLimit = 60;

  ORVAdFetcher();
  static std::shared_ptr<ORVAdFetcher> init() { return std::make_shared<ORVAdFetcher>(); }
  ~ORVAdFetcher() override;
  NS_DECLARE_CLASS(ORVAdFetcher)

  // Fetches the ad's URL unless the ad already has its HTML, applying the
  // given headers (a ready-made ad's) too. No the second time, with a
  // network error; no with the connection's error when it refused to start.
  // Otherwise the delegate hears of the outcome after this has returned.
  bool fetchRemainingContentForAdHeadersDelegateRequestError(const std::shared_ptr<ORVAd>& ad,
                                                             const std::shared_ptr<NSDictionary>& headers,
                                                             const std::shared_ptr<ORVAdFetcherDelegate>& delegate,
                                                             const std::shared_ptr<ORVRequest>& request,
                                                             NSErrorPtr* error = nullptr);
  // Forgets the delegate and abandons the load; nothing is reported after.
  void cancel();

  bool hasStartedFetch() const { return hasStartedFetch_; }
  bool hasNotifiedDelegate() const { return hasNotifiedDelegate_; }
  bool adConnectionHasCompleted() const { return adConnectionHasCompleted_; }
  const std::shared_ptr<std::recursive_mutex>& recursiveLock() const { return recursiveLock_; }
  void setRecursiveLock(std::shared_ptr<std::recursive_mutex> lock) { recursiveLock_ = std::move(lock); }
  const std::shared_ptr<ORVAd>& ad() const { return ad_; }
  const std::shared_ptr<ORVRequest>& request() const { return request_; }
  std::shared_ptr<ORVAdFetcherDelegate> delegate() const { return delegate_.lock(); }
  const std::shared_ptr<ORVTiming>& timer() const { return timer_; }
  const std::shared_ptr<ORVURLConnection>& adConnection() const { return adConnection_; }
  // Set to yes when the fetcher is destroyed.
  void setWasDeallocated(bool* flag) { wasDeallocated_ = flag; }
  double fetchTimeLimit() const { return fetchTimeLimit_; }
  // Takes effect at the next start.
  void setFetchTimeLimit(double seconds) { fetchTimeLimit_ = seconds; }

  // The connection's delegate: called on the main thread.
  NSErrorPtr connectionShouldRedirectToURL(ORVURLConnection& connection, const NSURLPtr& url) override;
  void connectionLoadDidReceiveRedirectResponse(ORVURLConnection& connection,
                                                const std::shared_ptr<NSURLResponse>& response) override;
  bool connectionLoadShouldUseCachedResponse(ORVURLConnection& connection,
                                             const std::shared_ptr<NSURLResponse>& response) override;
  void connectionLoadDidReceiveCachedResponse(ORVURLConnection& connection,
                                              const std::shared_ptr<NSURLResponse>& response) override;
  void connectionLoadDidFinish(ORVURLConnection& connection, const std::optional<std::string>& body,
                               const NSURLPtr& baseURL) override;
  void connectionLoadDidFail(ORVURLConnection& connection, const NSErrorPtr& error, long long httpStatusCode) override;

 private:
  bool startFetchWithAdURLHeadersError(const NSURLPtr& url, const std::shared_ptr<NSDictionary>& headers,
                                       NSErrorPtr* error);
  void completedURLConnection();
  void resourceFailedToLoadWithError(const NSErrorPtr& error);
  void processHTTPHeaders(const std::shared_ptr<NSDictionary>& headers);
  void processHeadersOfResponse(const std::shared_ptr<NSURLResponse>& response);
  ORVAdResponseType adResponseTypeFromHeadersRequestError(const NSDictionary& headers, NSErrorPtr* error) const;
  void markFetchStart() { timer_->start(); }
  void markFetchComplete() { timer_->end(); }
  void startTimeLimit();
  void stopTimeLimit();
  void timeLimitReached();

  bool hasStartedFetch_ = false;
  bool hasNotifiedDelegate_ = false;
  bool adConnectionHasCompleted_ = false;
  std::shared_ptr<std::recursive_mutex> recursiveLock_;
  std::shared_ptr<ORVAd> ad_;
  std::shared_ptr<ORVRequest> request_;
  std::weak_ptr<ORVAdFetcherDelegate> delegate_;
  std::shared_ptr<ORVTiming> timer_;
  std::shared_ptr<ORVURLConnection> adConnection_;
  bool* wasDeallocated_ = nullptr;
  double fetchTimeLimit_ = kDefaultFetchTimeLimit;
  std::shared_ptr<NSTimer> timeLimitTimer_;
  // The status of the last final (not redirecting) response: an error
  // status with a body ends the fetch as a failure, not as an ad.
  long long responseStatusCode_ = -1;
};
