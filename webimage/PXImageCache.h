#pragma once
// The process-wide two-level store of images by string key: a memory level
// bounded by the decoded size of its images (kMemoryCostLimit bytes; the
// images used longest ago leave first) in front of a folder of files,
// "ImageCache" in the user's caches directory. Each key's file is named by the MD5 digest of the key's
// UTF-8 bytes in 32 lower-case hexadecimal digits and holds the image's bytes
// as they were given, so nothing is re-encoded on the way to disk.
//
// An empty key stands for no key: it is never stored and never found.
//
// Disk writes run one at a time on a queue of their own, and so do the disk
// reads of asynchronous lookups; their answers come back on the main thread,
// in the order the lookups were made (memory hits are answered at once).
// A memory warning, and entering the background on a device that
// multitasks, empty the memory level and drop the writes still waiting;
// termination sweeps out the files older than a week. File-system failures
// are never reported: a file that cannot be read or decoded is a miss.

#include <cstddef>
#include <memory>
#include <string>

#include "platform/foundation/NSCache.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIImage.h"
#include "webimage/PXImageCacheDelegate.h"

class PXImageCache : public NSObject {
 public:
  // Bytes of decoded pixels (four a pixel) the memory level holds at most:
  // a few dozen screen-sized photographs, so paging through a gallery keeps
  // the pictures just seen at hand without growing with the gallery.
  static constexpr std::size_t kMemoryCostLimit = std::size_t(64) << 20;

  // Created on first use (on the main thread) and never released.
  static std::shared_ptr<PXImageCache> sharedImageCache();

  // Creates the cache folder when it is missing and starts observing the
  // application's memory warnings, backgrounding and termination.
  PXImageCache();
  // Drops the lookups still waiting for their disk read and finishes the
  // writes.
  ~PXImageCache() override;
  NS_DECLARE_CLASS(PXImageCache)

  const std::string& diskCachePath() const { return diskCachePath_; }
  std::string cachePathForKey(const std::string& key) const;

  // Puts the image in memory at once; with toDisk and bytes, queues a write
  // of the bytes to the key's file. Without bytes nothing reaches the disk.
  // No image or no key: nothing happens.
  void storeImage(UIImagePtr image, std::shared_ptr<NSData> imageData, const std::string& key, bool toDisk);
  void storeImage(UIImagePtr image, const std::string& key);
  void storeImage(UIImagePtr image, const std::string& key, bool toDisk);

  // On the calling thread: the memory entry, else (fromDisk) the image
  // decoded from the key's file, which then joins the memory level.
  UIImagePtr imageFromKey(const std::string& key);
  UIImagePtr imageFromKey(const std::string& key, bool fromDisk);

  // Answers the delegate (retained until then) on the main thread: inside
  // this call for a memory hit or no key, later after a disk read. No
  // delegate: nothing is ever answered.
  void queryDiskCacheForKey(const std::string& key, std::shared_ptr<PXImageCacheDelegate> delegate,
                            std::shared_ptr<NSDictionary> userInfo);

  // Removes the memory entry and the key's file now; a write of the key
  // still waiting runs later.
  void removeImageForKey(const std::string& key);
  void clearMemory();
  // Drops the waiting writes, lets the running one end and empties the
  // folder, synchronously: no write queued before the call reaches the disk
  // after it.
  void clearDisk();
  // Deletes every file whose modification time is a week old or older.
  void cleanDisk();

 private:
  struct Lookup;
  void notifyDelegate(const Lookup& lookup);
  void rememberImage(const std::string& key, const UIImagePtr& image);
  UIImagePtr memoryImage(const std::string& key) const;
  void observeApplication();

  std::shared_ptr<NSCache> memCache_;
  std::string diskCachePath_;
  std::shared_ptr<NSOperationQueue> cacheInQueue_;
  std::shared_ptr<NSOperationQueue> cacheOutQueue_;
};
