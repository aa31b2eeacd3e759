#pragma once
// A batch of requests run as one unit: held until `go`, at most four at a
// time, with one delegate told about each request and about the end of the
// batch, the rest of the batch cancelled when one request fails, and the
// progress of every request summed into one upload and one download figure.
// Requests added here report to this queue as their `queue`.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "http/RQHTTPRequest.h"
#include "http/RQHTTPRequestDelegate.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSOperationQueue.h"

class RQNetworkQueue;

using RQQueueSelector = RQSelector<RQNetworkQueue*>;

class RQNetworkQueue : public NSOperationQueue, public RQHTTPRequestDelegate, public RQProgressDelegate {
 public:
  // Suspended, with at most four requests running at once.
  RQNetworkQueue();
  ~RQNetworkQueue() override;
  NS_DECLARE_CLASS(RQNetworkQueue)

  static std::shared_ptr<RQNetworkQueue> queue();

  // Starts the requests held so far and any added later.
  void go();
  // Cancels everything, forgets the delegate, its selectors and the progress
  // receivers, and suspends the queue again.
  void reset();
  // Zeroes the progress sums, then cancels every request.
  void cancelAllOperations() override;
  // Requests only: anything else raises "AttemptToAddInvalidRequest".
  void addOperation(const std::shared_ptr<NSOperation>& operation) override;
  // A request's HEAD request: taken before any waiting request, not counted
  // in `requestsCount`.
  void addHEADOperation(const std::shared_ptr<NSOperation>& operation);
  // A suspended queue of the same class with the same delegate, selectors,
  // receivers and switches; no requests, counts or sums.
  virtual std::shared_ptr<RQNetworkQueue> copyWithZone() const;

  // Not retained: the delegate outlives the queue or clears itself.
  NSObject* delegate() const { return delegate_; }
  void setDelegate(NSObject* delegate) { delegate_ = delegate; }
  const RQRequestSelector& requestDidStartSelector() const { return requestDidStartSelector_; }
  void setRequestDidStartSelector(RQRequestSelector s) { requestDidStartSelector_ = std::move(s); }
  const RQHeadersSelector& requestDidReceiveResponseHeadersSelector() const {
    return requestDidReceiveResponseHeadersSelector_;
  }
  void setRequestDidReceiveResponseHeadersSelector(RQHeadersSelector s) {
    requestDidReceiveResponseHeadersSelector_ = std::move(s);
  }
  // The delegate must let the request go on once told.
  const RQRedirectSelector& requestWillRedirectSelector() const { return requestWillRedirectSelector_; }
  void setRequestWillRedirectSelector(RQRedirectSelector s) { requestWillRedirectSelector_ = std::move(s); }
  const RQRequestSelector& requestDidFinishSelector() const { return requestDidFinishSelector_; }
  void setRequestDidFinishSelector(RQRequestSelector s) { requestDidFinishSelector_ = std::move(s); }
  const RQRequestSelector& requestDidFailSelector() const { return requestDidFailSelector_; }
  void setRequestDidFailSelector(RQRequestSelector s) { requestDidFailSelector_ = std::move(s); }
  const RQQueueSelector& queueDidFinishSelector() const { return queueDidFinishSelector_; }
  void setQueueDidFinishSelector(RQQueueSelector s) { queueDidFinishSelector_ = std::move(s); }

  // Not retained. Setting a receiver shows it 0 progress.
  NSObject* uploadProgressDelegate() const { return uploadProgressDelegate_; }
  void setUploadProgressDelegate(NSObject* receiver);
  NSObject* downloadProgressDelegate() const { return downloadProgressDelegate_; }
  void setDownloadProgressDelegate(NSObject* receiver);
  // Shows 0 progress to the receiver held at `field` when it takes progress.
  void resetProgressDelegate(NSObject* const* field);

  std::uint64_t bytesUploadedSoFar() const { return bytesUploadedSoFar_; }
  void setBytesUploadedSoFar(std::uint64_t bytes) { bytesUploadedSoFar_ = bytes; }
  std::uint64_t totalBytesToUpload() const { return totalBytesToUpload_; }
  void setTotalBytesToUpload(std::uint64_t bytes) { totalBytesToUpload_ = bytes; }
  std::uint64_t bytesDownloadedSoFar() const { return bytesDownloadedSoFar_; }
  void setBytesDownloadedSoFar(std::uint64_t bytes) { bytesDownloadedSoFar_ = bytes; }
  std::uint64_t totalBytesToDownload() const { return totalBytesToDownload_; }
  void setTotalBytesToDownload(std::uint64_t bytes) { totalBytesToDownload_ = bytes; }

  bool shouldCancelAllRequestsOnFailure() const { return shouldCancelAllRequestsOnFailure_; }
  void setShouldCancelAllRequestsOnFailure(bool on) { shouldCancelAllRequestsOnFailure_ = on; }
  // Requests added with addOperation that have not finished or failed yet.
  int requestsCount() const { return requestsCount_; }
  void setRequestsCount(int count) { requestsCount_ = count; }
  // Counts bytes (YES) or whole requests (NO).
  bool showAccurateProgress() const { return showAccurateProgress_; }
  void setShowAccurateProgress(bool on) { showAccurateProgress_ = on; }
  std::shared_ptr<NSDictionary> userInfo() const { return userInfo_; }
  void setUserInfo(std::shared_ptr<NSDictionary> info) { userInfo_ = std::move(info); }

  // What the queue's requests tell it, on the main thread.
  void requestStarted(RQHTTPRequest* request) override;
  void requestDidReceiveResponseHeaders(RQHTTPRequest* request, std::shared_ptr<NSDictionary> headers) override;
  void requestWillRedirectToURL(RQHTTPRequest* request, NSURLPtr url) override;
  void requestFinished(RQHTTPRequest* request) override;
  void requestFailed(RQHTTPRequest* request) override;
  void requestDidReceiveBytes(RQHTTPRequest* request, std::int64_t bytes) override;
  void requestDidSendBytes(RQHTTPRequest* request, std::int64_t bytes) override;
  void requestIncrementDownloadSizeBy(RQHTTPRequest* request, std::int64_t amount) override;
  void requestIncrementUploadSizeBy(RQHTTPRequest* request, std::int64_t amount) override;
  void authenticationNeededForRequest(RQHTTPRequest* request) override;
  void proxyAuthenticationNeededForRequest(RQHTTPRequest* request) override;

  // Whether someone acts on the operation: for credentials and redirects
  // that is the delegate, so the queue answers for it.
  bool respondsToSelector(const std::string& name) const override;

  void observeValueForKeyPath(const std::string& keyPath, NSObject* object,
                              const std::shared_ptr<NSDictionary>& change, void* context) override;

 protected:
  // A new queue of the receiver's own class.
  virtual std::shared_ptr<RQNetworkQueue> makeQueueOfOwnClass() const;

 private:
  void requestEnded();

  NSObject* delegate_ = nullptr;
  RQRequestSelector requestDidStartSelector_;
  RQHeadersSelector requestDidReceiveResponseHeadersSelector_;
  RQRedirectSelector requestWillRedirectSelector_;
  RQRequestSelector requestDidFinishSelector_;
  RQRequestSelector requestDidFailSelector_;
  RQQueueSelector queueDidFinishSelector_;
  NSObject* uploadProgressDelegate_ = nullptr;
  NSObject* downloadProgressDelegate_ = nullptr;
  std::uint64_t bytesUploadedSoFar_ = 0;
  std::uint64_t totalBytesToUpload_ = 0;
  std::uint64_t bytesDownloadedSoFar_ = 0;
  std::uint64_t totalBytesToDownload_ = 0;
  bool shouldCancelAllRequestsOnFailure_ = true;
  int requestsCount_ = 0;
  bool showAccurateProgress_ = false;
  std::shared_ptr<NSDictionary> userInfo_;
  // A HEAD request writes what it learns into its main request, which a
  // cancellation can end (and the queue let go) while the HEAD is still out:
  // each main request is kept here until its HEAD request has finished.
  std::mutex mainRequestsLock_;
  std::map<const NSObject*, std::shared_ptr<RQHTTPRequest>> mainRequestsOfHEADRequests_;
};
