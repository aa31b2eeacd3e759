#pragma once
// The process-wide image loader: asks the image cache first, starts at
// most one download per URL when the cache has nothing, lets any number of
// delegates wait for the same URL, stores what was downloaded in the cache
// and remembers URLs whose bytes were no image so they are not fetched
// again (a request for one fails at once). Main thread only.
//
// The delegates waiting on one download are answered from the last to ask
// to the first. Waiting delegates are retained until answered or cancelled;
// a cancelled delegate is never answered.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "webimage/PXImageCacheDelegate.h"
#include "webimage/PXWebImageDownloader.h"
#include "webimage/PXWebImageManagerDelegate.h"

enum PXWebImageOptions : int {
  // Fetch a URL again although its bytes were no image before; such a
  // failure of this request is not remembered.
  WebImageOptionRetryFailed = 1,
  // The download pauses while the user drags.
  WebImageOptionLowPriority = 2,
  // The downloaded image is kept in memory, not written to disk.
  WebImageOptionCacheMemoryOnly = 4,
};

class PXWebImageManager : public NSObject, public PXWebImageDownloaderDelegate, public PXImageCacheDelegate {
 public:
  // NSNotFound: no such wait.
  static constexpr std::size_t kNotFound = 0x7fffffffffffffff;

  // The one manager; first use on the main thread.
  static std::shared_ptr<PXWebImageManager> sharedManager();

  PXWebImageManager() = default;
  NS_DECLARE_CLASS(PXWebImageManager)

  // The cached image of the URL (memory, else disk, read on this thread),
  // or nil. Starts nothing.
  UIImagePtr imageWithURL(const NSURLPtr& url);

  // Answers the delegate with the image of the URL, from the cache or a
  // download, possibly before returning. A URL whose bytes were no image
  // fails at once, before returning, without a download (unless
  // WebImageOptionRetryFailed). A nil URL or delegate is never answered.
  void downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate, int options = 0);
  // The URL parsed from the text; text that is no URL is never answered.
  void downloadWithURL(const std::string& url, std::shared_ptr<PXWebImageManagerDelegate> delegate, int options = 0);
  void downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate, bool retryFailed);
  void downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate, bool retryFailed,
                       bool lowPriority);

  // Forgets every pending request of the delegate (the very object); a
  // download nobody else waits for is cancelled.
  void cancelForDelegate(const PXWebImageManagerDelegate* delegate);

  // The first cache wait of that very delegate for a URL equal to this
  // one, or kNotFound.
  std::size_t indexOfDelegate(const PXWebImageManagerDelegate* delegate, const NSURLPtr& url) const;

  // --- the cache's answers ---
  void imageCacheDidFindImage(PXImageCache* cache, UIImagePtr image, const std::string& key,
                              std::shared_ptr<NSDictionary> userInfo) override;
  void imageCacheDidNotFindImageForKey(PXImageCache* cache, const std::string& key,
                                       std::shared_ptr<NSDictionary> userInfo) override;

  // --- the downloaders' answers ---
  void imageDownloaderDidFinishWithImage(PXWebImageDownloader* downloader, UIImagePtr image) override;
  void imageDownloaderDidFailWithError(PXWebImageDownloader* downloader, NSErrorPtr error) override;

  bool respondsToSelector(const std::string& selector) const override;

 private:
  // Removes the delegate's cache wait for the URL; NO when it was cancelled.
  bool takeCacheWait(const PXWebImageManagerDelegate* delegate, const NSURLPtr& url);
  // Answers, one at a time from the last to wait to the first, every
  // delegate waiting on the downloader. Each is taken off the lists before
  // its answer, so an answer may request or cancel anything.
  void answerDownloadWaiters(const PXWebImageDownloader* downloader, const UIImagePtr& image, const NSErrorPtr& error);
  void forgetDownloader(const PXWebImageDownloader* downloader);

  std::vector<std::shared_ptr<PXWebImageManagerDelegate>> downloadDelegates_;
  std::vector<std::shared_ptr<PXWebImageDownloader>> downloaders_;
  std::vector<std::shared_ptr<PXWebImageManagerDelegate>> cacheDelegates_;
  std::vector<NSURLPtr> cacheURLs_;
  // By the URL's absolute string.
  std::map<std::string, std::shared_ptr<PXWebImageDownloader>> downloaderForURL_;
  std::vector<NSURLPtr> failedURLs_;
};
