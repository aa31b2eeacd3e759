#pragma once
// The receiver of the image cache's asynchronous lookups. Both operations are
// optional: the defaults do nothing, and a receiver says through
// respondsToSelector which ones it implements; the cache sends only those.
// Receivers derive from NSObject as well.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/graphics/UIImage.h"

class PXImageCache;

class PXImageCacheDelegate {
 public:
  static constexpr const char* kDidFindImage = "imageCache:didFindImage:forKey:userInfo:";
  static constexpr const char* kDidNotFindImage = "imageCache:didNotFindImageForKey:userInfo:";

  virtual ~PXImageCacheDelegate() = default;

  virtual void imageCacheDidFindImage(PXImageCache*, UIImagePtr, const std::string& /*key*/,
                                      std::shared_ptr<NSDictionary> /*userInfo*/) {}
  virtual void imageCacheDidNotFindImageForKey(PXImageCache*, const std::string& /*key*/,
                                               std::shared_ptr<NSDictionary> /*userInfo*/) {}

  virtual bool respondsToSelector(const std::string& name) const {
    return name == kDidFindImage || name == kDidNotFindImage;
  }
};
