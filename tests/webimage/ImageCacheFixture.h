#pragma once
// A fresh image cache in a temporary home, small pictures of our own to put
// in it, and a delegate that records the answers it gets.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/UIImage.h"
#include "tests/support/TemporaryHome.h"
#include "webimage/PXImageCache.h"
#include "webimage/PXImageCacheDelegate.h"

// A transparent picture of the size in pixels, with its PNG bytes.
struct Picture {
  UIImagePtr image;
  std::shared_ptr<NSData> png;
};
Picture pictureOfSize(int width, int height);

class RecordingCacheDelegate : public NSObject, public PXImageCacheDelegate {
 public:
  struct Answer {
    bool found;
    UIImagePtr image;
    std::string key;
    std::shared_ptr<NSDictionary> userInfo;
    bool onMainThread;
  };

  // Only these selectors are answered, when given.
  std::optional<std::set<std::string>> implemented;
  std::vector<Answer> answers;

  void imageCacheDidFindImage(PXImageCache*, UIImagePtr image, const std::string& key,
                              std::shared_ptr<NSDictionary> userInfo) override;
  void imageCacheDidNotFindImageForKey(PXImageCache*, const std::string& key,
                                       std::shared_ptr<NSDictionary> userInfo) override;
  bool respondsToSelector(const std::string& name) const override;
};

class ImageCacheTest : public testing::Test {
 protected:
  ImageCacheTest();
  ~ImageCacheTest() override;

  // Waits until the key's file holds exactly the bytes.
  bool waitForFile(const std::string& key, const NSData& bytes);
  // Files in the cache folder once every write queued so far has run: a
  // write of a marker key is queued last and waited for, then left out.
  std::vector<std::string> filesAfterQueuedWrites();
  std::string readFile(const std::string& path) const;

  TemporaryHome home_;
  std::shared_ptr<PXImageCache> cache_;
};
