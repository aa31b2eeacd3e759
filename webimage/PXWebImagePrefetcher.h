#pragma once
// Warms the image caches with a list of URLs: a few requests at a time, at
// low priority so they pause while the user drags, each answer making room
// for the next URL; a URL that fails counts as skipped. Logs a line per
// answer and one when all are answered.
// Main thread only.

#include <cstdint>
#include <memory>

#include "platform/foundation/NSArray.h"
#include "webimage/PXWebImageManager.h"

class PXWebImagePrefetcher : public NSObject, public PXWebImageManagerDelegate {
 public:
  // The one prefetcher, three requests at a time.
  static std::shared_ptr<PXWebImagePrefetcher> sharedImagePrefetcher();

  PXWebImagePrefetcher() = default;
  ~PXWebImagePrefetcher() override;
  NS_DECLARE_CLASS(PXWebImagePrefetcher)

  // Starts prefetching the URLs (NSURL or NSString entries), dropping the
  // prefetch under way.
  void prefetchURLs(std::shared_ptr<NSArray> urls);
  // Forgets the list and every request still pending at the shared manager.
  void cancelPrefetching();
  // Requests the URL at the index from the manager, when there is one.
  void startPrefetchingAtIndex(std::uint64_t index, PXWebImageManager* manager);
  // Logs the summary line.
  void reportStatus() const;

  const std::shared_ptr<NSArray>& prefetchURLs() const { return prefetchURLs_; }
  std::uint64_t maxConcurrentDownloads() const { return maxConcurrentDownloads_; }
  void setMaxConcurrentDownloads(std::uint64_t maximum) { maxConcurrentDownloads_ = maximum; }

  void webImageManagerDidFinishWithImage(PXWebImageManager* manager, UIImagePtr image) override;
  void webImageManagerDidFailWithError(PXWebImageManager* manager, NSErrorPtr error) override;

 private:
  std::uint64_t count() const { return prefetchURLs_ ? prefetchURLs_->count() : 0; }
  void answered(PXWebImageManager* manager, bool failed);
  // Requests the next URLs while fewer than the maximum are pending, and
  // reports once every URL is answered.
  void goOn(PXWebImageManager* manager);

  std::shared_ptr<NSArray> prefetchURLs_;
  std::uint64_t maxConcurrentDownloads_ = 3;
  std::uint64_t requestedCount_ = 0;
  std::uint64_t finishedCount_ = 0;
  std::uint64_t skippedCount_ = 0;
  double startedTime_ = 0;
  bool filling_ = false;
};
