/*
 * Keeps a small window of image requests open over a list of URLs. Starting a list cancels the
 * previous one and fills the window; each answer, success or failure, raises the finished count
 * and fills the window again. The list and its counters are the shared state, and a summary is
 * logged when the finished count reaches the list's length.
 */
#include "webimage/PXWebImagePrefetcher.h"

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<PXWebImagePrefetcher> PXWebImagePrefetcher::sharedImagePrefetcher() {
  static auto* prefetcher = new std::shared_ptr<PXWebImagePrefetcher>(std::make_shared<PXWebImagePrefetcher>());
  return *prefetcher;
}

PXWebImagePrefetcher::~PXWebImagePrefetcher() { prefetchURLs_.reset(); }

void PXWebImagePrefetcher::prefetchURLs(std::shared_ptr<NSArray> urls) {
  // Must come before the new list is stored, since cancelling clears the list and zeroes the
  // counters; it also stops old answers from counting towards the new list.
  cancelPrefetching();
  startedTime_ = NSDate::timeIntervalSinceReferenceDateNow();
  prefetchURLs_ = std::move(urls);
  goOn(PXWebImageManager::sharedManager().get());
}

void PXWebImagePrefetcher::goOn(PXWebImageManager* manager) {
  // A URL in the memory cache, or one that failed before, is answered
  // inside its own request: that answer only counts, and the loop that
  // made the request goes on with the next URLs, so a long list of such
  // URLs never nests one request inside another.
  if (filling_) return;
  filling_ = true;
  // With a maximum of 3 and five URLs, three are requested; after one answer 3 - 1 = 2, so the
  // fourth goes out.
  while (requestedCount_ < count() && requestedCount_ - finishedCount_ < maxConcurrentDownloads_) {
    startPrefetchingAtIndex(requestedCount_, manager);
  }
  filling_ = false;
  if (count() > 0 && finishedCount_ == count()) reportStatus();
}

void PXWebImagePrefetcher::cancelPrefetching() {
  prefetchURLs_.reset();
  requestedCount_ = finishedCount_ = skippedCount_ = 0;
  PXWebImageManager::sharedManager()->cancelForDelegate(this);
}

void PXWebImagePrefetcher::startPrefetchingAtIndex(std::uint64_t index, PXWebImageManager* manager) {
  if (index >= count()) return;
  // Counted before the request because an answer may arrive inside it: finishedCount_ would
  // otherwise overtake requestedCount_ and the unsigned difference in goOn would wrap.
  ++requestedCount_;
  id entry = prefetchURLs_->objectAtIndex(index);
  auto self = this->self<PXWebImagePrefetcher>();
  if (auto text = std::dynamic_pointer_cast<NSString>(entry)) {
    manager->downloadWithURL(text->UTF8String(), self, WebImageOptionLowPriority);
  } else {
    manager->downloadWithURL(std::dynamic_pointer_cast<NSURL>(entry), self, WebImageOptionLowPriority);
  }
}

void PXWebImagePrefetcher::reportStatus() const {
  NSLog("Finished prefetching (%d successful, %d skipped, timeElasped %.2f)", static_cast<int>(count() - skippedCount_),
        static_cast<int>(skippedCount_), NSDate::timeIntervalSinceReferenceDateNow() - startedTime_);
}

void PXWebImagePrefetcher::webImageManagerDidFinishWithImage(PXWebImageManager* manager, UIImagePtr) {
  answered(manager, false);
}

void PXWebImagePrefetcher::webImageManagerDidFailWithError(PXWebImageManager* manager, NSErrorPtr) {
  answered(manager, true);
}

void PXWebImagePrefetcher::answered(PXWebImageManager* manager, bool failed) {
  ++finishedCount_;
  NSLog(failed ? "Prefetched %d out of %d (Failed)" : "Prefetched %d out of %d", static_cast<int>(finishedCount_),
        static_cast<int>(count()));
  if (failed) ++skippedCount_;
  goOn(manager);
}
