/*
 * Drives one URL connection from its start to its end and shares the process-wide DownloadTurns
 * with the other downloaders. start prepares the connection and an empty buffer, then asks for a
 * turn; the connection's callbacks fill the buffer and end the transfer. A set connection_ marks a
 * transfer that is not over, and the callbacks and cancel test it. Finishing, failing and
 * cancelling give the turn back and post the stop notification before a delegate hears of the end.
 */
#include "webimage/PXWebImageDownloader.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLError.h"
#include "webimage/internal/DownloadTurns.h"

const char* const PXWebImageDownloadStartNotification = "PXWebImageDownloadStartNotification";
const char* const PXWebImageDownloadStopNotification = "PXWebImageDownloadStopNotification";

namespace {
void post(const char* name) { NSNotificationCenter::defaultCenter()->postNotificationName(name); }

// Never deleted, so that a downloader destroyed while the process exits can still give its place
// back.
DownloadTurns& turns() {
  static auto* shared = new DownloadTurns(PXWebImageDownloader::kDefaultMaxConcurrentDownloads);
  return *shared;
}

NSErrorPtr tooLargeError(const NSURLPtr& url) {
  return NSError::errorWithDomain(
      NSURLErrorDomain, NSURLErrorDataLengthExceedsMaximum,
      NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr("The picture is larger than 64 MiB.")},
                                    {NSURLErrorFailingURLStringErrorKey, NSStr(url ? url->absoluteString() : "")}}));
}
}  // namespace

void PXWebImageDownloader::setMaxConcurrentDownloads(unsigned maximum) { turns().setLimit(maximum); }
unsigned PXWebImageDownloader::maxConcurrentDownloads() { return turns().limit(); }

std::shared_ptr<PXWebImageDownloader> PXWebImageDownloader::downloaderWithURL(NSURLPtr url,
                                                                              PXWebImageDownloaderDelegate* delegate,
                                                                              id userInfo, bool lowPriority) {
  auto downloader = std::make_shared<PXWebImageDownloader>();
  downloader->setUrl(std::move(url));
  downloader->setDelegate(delegate);
  downloader->setUserInfo(std::move(userInfo));
  downloader->setLowPriority(lowPriority);
  // start reads the URL and the priority, so the setters come first. In the default mode alone, a
  // calling thread would be held up for as long as the user drags.
  NSRunLoop::mainRunLoop()->performInModesAndWait([downloader] { downloader->start(); }, {NSRunLoopCommonModes});
  return downloader;
}

PXWebImageDownloader::~PXWebImageDownloader() {
  // A running transfer let go of without an end gives its place back.
  leaveTurns();
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void PXWebImageDownloader::start() {
  auto request = NSURLRequest::requestWithURL(url_, NSURLRequestReloadIgnoringLocalCacheData, kTimeoutInterval);
  connection_ = NSURLConnection::connectionWithRequest(request, self<PXWebImageDownloader>(), false);
  // Left unscheduled, the connection runs in the default mode only, so a
  // low-priority download waits while the user drags.
  if (!lowPriority_) connection_->scheduleInRunLoop(NSRunLoop::currentRunLoop(), NSRunLoopCommonModes);
  imageData_ = std::make_shared<NSMutableData>();
  // Posted before the turn is taken: a download that has to wait is announced too, and cancelling
  // it posts the matching stop.
  post(PXWebImageDownloadStartNotification);
  // The downloader waits for its turn alive; its connection, once it has
  // ended, is nobody's to start.
  turns().take(this, [self = self<PXWebImageDownloader>(), connection = connection_] {
    if (self->connection_ == connection) connection->start();
  });
}

void PXWebImageDownloader::leaveTurns() { turns().leave(this); }

void PXWebImageDownloader::cancel() {
  // A cancel after the end, or a second one, does nothing. The member is emptied before the stop
  // is posted, so an observer that cancels again returns here.
  if (!connection_) return;
  auto connection = std::move(connection_);
  connection->cancel();
  leaveTurns();
  post(PXWebImageDownloadStopNotification);
}

bool PXWebImageDownloader::delegateResponds(const char* selector) const {
  return delegate_ && delegate_->respondsToSelector(selector);
}

void PXWebImageDownloader::connectionDidReceiveResponse(NSURLConnection&,
                                                        const std::shared_ptr<NSURLResponse>& response) {
  // An unknown length is reported as -1, which the cast would turn into a huge number, so the sign
  // is tested first. A length of exactly 64 MiB still passes.
  if (response && response->expectedContentLength() > 0 &&
      std::size_t(response->expectedContentLength()) > kMaximumImageBytes) {
    failTooLarge();
  }
}

void PXWebImageDownloader::connectionDidReceiveData(NSURLConnection&, const std::shared_ptr<NSData>& data) {
  if (!imageData_ || !data || !connection_) return;
  // Tested before appending, so the buffer stays within the limit: 60 MiB held and a piece of 5
  // MiB make 65, and the piece is not added.
  if (imageData_->length() + data->length() > kMaximumImageBytes) return failTooLarge();
  imageData_->appendData(*data);
}

void PXWebImageDownloader::failTooLarge() {
  if (!connection_) return;
  // A cancelled connection sends no further callbacks, so the failure is reported by hand. The
  // copy keeps the connection alive while the failure callback resets the member.
  auto connection = connection_;
  connection->cancel();
  connectionDidFailWithError(*connection, tooLargeError(url_));
}

void PXWebImageDownloader::connectionDidFinishLoading(NSURLConnection&) {
  // The delegate may let go of the last outside reference during its answer; this one keeps the
  // object valid to the end of the method.
  auto keep = self<PXWebImageDownloader>();
  connection_.reset();
  leaveTurns();
  post(PXWebImageDownloadStopNotification);
  if (delegateResponds(PXWebImageDownloaderDelegate::kDidFinish)) delegate_->imageDownloaderDidFinish(this);
  // The delegate is looked at afresh, since the first message may have changed or cleared it. The
  // bytes are decoded only for a delegate that takes the image.
  if (delegateResponds(PXWebImageDownloaderDelegate::kDidFinishWithImage)) {
    delegate_->imageDownloaderDidFinishWithImage(this, UIImage::imageWithData(imageData_));
  }
}

void PXWebImageDownloader::connectionDidFailWithError(NSURLConnection&, const NSErrorPtr& error) {
  auto keep = self<PXWebImageDownloader>();
  leaveTurns();
  post(PXWebImageDownloadStopNotification);
  if (delegateResponds(PXWebImageDownloaderDelegate::kDidFailWithError)) {
    delegate_->imageDownloaderDidFailWithError(this, error);
  }
  connection_.reset();
  // Dropped after the delegate's call, which can still read the bytes that arrived before the
  // failure.
  imageData_.reset();
}
