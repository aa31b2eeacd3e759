#pragma once
// Fetches the bytes of one image URL over one URL connection on the main
// run loop, decodes them when the transfer ends and tells its delegate.
// Every transfer is announced: "PXWebImageDownloadStartNotification" when
// it starts, "PXWebImageDownloadStopNotification" when it ends, fails or is
// cancelled (default center, no object, main thread).
//
// A normal download runs in the common modes, so it goes on while the user
// drags; a low-priority one runs in the default mode alone and pauses
// during such tracking. The response status is not looked at: whatever
// body arrives is decoded.
//
// At most maxConcurrentDownloads transfers run at once; a download made
// beyond that has its connection ready and waits its turn, first come
// first served. A body larger than kMaximumImageBytes is no picture the
// platform would decode: the download fails with
// NSURLErrorDataLengthExceedsMaximum as soon as it is announced or has
// grown past it, rather than filling memory.

#include <cstddef>
#include <memory>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "webimage/PXWebImageDownloaderDelegate.h"

extern const char* const PXWebImageDownloadStartNotification;
extern const char* const PXWebImageDownloadStopNotification;

class PXWebImageDownloader : public NSObject, public NSURLConnectionDataDelegate {
 public:
  static constexpr NSTimeInterval kTimeoutInterval = 15.0;
  // A picture of UIImageMaximumPixelCount pixels at four bytes each.
  static constexpr std::size_t kMaximumImageBytes = std::size_t(64) << 20;
  static constexpr unsigned kDefaultMaxConcurrentDownloads = 6;

  // Creates the downloader and starts it on the main thread, waiting until
  // it has started: the transfer runs when this returns, whatever thread
  // called. The delegate is not retained.
  static std::shared_ptr<PXWebImageDownloader> downloaderWithURL(NSURLPtr url, PXWebImageDownloaderDelegate* delegate,
                                                                  id userInfo = nullptr, bool lowPriority = false);
  // Main thread. Raising the limit starts waiting downloads at once; 0 is
  // taken as 1.
  static void setMaxConcurrentDownloads(unsigned maximum);
  static unsigned maxConcurrentDownloads();

  PXWebImageDownloader() = default;
  ~PXWebImageDownloader() override;
  NS_DECLARE_CLASS(PXWebImageDownloader)

  // Starts the transfer; called by the factory, once.
  void start();
  // Stops a running transfer without telling the delegate.
  void cancel();

  const NSURLPtr& url() const { return url_; }
  void setUrl(NSURLPtr url) { url_ = std::move(url); }
  PXWebImageDownloaderDelegate* delegate() const { return delegate_; }
  void setDelegate(PXWebImageDownloaderDelegate* delegate) { delegate_ = delegate; }
  // The running transfer; nil before the start and once it is over.
  const std::shared_ptr<NSURLConnection>& connection() const { return connection_; }
  void setConnection(std::shared_ptr<NSURLConnection> connection) { connection_ = std::move(connection); }
  // The bytes received so far; kept after completion, dropped on failure.
  const std::shared_ptr<NSMutableData>& imageData() const { return imageData_; }
  void setImageData(std::shared_ptr<NSMutableData> data) { imageData_ = std::move(data); }
  const id& userInfo() const { return userInfo_; }
  void setUserInfo(id userInfo) { userInfo_ = std::move(userInfo); }
  bool lowPriority() const { return lowPriority_; }
  void setLowPriority(bool lowPriority) { lowPriority_ = lowPriority; }

  // --- the connection's callbacks ---
  void connectionDidReceiveResponse(NSURLConnection& connection,
                                    const std::shared_ptr<NSURLResponse>& response) override;
  void connectionDidReceiveData(NSURLConnection& connection, const std::shared_ptr<NSData>& data) override;
  void connectionDidFinishLoading(NSURLConnection& connection) override;
  void connectionDidFailWithError(NSURLConnection& connection, const NSErrorPtr& error) override;

 private:
  bool delegateResponds(const char* selector) const;
  // Ends the transfer as a failure: too large.
  void failTooLarge();
  // The transfer holds no place among the running ones any more.
  void leaveTurns();

  NSURLPtr url_;
  PXWebImageDownloaderDelegate* delegate_ = nullptr;
  std::shared_ptr<NSURLConnection> connection_;
  std::shared_ptr<NSMutableData> imageData_;
  id userInfo_;
  bool lowPriority_ = false;
};
