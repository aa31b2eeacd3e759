/*
 * Keeps images in two levels: decoded in memory, with a cost limit, and as files in the caches
 * folder, named by a digest of their key. Lookups try memory first, and an image found on disk is
 * put in memory on the way out. Writes and asynchronous reads each have a serial queue of their
 * own, and the answer to a disk read returns to the main thread before it touches memory or the
 * delegate. Application notifications empty the memory level and remove files older than a week.
 */
#include "webimage/PXImageCache.h"

#include "platform/foundation/MD5Digest.h"
#include "platform/foundation/NSBlockOperation.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIApplication.h"

namespace {

constexpr NSTimeInterval kMaxCacheAge = 60 * 60 * 24 * 7;

std::shared_ptr<NSCache> memoryLevel() {
  auto cache = std::make_shared<NSCache>();
  cache->setTotalCostLimit(PXImageCache::kMemoryCostLimit);
  return cache;
}

// The cost counted against the memory limit is the decoded size at four bytes a pixel, not the
// file size: 100 by 50 pixels cost 20,000. Each side is widened first, so the product is not
// computed in a narrower type.
std::size_t decodedBytes(const UIImage& image) {
  return std::size_t(image.pixelWidth()) * std::size_t(image.pixelHeight()) * 4;
}

// One operation at a time keeps writes in the order they were queued, so the last image stored
// under a key is the one left on disk.
std::shared_ptr<NSOperationQueue> serialQueue() {
  auto queue = std::make_shared<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  return queue;
}

// The cache folder's files are written whole or not at all, so a reader
// sees either an old image, a new one, or none. They are not forced to
// disk: a file lost in a crash is fetched again.
void writeFile(const std::string& path, const NSData& bytes) { bytes.writeToReplaceableFile(path); }

}  // namespace

// What a disk lookup carries from the read queue back to the main thread.
struct PXImageCache::Lookup {
  std::string key;
  std::shared_ptr<PXImageCacheDelegate> delegate;
  std::shared_ptr<NSDictionary> userInfo;
  // Null until the read queue fills it in; still null afterwards means the disk had no readable
  // image.
  UIImagePtr image;
};

std::shared_ptr<PXImageCache> PXImageCache::sharedImageCache() {
  static const auto instance = std::make_shared<PXImageCache>();
  return instance;
}

PXImageCache::PXImageCache()
    : memCache_(memoryLevel()),
      diskCachePath_(stringByAppendingPathComponent(userDirectoryPath(NSCachesDirectory), "ImageCache")),
      cacheInQueue_(serialQueue()),
      cacheOutQueue_(serialQueue()) {
  auto fileManager = NSFileManager::defaultManager();
  if (!fileManager->fileExistsAtPath(diskCachePath_)) fileManager->createDirectoryAtPath(diskCachePath_, true);
  observeApplication();
}

PXImageCache::~PXImageCache() {
  // The observer blocks hold a bare this, so they must be gone before the members are.
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  // Lookups can no longer be answered; the writes still go to disk.
  cacheOutQueue_->cancelAllOperations();
  cacheOutQueue_->waitUntilAllOperationsAreFinished();
  cacheInQueue_->waitUntilAllOperationsAreFinished();
}

void PXImageCache::observeApplication() {
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      this, [this](const NSNotificationPtr&) { clearMemory(); }, UIApplicationDidReceiveMemoryWarningNotification);
  center->addObserver(
      this, [this](const NSNotificationPtr&) { cleanDisk(); }, UIApplicationWillTerminateNotification);
  if (UIDevice::currentDevice()->isMultitaskingSupported()) {
    center->addObserver(
        this, [this](const NSNotificationPtr&) { clearMemory(); }, UIApplicationDidEnterBackgroundNotification);
  }
}

// Keys may hold characters such as slashes, which would name subfolders; the digest is always 32
// hex digits. Storing, reading and removing must all use this path to meet at the same file.
std::string PXImageCache::cachePathForKey(const std::string& key) const {
  return stringByAppendingPathComponent(diskCachePath_, md5HexString(key));
}

void PXImageCache::storeImage(UIImagePtr image, std::shared_ptr<NSData> imageData, const std::string& key,
                              bool toDisk) {
  if (!image || key.empty()) return;
  rememberImage(key, image);
  // The disk gets the given bytes unchanged; the image itself is not encoded here, so without
  // bytes it stays in memory only.
  if (!toDisk || !imageData) return;
  // The block owns the path and shares the bytes, so it needs nothing from the cache when it runs.
  cacheInQueue_->addOperationWithBlock(
      [path = cachePathForKey(key), imageData] { writeFile(path, *imageData); });
}

void PXImageCache::storeImage(UIImagePtr image, const std::string& key) { storeImage(std::move(image), key, true); }

void PXImageCache::storeImage(UIImagePtr image, const std::string& key, bool toDisk) {
  storeImage(std::move(image), nullptr, key, toDisk);
}

UIImagePtr PXImageCache::imageFromKey(const std::string& key) { return imageFromKey(key, true); }

// Reads the disk on the calling thread, unlike queryDiskCacheForKey().
UIImagePtr PXImageCache::imageFromKey(const std::string& key, bool fromDisk) {
  if (key.empty()) return nullptr;
  if (auto image = memoryImage(key)) return image;
  if (!fromDisk) return nullptr;
  auto image = UIImage::imageWithContentsOfFile(cachePathForKey(key));
  if (image) rememberImage(key, image);
  return image;
}

// An empty key or an image in memory is answered before this returns; only a disk lookup is
// answered later. Callers must be ready for both. The delegate's methods are optional, hence the
// check before each call.
void PXImageCache::queryDiskCacheForKey(const std::string& key, std::shared_ptr<PXImageCacheDelegate> delegate,
                                        std::shared_ptr<NSDictionary> userInfo) {
  if (!delegate) return;
  if (key.empty()) {
    if (delegate->respondsToSelector(PXImageCacheDelegate::kDidNotFindImage)) {
      delegate->imageCacheDidNotFindImageForKey(this, key, userInfo);
    }
    return;
  }
  if (auto image = memoryImage(key)) {
    if (delegate->respondsToSelector(PXImageCacheDelegate::kDidFindImage)) {
      delegate->imageCacheDidFindImage(this, image, key, userInfo);
    }
    return;
  }
  // The read holds no reference to the cache, so the last one is never let
  // go on the read queue; the answer finds the cache again on the main thread.
  // The lookup itself moves on to the main thread whole: its delegate and
  // user info may be the last references to views.
  auto lookup = std::make_shared<Lookup>(Lookup{key, std::move(delegate), std::move(userInfo), nullptr});
  std::weak_ptr<PXImageCache> weakCache = self<PXImageCache>();
  // The block is mutable so that the move below really moves: from a const capture it would copy,
  // leaving a reference to the delegate behind on the read queue.
  cacheOutQueue_->addOperationWithBlock([lookup, weakCache, path = cachePathForKey(key)]() mutable {
    lookup->image = UIImage::imageWithContentsOfFile(path);
    performOnMainThread(
        [lookup = std::move(lookup), weakCache] {
          // When the cache is gone by now, the delegate gets no answer.
          if (auto cache = weakCache.lock()) cache->notifyDelegate(*lookup);
        },
        false);
  });
}

void PXImageCache::notifyDelegate(const Lookup& lookup) {
  if (lookup.image) {
    // Remembered before the delegate is told, so a lookup made from its callback already finds the
    // image in memory.
    rememberImage(lookup.key, lookup.image);
    if (lookup.delegate->respondsToSelector(PXImageCacheDelegate::kDidFindImage)) {
      lookup.delegate->imageCacheDidFindImage(this, lookup.image, lookup.key, lookup.userInfo);
    }
  } else if (lookup.delegate->respondsToSelector(PXImageCacheDelegate::kDidNotFindImage)) {
    lookup.delegate->imageCacheDidNotFindImageForKey(this, lookup.key, lookup.userInfo);
  }
}

void PXImageCache::removeImageForKey(const std::string& key) {
  if (key.empty()) return;
  memCache_->removeObjectForKey(key);
  // Were only the memory entry removed, the next lookup would load the file and remember it again.
  NSFileManager::defaultManager()->removeItemAtPath(cachePathForKey(key));
}

// Also drops the writes that have not started, along with the image data they hold. Such an image
// may then be in neither level and has to be fetched again.
void PXImageCache::clearMemory() {
  cacheInQueue_->cancelAllOperations();
  memCache_->removeAllObjects();
}

// Blocks until a running write has ended. The memory level is left alone, so images there can
// still be found.
void PXImageCache::clearDisk() {
  // The write already running would otherwise land in the emptied folder,
  // or make the folder's removal fail half-way.
  cacheInQueue_->cancelAllOperations();
  cacheInQueue_->waitUntilAllOperationsAreFinished();
  auto fileManager = NSFileManager::defaultManager();
  fileManager->removeItemAtPath(diskCachePath_);
  // Made again at once, since later writes go into this folder.
  fileManager->createDirectoryAtPath(diskCachePath_, true);
}

// Age counts from the last write, as reading a file doesn't renew its modification date. Files
// whose date can't be read are kept.
void PXImageCache::cleanDisk() {
  auto expiry = NSDate::dateWithTimeIntervalSinceNow(-kMaxCacheAge);
  auto fileManager = NSFileManager::defaultManager();
  auto entries = fileManager->subpathsOfDirectoryAtPath(diskCachePath_);
  if (!entries) return;
  for (const auto& entry : *entries) {
    auto name = as<NSString>(entry);
    if (!name) continue;
    std::string path = stringByAppendingPathComponent(diskCachePath_, name->UTF8String());
    auto attributes = fileManager->attributesOfItemAtPath(path);
    auto modified = attributes ? as<NSDate>(attributes->objectForKey(NSFileModificationDate)) : nullptr;
    // The interval is the modification date minus the expiry date. A file 8 days old gives -86,400
    // seconds and is removed; one 6 days old gives +86,400 and stays.
    if (modified && modified->timeIntervalSinceDate(*expiry) <= 0) fileManager->removeItemAtPath(path);
  }
}

// The image must not be null, as its size is read here; the callers check that first.
void PXImageCache::rememberImage(const std::string& key, const UIImagePtr& image) {
  memCache_->setObjectForKey(image, key, decodedBytes(*image));
}

UIImagePtr PXImageCache::memoryImage(const std::string& key) const {
  // The cast is unchecked and relies on rememberImage() putting nothing but images in this cache.
  // A missing key gives null.
  return std::static_pointer_cast<UIImage>(memCache_->objectForKey(key));
}
