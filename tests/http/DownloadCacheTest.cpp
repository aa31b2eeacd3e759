/*
 * Checks the download cache through its keys, settings and folders, without sending a request.
 * Setting a storage path creates a SessionStore and a PermanentStore below it; the tests write
 * plain files there and watch which ones are found and which survive a change of path or a
 * clearing. One test uses the shared cache, which lives in the user's own caches folder rather
 * than in a scratch folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/CacheTestSupport.h"

namespace {

std::string keyOf(const std::string& url) { return RQDownloadCache::keyForURL(NSURL::URLWithString(url)); }

}  // namespace

// Both spellings give the same key, so a response stored under one is found under the other. The
// literal keys pin the exact text, since a changed key would no longer match entries already on
// disk.
TEST(DownloadCacheKeys, OneTrailingSlashIsIgnored) {
  EXPECT_EQ(keyOf("file:///a"), "015D15B77423DD0879DAFD0916B42AAE");
  EXPECT_EQ(keyOf("file:///a/"), "015D15B77423DD0879DAFD0916B42AAE");
  EXPECT_EQ(keyOf("http://127.0.0.1/x/"), keyOf("http://127.0.0.1/x"));
  // Only one slash goes: two trailing slashes name another resource.
  EXPECT_NE(keyOf("http://127.0.0.1/x//"), keyOf("http://127.0.0.1/x"));
  EXPECT_NE(keyOf("http://127.0.0.1/x//"), keyOf("http://127.0.0.1/x/"));
  EXPECT_EQ(RQDownloadCache::keyForURL(nullptr), "");
}

// Setting RQCachePolicyDefault is not stored as such: the getter then reports
// RQCachePolicyRevalidateStale, even after another policy was in force.
TEST(DownloadCacheSettings, DefaultPolicyZeroMeansRevalidateWhenStale) {
  RQDownloadCache cache;
  EXPECT_EQ(cache.defaultCachePolicy(), RQCachePolicyRevalidateStale);
  cache.setDefaultCachePolicy(RQCachePolicyPreferCache);
  EXPECT_EQ(cache.defaultCachePolicy(), RQCachePolicyPreferCache);
  cache.setDefaultCachePolicy(RQCachePolicyDefault);
  EXPECT_EQ(cache.defaultCachePolicy(), RQCachePolicyRevalidateStale);
}

TEST(DownloadCacheSettings, WithoutAStoragePathNothingIsFound) {
  RQDownloadCache cache;
  auto url = NSURL::URLWithString("http://127.0.0.1/anything");
  EXPECT_EQ(cache.pathToFile("anything"), "");
  EXPECT_FALSE(cache.cachedResponseHeadersForURL(url));
  EXPECT_FALSE(cache.cachedResponseDataForURL(url));
  // Nothing is checked after this call; it only has to return without raising when there is no
  // folder to clear.
  cache.clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
}

TEST(DownloadCacheSettings, SharedCacheKeepsItsStoresInTheUsersCachesFolder) {
  auto shared = RQDownloadCache::sharedCache();
  EXPECT_EQ(shared, RQDownloadCache::sharedCache());
  std::string expected = stringByAppendingPathComponent(userDirectoryPath(NSCachesDirectory), "RQHTTPRequestCache");
  EXPECT_EQ(shared->storagePath(), expected);
  EXPECT_TRUE(std::filesystem::is_directory(expected + "/SessionStore"));
  EXPECT_TRUE(std::filesystem::is_directory(expected + "/PermanentStore"));
}

TEST(DownloadCacheStoragePath, AFileWhereAStoreBelongsRaises) {
  ScratchFolder folder;
  std::filesystem::create_directories(folder.path() + "/cache");
  // A plain file takes the name of the session folder, so creating that folder must fail.
  writeFile(folder.path() + "/cache/SessionStore", "not a folder");
  RQDownloadCache cache;
  try {
    cache.setStoragePath(folder.path() + "/cache");
    FAIL() << "no exception";
  } catch (const NSException& exception) {
    EXPECT_EQ(exception.name(), "FileExistsAtCachePath");
    EXPECT_EQ(exception.reason(), "Cannot create a directory for the cache at '" + folder.path() +
                                      "/cache/SessionStore', because a file already exists");
  }
  // The lock was let go on the way out.
  EXPECT_EQ(cache.defaultCachePolicy(), RQCachePolicyRevalidateStale);
}

TEST(DownloadCacheStoragePath, NewPathEmptiesTheSessionStoresAndKeepsThePermanentOnes) {
  ScratchFolder folder;
  RQDownloadCache cache;
  std::string first = folder.path() + "/first", second = folder.path() + "/second";
  // Starting with the second path lets the next change show that the store being left is the one
  // emptied.
  cache.setStoragePath(second);
  writeFile(second + "/SessionStore/left-over", "x");
  cache.setStoragePath(first);
  EXPECT_FALSE(std::filesystem::exists(second + "/SessionStore/left-over"));
  writeFile(first + "/SessionStore/session", "x");
  writeFile(first + "/PermanentStore/permanent", "x");
  EXPECT_EQ(cache.pathToFile("session"), first + "/SessionStore/session");
  EXPECT_EQ(cache.pathToFile("permanent"), first + "/PermanentStore/permanent");
  cache.setStoragePath(second);
  EXPECT_FALSE(std::filesystem::exists(first + "/SessionStore/session"));
  EXPECT_TRUE(std::filesystem::exists(first + "/PermanentStore/permanent"));
  // Emptying removes the contents but leaves the folder itself.
  EXPECT_TRUE(std::filesystem::is_directory(first + "/SessionStore"));
  writeFile(second + "/SessionStore/session", "x");
  // An empty path switches storage off. It still empties the session store being left, and
  // afterwards even the surviving permanent file is not found.
  cache.setStoragePath("");
  EXPECT_FALSE(std::filesystem::exists(second + "/SessionStore/session"));
  EXPECT_EQ(cache.pathToFile("permanent"), "");
}

TEST(DownloadCacheStoragePath, ClearingOneStoreLeavesTheOther) {
  ScratchFolder folder;
  RQDownloadCache cache;
  cache.setStoragePath(folder.path());
  writeFile(folder.path() + "/SessionStore/a", "x");
  // A subfolder is included because clearing has to remove folders as well as files.
  std::filesystem::create_directories(folder.path() + "/PermanentStore/nested");
  writeFile(folder.path() + "/PermanentStore/b", "x");
  cache.clearCachedResponsesForStoragePolicy(RQCacheStoragePermanent);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/PermanentStore"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "/SessionStore/a"));
  cache.clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path() + "/SessionStore"));
}
