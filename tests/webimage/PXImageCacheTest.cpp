// Storing and finding images in memory and on disk, and the asynchronous
// lookups' answers.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/webimage/ImageCacheFixture.h"

namespace fs = std::filesystem;

namespace {
// Two keys, so that a test can show that work on one leaves the other alone.
const std::string kKey = "http://pictures.test/cats/1.jpg";
const std::string kOtherKey = "http://pictures.test/cats/2.jpg";
}  // namespace

TEST_F(ImageCacheTest, CacheFolderIsImageCacheInTheUsersCaches) {
  EXPECT_EQ(cache_->diskCachePath(), userDirectoryPath(NSCachesDirectory) + "/ImageCache");
  EXPECT_TRUE(fs::is_directory(cache_->diskCachePath()));
  // Repeated calls give the same object.
  EXPECT_EQ(PXImageCache::sharedImageCache(), PXImageCache::sharedImageCache());
}

TEST_F(ImageCacheTest, FileNameIsTheMD5OfTheKeysUTF8BytesInLowerCaseHex) {
  // The names are fixed texts because files from an earlier run are found by name alone; a change
  // in the hashing would turn them all into misses. Hashing also keeps the slashes and colons of a
  // key out of the path, and the last case adds characters of several bytes.
  struct Case {
    std::string key;
    std::string fileName;
  } cases[] = {
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {kKey, "a258422e5591590122fe590300ab4ee7"},
      {kOtherKey, "18c413d069e0d110489482982be88c09"},
      {"Ünïcødé/ключ/画像", "3e35303f2d8ffa3213a635517a3aa893"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache_->cachePathForKey(c.key), cache_->diskCachePath() + "/" + c.fileName) << c.key;
  }
}

TEST_F(ImageCacheTest, BytesAreWrittenAsGivenAndFoundAgainByAFreshCache) {
  // Width and height differ, so swapping them would show.
  auto picture = pictureOfSize(5, 3);
  cache_->storeImage(picture.image, picture.png, kKey, true);
  EXPECT_EQ(cache_->imageFromKey(kKey, false), picture.image);
  ASSERT_TRUE(waitForFile(kKey, *picture.png));

  // A second cache uses the same folder but starts with empty memory, as after a restart.
  auto fresh = std::make_shared<PXImageCache>();
  // Has to come before the full lookup, which would fill the memory level.
  EXPECT_EQ(fresh->imageFromKey(kKey, false), nullptr);
  auto found = fresh->imageFromKey(kKey);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->pixelWidth(), 5);
  EXPECT_EQ(found->pixelHeight(), 3);
  EXPECT_EQ(fresh->imageFromKey(kKey, false), found) << "a disk read joins the memory level";
}

TEST_F(ImageCacheTest, TheMemoryLevelHoldsABoundedSizeOfPicturesAndLetsTheLeastRecentlyUsedGo) {
  // Pictures of 1024 x 1024 decode to 4 MiB each: sixteen fill the level.
  const std::size_t perPicture = std::size_t(4) << 20;
  // A pixel takes 4 bytes, so a picture costs 1024 x 1024 x 4 = 4194304 bytes, and the limit
  // divided by that gives the 16 that fit.
  const std::size_t fit = PXImageCache::kMemoryCostLimit / perPicture;
  // One image serves for all the keys, which works because the cost is counted for each entry,
  // even when entries share their pixels.
  auto picture = pictureOfSize(1024, 1024).image;
  auto key = [](std::size_t i) { return "http://pictures.test/large/" + std::to_string(i) + ".png"; };
  for (std::size_t i = 0; i < fit; ++i) cache_->storeImage(picture, key(i), false);
  // A lookup also counts as a use. Reading from 0 to 15 leaves key 0 as the one used longest ago.
  for (std::size_t i = 0; i < fit; ++i) EXPECT_NE(cache_->imageFromKey(key(i), false), nullptr) << i;
  // The first is used again; the second is now the one used longest ago.
  ASSERT_NE(cache_->imageFromKey(key(0), false), nullptr);
  // The seventeenth entry goes over the limit by one picture, so exactly one has to go: key 1,
  // since key 0 was just read.
  cache_->storeImage(picture, key(fit), false);
  EXPECT_NE(cache_->imageFromKey(key(0), false), nullptr);
  EXPECT_EQ(cache_->imageFromKey(key(1), false), nullptr);
  EXPECT_NE(cache_->imageFromKey(key(fit), false), nullptr);
  // A hundred more: the level never holds more than its bound.
  for (std::size_t i = fit + 1; i < fit + 100; ++i) cache_->storeImage(picture, key(i), false);
  std::size_t held = 0;
  // A memory lookup adds nothing, so counting does not change what is held. Of the 116 keys
  // stored, 16 remain.
  for (std::size_t i = 0; i < fit + 100; ++i) held += cache_->imageFromKey(key(i), false) ? 1 : 0;
  EXPECT_EQ(held, fit);
}

TEST_F(ImageCacheTest, StoresWithoutBytesOrNotToDiskStayInMemory) {
  auto picture = pictureOfSize(2, 2);
  // Three stores that must reach memory but write no file. The middle one asks for the disk
  // without giving bytes: the cache does not encode the image itself.
  struct Case {
    const char* name;
    std::function<void(const std::string&)> store;
  } cases[] = {
      {"no bytes", [&](const std::string& key) { cache_->storeImage(picture.image, key); }},
      {"no bytes, to disk", [&](const std::string& key) { cache_->storeImage(picture.image, key, true); }},
      {"bytes, not to disk",
       [&](const std::string& key) { cache_->storeImage(picture.image, picture.png, key, false); }},
  };
  for (const auto& c : cases) {
    std::string key = std::string("memory only: ") + c.name;
    c.store(key);
    EXPECT_EQ(cache_->imageFromKey(key, false), picture.image) << c.name;
  }
  EXPECT_TRUE(filesAfterQueuedWrites().empty());
}

TEST_F(ImageCacheTest, StoresWithoutImageOrKeyAreIgnored) {
  auto picture = pictureOfSize(2, 2);
  // Bytes alone are not enough: without an image nothing is kept, not even a file.
  cache_->storeImage(nullptr, picture.png, kKey, true);
  cache_->storeImage(picture.image, picture.png, "", true);
  // This lookup includes the disk, so it would also find a picture that had only been written.
  EXPECT_EQ(cache_->imageFromKey(kKey), nullptr);
  EXPECT_EQ(cache_->imageFromKey(""), nullptr);
  EXPECT_TRUE(filesAfterQueuedWrites().empty());
}

TEST_F(ImageCacheTest, AStoreReplacesTheKeysImageAndFile) {
  auto first = pictureOfSize(2, 2), second = pictureOfSize(4, 1);
  cache_->storeImage(first.image, first.png, kKey, true);
  cache_->storeImage(second.image, second.png, kKey, true);
  // Answered from memory, which changes inside the store, whether or not the writes have run.
  EXPECT_EQ(cache_->imageFromKey(kKey), second.image);
  // Both writes go to the same file in the order of the stores, so the second picture's bytes are
  // the ones that stay.
  EXPECT_TRUE(waitForFile(kKey, *second.png));
  // Counted after the queue has run out, so a file left over from the first store would show.
  EXPECT_EQ(filesAfterQueuedWrites().size(), 1u);
}

TEST_F(ImageCacheTest, RemovingAKeyDropsItsImageAndFileAtOnce) {
  auto picture = pictureOfSize(2, 2);
  cache_->storeImage(picture.image, picture.png, kKey, true);
  cache_->storeImage(picture.image, picture.png, kOtherKey, true);
  // Both files must exist before the removal, or a missing file would prove nothing.
  ASSERT_TRUE(waitForFile(kKey, *picture.png));
  ASSERT_TRUE(waitForFile(kOtherKey, *picture.png));

  cache_->removeImageForKey(kKey);
  // An empty key removes nothing; the other key's image and file are checked below.
  cache_->removeImageForKey("");
  EXPECT_FALSE(fs::exists(cache_->cachePathForKey(kKey)));
  // With the file gone as well, the disk cannot bring the image back.
  EXPECT_EQ(cache_->imageFromKey(kKey), nullptr);
  EXPECT_EQ(cache_->imageFromKey(kOtherKey, false), picture.image);
  EXPECT_TRUE(fs::exists(cache_->cachePathForKey(kOtherKey)));
}

TEST_F(ImageCacheTest, DamagedFilesAreMisses) {
  auto picture = pictureOfSize(6, 6);
  // The picture's real bytes, from which the damaged contents are cut.
  const std::string whole(reinterpret_cast<const char*>(picture.png->bytes()), picture.png->length());
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"empty", ""},
      {"truncated", whole.substr(0, whole.size() / 2)},
      {"only the signature", whole.substr(0, 8)},
      {"not a picture", "<html>gone</html>"},
  };
  for (const auto& c : cases) {
    std::string key = std::string("damaged: ") + c.name;
    std::ofstream(cache_->cachePathForKey(key), std::ios::binary) << c.contents;
    // The direct lookup and the delegate lookup below must both treat the file as absent.
    EXPECT_EQ(cache_->imageFromKey(key), nullptr) << c.name;

    auto delegate = std::make_shared<RecordingCacheDelegate>();
    cache_->queryDiskCacheForKey(key, delegate, nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->answers.empty(); })) << c.name;
    EXPECT_FALSE(delegate->answers[0].found) << c.name;
    // A failed read must leave no entry in the memory level.
    EXPECT_EQ(cache_->imageFromKey(key, false), nullptr) << c.name;
  }
}

TEST_F(ImageCacheTest, ADiskOnlyKeyIsAnsweredLaterOnTheMainThreadThenFromMemory) {
  auto picture = pictureOfSize(3, 2);
  // Stored through another cache, so that the memory of the one under test stays empty. That cache
  // loses its only owner at the end of the statement, and its queued write must still be carried
  // out.
  std::make_shared<PXImageCache>()->storeImage(picture.image, picture.png, kKey, true);
  ASSERT_TRUE(waitForFile(kKey, *picture.png));

  auto delegate = std::make_shared<RecordingCacheDelegate>();
  auto userInfo = NSDictionary::withStringKeys({{"row", NSString::string("7")}});
  cache_->queryDiskCacheForKey(kKey, delegate, userInfo);
  EXPECT_TRUE(delegate->answers.empty()) << "a disk read is answered later";
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->answers.empty(); }));
  // A copy, because the second answer is appended to the vector later and may move its elements.
  const auto answer = delegate->answers[0];
  EXPECT_TRUE(answer.found);
  EXPECT_TRUE(answer.onMainThread);
  EXPECT_EQ(answer.key, kKey);
  // The pointers are compared: the delegate gets the very object that was passed in.
  EXPECT_EQ(answer.userInfo, userInfo);
  ASSERT_NE(answer.image, nullptr);
  EXPECT_EQ(answer.image->pixelWidth(), 3);

  cache_->queryDiskCacheForKey(kKey, delegate, nullptr);
  // An ASSERT, since the next lines read the second element.
  ASSERT_EQ(delegate->answers.size(), 2u) << "a memory hit is answered inside the call";
  EXPECT_EQ(delegate->answers[1].image, answer.image);
  EXPECT_EQ(delegate->answers[1].userInfo, nullptr);
}

TEST_F(ImageCacheTest, AKeyHeldNowhereIsAMissWithTheGivenUserInfo) {
  auto delegate = std::make_shared<RecordingCacheDelegate>();
  auto userInfo = NSDictionary::withStringKeys({{"row", NSString::string("3")}});
  cache_->queryDiskCacheForKey(kKey, delegate, userInfo);
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->answers.empty(); }));
  EXPECT_FALSE(delegate->answers[0].found);
  EXPECT_TRUE(delegate->answers[0].onMainThread);
  // A miss names its key and hands back the user info, so a delegate can tell which of its lookups
  // it belongs to.
  EXPECT_EQ(delegate->answers[0].key, kKey);
  EXPECT_EQ(delegate->answers[0].userInfo, userInfo);
}

TEST_F(ImageCacheTest, NoKeyIsAnsweredAtOnceAndNoDelegateNever) {
  auto delegate = std::make_shared<RecordingCacheDelegate>();
  cache_->queryDiskCacheForKey("", delegate, nullptr);
  // The loop has not run, so an empty key is answered inside the call without a disk lookup.
  ASSERT_EQ(delegate->answers.size(), 1u);
  EXPECT_FALSE(delegate->answers[0].found);
  EXPECT_EQ(delegate->answers[0].key, "");

  cache_->queryDiskCacheForKey(kKey, nullptr, nullptr);
  // With no delegate there is no answer to check; the loop runs so that whatever the lookup queued
  // can finish without one.
  runMainLoopFor(0.05);
}

TEST_F(ImageCacheTest, DiskLookupsAreAnsweredInOrderAndMemoryHitsOvertakeThem) {
  auto picture = pictureOfSize(2, 2);
  std::vector<std::string> diskKeys;
  {
    // A separate cache does the writing, so the one under test must go to the disk for these keys.
    auto writer = std::make_shared<PXImageCache>();
    for (int i = 0; i < 6; ++i) {
      diskKeys.push_back("on disk " + std::to_string(i));
      writer->storeImage(picture.image, picture.png, diskKeys.back(), true);
    }
  }
  for (const auto& key : diskKeys) ASSERT_TRUE(waitForFile(key, *picture.png));
  // Only this key is in the memory level of the cache under test.
  cache_->storeImage(picture.image, "in memory");

  auto delegate = std::make_shared<RecordingCacheDelegate>();
  for (std::size_t i = 0; i < diskKeys.size(); ++i) {
    cache_->queryDiskCacheForKey(diskKeys[i], delegate, nullptr);
    // Puts a miss in the middle of the hits, to show that misses keep their place in the order
    // too.
    if (i == 2) cache_->queryDiskCacheForKey("nowhere", delegate, nullptr);
  }
  cache_->queryDiskCacheForKey("in memory", delegate, nullptr);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->answers.size() == diskKeys.size() + 2; }));

  // The memory hit was asked for last but is answered inside its call, before the loop delivers
  // the rest. The others follow as asked: disk keys 0 to 2, "nowhere", then 3 to 5.
  std::vector<std::string> expected{"in memory", diskKeys[0], diskKeys[1], diskKeys[2], "nowhere"};
  expected.insert(expected.end(), diskKeys.begin() + 3, diskKeys.end());
  std::vector<std::string> keys;
  for (const auto& answer : delegate->answers) keys.push_back(answer.key);
  EXPECT_EQ(keys, expected);
}

TEST_F(ImageCacheTest, OnlyTheOperationsADelegateImplementsAreSent) {
  auto picture = pictureOfSize(2, 2);
  std::make_shared<PXImageCache>()->storeImage(picture.image, picture.png, kKey, true);
  ASSERT_TRUE(waitForFile(kKey, *picture.png));

  auto silent = std::make_shared<RecordingCacheDelegate>();
  // Makes the set present but empty, so no selector is answered. Leaving it unset would not
  // restrict the delegate.
  silent->implemented.emplace();
  auto onlyMisses = std::make_shared<RecordingCacheDelegate>();
  onlyMisses->implemented = {{PXImageCacheDelegate::kDidNotFindImage}};
  cache_->queryDiskCacheForKey(kKey, silent, nullptr);
  cache_->queryDiskCacheForKey("", silent, nullptr);
  cache_->queryDiskCacheForKey(kOtherKey, onlyMisses, nullptr);
  cache_->queryDiskCacheForKey(kKey, onlyMisses, nullptr);
  // The miss is the only answer that can be seen from outside, so it is waited for first.
  ASSERT_TRUE(runMainLoopUntil([&] { return !onlyMisses->answers.empty(); }));
  // The finds are sent to nobody, so the memory level is watched for a sign that the disk read
  // ended.
  runMainLoopUntil([&] { return cache_->imageFromKey(kKey, false) != nullptr; });

  EXPECT_TRUE(silent->answers.empty());
  ASSERT_EQ(onlyMisses->answers.size(), 1u);
  EXPECT_EQ(onlyMisses->answers[0].key, kOtherKey);
  EXPECT_NE(cache_->imageFromKey(kKey, false), nullptr) << "an unsent find still fills the memory level";
}

TEST_F(ImageCacheTest, ACacheGoneBeforeItsAnswerSendsNothing) {
  auto delegate = std::make_shared<RecordingCacheDelegate>();
  cache_->queryDiskCacheForKey(kKey, delegate, nullptr);
  // Releases the test's cache before the loop has turned, while the answer is still outstanding.
  cache_.reset();
  runMainLoopFor(0.1);
  EXPECT_TRUE(delegate->answers.empty());
}

// An unguarded table shows here as a crash now and then, and always as a
// report in the thread-sanitized run.
TEST_F(ImageCacheTest, ReadersOnOtherThreadsMayLookWhileTheMainThreadStores) {
  // Replacing the images the readers copy, and growing the table under them.
  std::vector<UIImagePtr> images{pictureOfSize(1, 1).image, pictureOfSize(2, 1).image};
  // Atomic because the main thread writes it while the readers test it.
  std::atomic<bool> storing{true};
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (storing) {
        for (int i = 0; i < 50; ++i) {
          // The result is dropped; what matters is that the lookup overlaps with the stores.
          cache_->imageFromKey("key " + std::to_string(i), false);
        }
      }
    });
  }
  for (int i = 0; i < 20000; ++i) {
    // Replaces entries the readers are looking up. As 50 is even, i % 50 and i % 2 agree in
    // parity, so an odd key gets images[1] each time, key 49 included.
    cache_->storeImage(images[i % 2], "key " + std::to_string(i % 50), false);
    // A new key each time makes the table grow. At a few bytes per picture, all of them stay far
    // below the memory limit, so nothing is pushed out.
    cache_->storeImage(images[0], "new key " + std::to_string(i), false);
  }
  // Must come before the joins, since the readers loop until they see it. They must also be joined
  // before the locals they refer to go away.
  storing = false;
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(cache_->imageFromKey("key 49", false), images[1]);
}
