/*
 * Answers requests for images from the cache first and from the network second, with one download
 * serving the requests that wait for the same URL. A request waits in cacheDelegates_ and
 * cacheURLs_ during the lookup; a hit answers it, a miss moves it to downloadDelegates_ and
 * downloaders_. Each of these pairs is one list in two vectors: an index means the same request in
 * both, so they must be pushed to and erased from together. The request's details travel through
 * the cache and the downloader in a dictionary record. failedURLs_ remembers URLs whose bytes were
 * no image.
 */
#include "webimage/PXWebImageManager.h"

#include <algorithm>

#include "platform/foundation/NSNumber.h"
#include "webimage/PXImageCache.h"

namespace {

constexpr const char* kDelegateKey = "delegate";
constexpr const char* kURLKey = "url";
constexpr const char* kOptionsKey = "options";

// Carries the requester in the request record through the cache and the
// downloader.
class RequestDelegate : public NSObject {
 public:
  explicit RequestDelegate(std::shared_ptr<PXWebImageManagerDelegate> delegate) : delegate(std::move(delegate)) {}
  NS_DECLARE_CLASS(RequestDelegate)
  const std::shared_ptr<PXWebImageManagerDelegate> delegate;
};

struct Request {
  std::shared_ptr<PXWebImageManagerDelegate> delegate;
  NSURLPtr url;
  int options = 0;
};

std::shared_ptr<NSDictionary> recordOf(const std::shared_ptr<PXWebImageManagerDelegate>& delegate,
                                       const NSURLPtr& url, int options) {
  return NSDictionary::withStringKeys({{kDelegateKey, std::make_shared<RequestDelegate>(delegate)},
                                       {kURLKey, url},
                                       {kOptionsKey, NSNumber::numberWithInt(options)}});
}

// A missing entry or one of another type leaves the field at its default: no delegate, no URL,
// options 0. Such a record goes no further in the cache callbacks, because takeCacheWait matches
// nothing without a URL.
Request requestOf(const id& record) {
  Request request;
  auto dictionary = std::dynamic_pointer_cast<NSDictionary>(record);
  if (!dictionary) return request;
  if (auto holder = std::dynamic_pointer_cast<RequestDelegate>(dictionary->objectForKey(kDelegateKey))) {
    request.delegate = holder->delegate;
  }
  request.url = std::dynamic_pointer_cast<NSURL>(dictionary->objectForKey(kURLKey));
  if (auto options = std::dynamic_pointer_cast<NSNumber>(dictionary->objectForKey(kOptionsKey))) {
    request.options = static_cast<int>(options->integerValue());
  }
  return request;
}

// Two null URLs do not count as the same, so a record without a URL cannot claim a waiting
// request.
bool sameURL(const NSURLPtr& a, const NSURLPtr& b) { return a && b && a->isEqual(b.get()); }

template <class T>
void eraseAt(std::vector<T>& list, std::size_t index) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace

std::shared_ptr<PXWebImageManager> PXWebImageManager::sharedManager() {
  // Never deleted, which suits the downloaders: they hold the manager as a plain pointer and do
  // not retain it.
  static auto* manager = new std::shared_ptr<PXWebImageManager>(std::make_shared<PXWebImageManager>());
  return *manager;
}

UIImagePtr PXWebImageManager::imageWithURL(const NSURLPtr& url) {
  if (!url) return nullptr;
  return PXImageCache::sharedImageCache()->imageFromKey(url->absoluteString());
}

void PXWebImageManager::downloadWithURL(const std::string& url, std::shared_ptr<PXWebImageManagerDelegate> delegate,
                                        int options) {
  // A string that makes no URL gives a null pointer, and the overload that takes options drops
  // that without an answer.
  downloadWithURL(NSURL::URLWithString(url), std::move(delegate), options);
}

void PXWebImageManager::downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate,
                                        bool retryFailed) {
  downloadWithURL(url, std::move(delegate), retryFailed, false);
}

void PXWebImageManager::downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate,
                                        bool retryFailed, bool lowPriority) {
  int options = (retryFailed ? WebImageOptionRetryFailed : 0) | (lowPriority ? WebImageOptionLowPriority : 0);
  downloadWithURL(url, std::move(delegate), options);
}

void PXWebImageManager::downloadWithURL(const NSURLPtr& url, std::shared_ptr<PXWebImageManagerDelegate> delegate,
                                        int options) {
  if (!url || !delegate) return;
  if (!(options & WebImageOptionRetryFailed) &&
      std::any_of(failedURLs_.begin(), failedURLs_.end(), [&](const NSURLPtr& failed) { return sameURL(failed, url); })) {
    // Its bytes were no image before: it fails again at once, as it did
    // then, and is not fetched.
    if (delegate->respondsToSelector(PXWebImageManagerDelegate::kDidFailWithError)) {
      delegate->webImageManagerDidFailWithError(this, nullptr);
    }
    return;
  }
  // The wait is entered before the cache is asked: a memory hit is answered inside the query call,
  // and takeCacheWait would drop that answer if it found no entry.
  cacheDelegates_.push_back(delegate);
  cacheURLs_.push_back(url);
  auto record = recordOf(delegate, url, options);
  PXImageCache::sharedImageCache()->queryDiskCacheForKey(url->absoluteString(), self<PXWebImageManager>(), record);
}

std::size_t PXWebImageManager::indexOfDelegate(const PXWebImageManagerDelegate* delegate, const NSURLPtr& url) const {
  for (std::size_t i = 0; i < cacheDelegates_.size(); ++i) {
    if (cacheDelegates_[i].get() == delegate && sameURL(cacheURLs_[i], url)) return i;
  }
  return kNotFound;
}

// Claims the wait that belongs to a cache answer; false means it was cancelled meanwhile, and the
// answer must be dropped. One call takes one entry, so a delegate that asks twice for a URL is
// answered twice. If it cancels and asks again before the first lookup ends, the first answer
// takes the new entry and the second finds none.
bool PXWebImageManager::takeCacheWait(const PXWebImageManagerDelegate* delegate, const NSURLPtr& url) {
  std::size_t index = indexOfDelegate(delegate, url);
  if (index == kNotFound) return false;
  eraseAt(cacheDelegates_, index);
  eraseAt(cacheURLs_, index);
  return true;
}

void PXWebImageManager::imageCacheDidFindImage(PXImageCache*, UIImagePtr image, const std::string&,
                                               std::shared_ptr<NSDictionary> userInfo) {
  Request request = requestOf(userInfo);
  // A match also proves that the delegate is not null, since downloadWithURL enters no null one.
  if (!takeCacheWait(request.delegate.get(), request.url)) return;
  if (request.delegate->respondsToSelector(PXWebImageManagerDelegate::kDidFinishWithImage)) {
    request.delegate->webImageManagerDidFinishWithImage(this, image);
  }
}

void PXWebImageManager::imageCacheDidNotFindImageForKey(PXImageCache*, const std::string&,
                                                        std::shared_ptr<NSDictionary> userInfo) {
  Request request = requestOf(userInfo);
  if (!takeCacheWait(request.delegate.get(), request.url)) return;
  const bool lowPriority = request.options & WebImageOptionLowPriority;
  // Indexing makes an empty slot for a URL with no download, and the reference lets the else
  // branch fill it; the next miss for the URL then joins that download.
  auto& downloader = downloaderForURL_[request.url->absoluteString()];
  if (downloader) {
    // The running connection keeps its scheduling; this record's options
    // decide how the result is stored.
    downloader->setUserInfo(userInfo);
    downloader->setLowPriority(lowPriority);
  } else {
    downloader = PXWebImageDownloader::downloaderWithURL(request.url, this, userInfo, lowPriority);
  }
  // One entry per waiting request: two delegates that want the same URL give two entries with the
  // same downloader.
  downloadDelegates_.push_back(request.delegate);
  downloaders_.push_back(downloader);
}

void PXWebImageManager::imageDownloaderDidFinishWithImage(PXWebImageDownloader* downloader, UIImagePtr image) {
  // forgetDownloader and the answering loop give up the manager's references while the downloader
  // is still being read.
  auto keep = downloader->self<PXWebImageDownloader>();
  // The record is that of the request that joined last, and its options speak for all: a first
  // request with WebImageOptionCacheMemoryOnly and a second without it send the bytes to disk.
  const int options = requestOf(downloader->userInfo()).options;
  // Before any answer: a delegate asking for the URL again from inside its
  // answer finds the image in memory (or the URL failed) instead of
  // joining a download that is over.
  forgetDownloader(downloader);
  if (image) {
    PXImageCache::sharedImageCache()->storeImage(image, downloader->imageData(), downloader->url()->absoluteString(),
                                                 !(options & WebImageOptionCacheMemoryOnly));
  } else if (!(options & WebImageOptionRetryFailed)) {
    failedURLs_.push_back(downloader->url());
  }
  // The null error tells a delegate that the bytes were no image; a failed transfer passes its own
  // error.
  answerDownloadWaiters(downloader, image, nullptr);
}

void PXWebImageManager::imageDownloaderDidFailWithError(PXWebImageDownloader* downloader, NSErrorPtr error) {
  auto keep = downloader->self<PXWebImageDownloader>();
  // The URL does not enter failedURLs_, so a later request may fetch it again, after a timeout as
  // after a body that was too large.
  forgetDownloader(downloader);
  answerDownloadWaiters(downloader, nullptr, error);
}

void PXWebImageManager::forgetDownloader(const PXWebImageDownloader* downloader) {
  auto found = downloaderForURL_.find(downloader->url()->absoluteString());
  // The pointer is compared as well as the key: erasing by key alone could remove a newer download
  // of the same URL, and the next request would then start another beside it.
  if (found != downloaderForURL_.end() && found->second.get() == downloader) downloaderForURL_.erase(found);
}

void PXWebImageManager::answerDownloadWaiters(const PXWebImageDownloader* downloader, const UIImagePtr& image,
                                              const NSErrorPtr& error) {
  // The search begins afresh on each pass, because a delegate may ask or cancel from inside its
  // answer and so change the lists.
  for (;;) {
    auto last = std::find_if(downloaders_.rbegin(), downloaders_.rend(),
                             [&](const auto& waitedOn) { return waitedOn.get() == downloader; });
    if (last == downloaders_.rend()) return;
    // Turns the reverse iterator into a forward index. With downloaders A, B, A the last A is 3
    // steps from rend, giving index 2; the next pass finds the first A at index 0. The newest
    // request is thus answered first.
    const std::size_t index = static_cast<std::size_t>(std::distance(last, downloaders_.rend())) - 1;
    // The copy keeps the delegate alive once its entry is gone. The entry goes before the answer,
    // so that no later pass can answer it twice.
    auto delegate = downloadDelegates_[index];
    eraseAt(downloadDelegates_, index);
    eraseAt(downloaders_, index);
    if (image) {
      if (delegate->respondsToSelector(PXWebImageManagerDelegate::kDidFinishWithImage)) {
        delegate->webImageManagerDidFinishWithImage(this, image);
      }
    } else if (delegate->respondsToSelector(PXWebImageManagerDelegate::kDidFailWithError)) {
      delegate->webImageManagerDidFailWithError(this, error);
    }
  }
}

void PXWebImageManager::cancelForDelegate(const PXWebImageManagerDelegate* delegate) {
  // Walks backwards, so that erasing an entry does not shift those still to be visited.
  for (std::size_t i = cacheDelegates_.size(); i-- > 0;) {
    if (cacheDelegates_[i].get() != delegate) continue;
    eraseAt(cacheDelegates_, i);
    eraseAt(cacheURLs_, i);
  }
  for (std::size_t i = downloadDelegates_.size(); i-- > 0;) {
    // Cancelling a downloader posts a notification whose observers run at once and may shorten the
    // lists, so the index is checked again.
    if (i >= downloadDelegates_.size() || downloadDelegates_[i].get() != delegate) continue;
    auto downloader = downloaders_[i];
    eraseAt(downloadDelegates_, i);
    eraseAt(downloaders_, i);
    // The transfer stops only when its last waiter leaves. If two delegates share it, cancelling
    // the first leaves one entry and the download goes on; cancelling the second ends it.
    if (std::find(downloaders_.begin(), downloaders_.end(), downloader) == downloaders_.end()) {
      downloader->cancel();
      // Otherwise the next request for the URL would join a cancelled download and wait without an
      // answer.
      forgetDownloader(downloader.get());
    }
  }
}

bool PXWebImageManager::respondsToSelector(const std::string& selector) const {
  // The base class would claim this selector too; the manager does its work when the image arrives
  // and declines the plain finish message.
  if (selector == PXWebImageDownloaderDelegate::kDidFinish) return false;
  // Each base knows only its own selectors, so both are asked.
  return PXWebImageDownloaderDelegate::respondsToSelector(selector) || PXImageCacheDelegate::respondsToSelector(selector);
}
