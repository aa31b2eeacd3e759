/*
 * Helpers for the image cache tests: blank pictures with their PNG bytes, a delegate that records
 * each answer and the kind of thread it came on, and a fixture that examines the cache's files.
 * Writes to disk are queued, so the fixture turns the main run loop until the expected file is
 * there.
 */
#include "tests/webimage/ImageCacheFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/NSThread.h"
#include "platform/ui/UIGraphicsImageContext.h"
#include "tests/support/RunLoopTestHelpers.h"

Picture pictureOfSize(int width, int height) {
  // Scale 1 makes one point one pixel, so a size of 4 by 3 gives 4 by 3 pixels.
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, height), false, 1);
  auto image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return {image, UIImagePNGRepresentation(image)};
}

void RecordingCacheDelegate::imageCacheDidFindImage(PXImageCache*, UIImagePtr image, const std::string& key,
                                                    std::shared_ptr<NSDictionary> userInfo) {
  answers.push_back({true, image, key, userInfo, NSThread::isMainThread()});
}

void RecordingCacheDelegate::imageCacheDidNotFindImageForKey(PXImageCache*, const std::string& key,
                                                             std::shared_ptr<NSDictionary> userInfo) {
  answers.push_back({false, nullptr, key, userInfo, NSThread::isMainThread()});
}

bool RecordingCacheDelegate::respondsToSelector(const std::string& name) const {
  // Unset falls back to the base class's answer, whereas a set that is present but empty answers
  // to nothing.
  return implemented ? implemented->contains(name) : PXImageCacheDelegate::respondsToSelector(name);
}

ImageCacheTest::ImageCacheTest() : cache_(std::make_shared<PXImageCache>()) {}

ImageCacheTest::~ImageCacheTest() = default;

std::string ImageCacheTest::readFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ImageCacheTest::waitForFile(const std::string& key, const NSData& bytes) {
  std::string expected(reinterpret_cast<const char*>(bytes.bytes()), bytes.length());
  std::string path = cache_->cachePathForKey(key);
  // Existence is not enough, as a file may be seen half written; the contents must match too.
  return runMainLoopUntil([&] { return std::filesystem::exists(path) && readFile(path) == expected; });
}

std::vector<std::string> ImageCacheTest::filesAfterQueuedWrites() {
  const std::string marker = "marker:all queued writes have run";
  auto picture = pictureOfSize(1, 1);
  // Stored last, to disk: writes run in the order they were queued, so once the marker's file is
  // complete the earlier ones are done.
  cache_->storeImage(picture.image, picture.png, marker, true);
  EXPECT_TRUE(waitForFile(marker, *picture.png));
  std::vector<std::string> files;
  std::string markerName = std::filesystem::path(cache_->cachePathForKey(marker)).filename();
  for (const auto& entry : std::filesystem::directory_iterator(cache_->diskCachePath())) {
    if (entry.path().filename() != markerName) files.push_back(entry.path().filename());
  }
  return files;
}
