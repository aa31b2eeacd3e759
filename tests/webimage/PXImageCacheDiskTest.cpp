// Keeping the cache in bounds: the age sweep, emptying the folder, and what
// the application's memory warnings, backgrounding and termination do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/webimage/ImageCacheFixture.h"

namespace fs = std::filesystem;

namespace {

// In seconds: 604800.
constexpr double kWeek = 7 * 24 * 60 * 60;

// Moves the file's modification date into the past, which is what the sweep judges age by. The
// ASSERT leaves only this helper, not the test that called it.
void setAge(const std::string& path, double seconds) {
  NSDictionary attributes({{NSString::string(NSFileModificationDate), NSDate::dateWithTimeIntervalSinceNow(-seconds)}});
  ASSERT_TRUE(NSFileManager::defaultManager()->setAttributes(attributes, path));
}

}  // namespace

TEST_F(ImageCacheTest, CleaningDeletesFilesAWeekOldOrOlder) {
  // The limit itself counts as old: 604799 seconds is kept and 604800 is deleted.
  struct Case {
    std::string key;
    double age;
    bool kept;
  } cases[] = {
      {"fresh", 0, true},
      {"a second short of a week", kWeek - 1, true},
      {"exactly a week", kWeek, false},
      {"a month", 30 * 24 * 60 * 60, false},
  };
  for (const auto& c : cases) {
    // The unnamed stream closes at the end of this statement. The age has to be set after that,
    // since writing would make the file new again.
    std::ofstream(cache_->cachePathForKey(c.key)) << c.key;
    setAge(cache_->cachePathForKey(c.key), c.age);
  }
  cache_->cleanDisk();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(cache_->cachePathForKey(c.key)), c.kept) << c.key;
  EXPECT_TRUE(fs::is_directory(cache_->diskCachePath()));
}

TEST_F(ImageCacheTest, TerminationSweepsOldFiles) {
  std::ofstream(cache_->cachePathForKey("old")) << "old";
  setAge(cache_->cachePathForKey("old"), kWeek + 60);
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillTerminateNotification);
  // Checked without running the loop, so the sweep must finish inside the notification.
  EXPECT_FALSE(fs::exists(cache_->cachePathForKey("old")));
}

TEST_F(ImageCacheTest, ClearingTheDiskEmptiesTheFolderAndKeepsMemory) {
  auto picture = pictureOfSize(2, 2);
  cache_->storeImage(picture.image, picture.png, "written", true);
  ASSERT_TRUE(waitForFile("written", *picture.png));
  // Enough stores that writes should still be queued when the folder is emptied.
  for (int i = 0; i < 200; ++i) cache_->storeImage(picture.image, picture.png, "waiting " + std::to_string(i), true);

  cache_->clearDisk();
  EXPECT_TRUE(fs::is_directory(cache_->diskCachePath()));
  EXPECT_FALSE(fs::exists(cache_->cachePathForKey("written")));
  // The same image object, so emptying the disk left the memory level alone.
  EXPECT_EQ(cache_->imageFromKey("written", false), picture.image);
  // Not even the write that was running when the folder was emptied.
  EXPECT_TRUE(filesAfterQueuedWrites().empty());
}

TEST_F(ImageCacheTest, MemoryWarningEmptiesMemoryAndDropsWaitingWrites) {
  auto picture = pictureOfSize(2, 2);
  const int stores = 200;
  for (int i = 0; i < stores; ++i) cache_->storeImage(picture.image, picture.png, "key " + std::to_string(i), true);
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);

  EXPECT_EQ(cache_->imageFromKey("key 0", false), nullptr);
  EXPECT_EQ(cache_->imageFromKey("key 199", false), nullptr);
  auto files = filesAfterQueuedWrites();
  // How many writes ran before the warning depends on timing, so the test asks only that at least
  // one of the 200 was dropped.
  EXPECT_LT(files.size(), static_cast<std::size_t>(stores));
  const std::string whole(reinterpret_cast<const char*>(picture.png->bytes()), picture.png->length());
  // Dropping must not cut a running write short: a file that exists holds the full picture.
  for (const auto& name : files) EXPECT_EQ(readFile(cache_->diskCachePath() + "/" + name), whole) << name;
}

TEST_F(ImageCacheTest, EnteringTheBackgroundEmptiesMemoryButKeepsFiles) {
  auto picture = pictureOfSize(2, 2);
  cache_->storeImage(picture.image, picture.png, "kept on disk", true);
  // The file must be there first, so that the last check tests keeping it and not the timing of
  // the write.
  ASSERT_TRUE(waitForFile("kept on disk", *picture.png));
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidEnterBackgroundNotification);
  // Memory is checked before the lookup that includes the disk, because a disk read puts the image
  // back into memory.
  EXPECT_EQ(cache_->imageFromKey("kept on disk", false), nullptr);
  EXPECT_NE(cache_->imageFromKey("kept on disk"), nullptr);
}
