#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/webimage/ManagerDelegates.h"
#include "webimage/PXImageCache.h"
#include "webimage/PXWebImagePrefetcher.h"

namespace {

using Lines = std::vector<std::string>;

class PrefetcherTest : public testing::Test {
 protected:
  void TearDown() override {
    prefetcher->cancelPrefetching();
    prefetcher->setMaxConcurrentDownloads(3);
  }

  // Every URL of a test is its own: the manager and the cache outlive it.
  NSURLPtr url(const char* path) {
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?prefetch=" + std::to_string(++serial));
  }
  std::shared_ptr<NSArray> urls(const std::vector<const char*>& paths) {
    auto list = NSMutableArray::array();
    for (const char* path : paths) list->addObject(url(path));
    return list;
  }
  // The prefetcher's lines, without the time taken.
  Lines prefetchLines() const {
    Lines lines;
    for (const auto& line : log.lines()) {
      if (line.find("Prefetched") != std::string::npos) lines.push_back(line.substr(line.find("Prefetched")));
      auto finished = line.find("Finished prefetching");
      if (finished != std::string::npos) lines.push_back(line.substr(finished, line.find(", timeElasped") - finished));
    }
    return lines;
  }
  bool reported() const { return log.contains("Finished prefetching"); }
  // A URL whose bytes were no image, once requested from the manager.
  NSURLPtr failedOnce() {
    auto broken = url(PictureTestServer::kBroken);
    auto requester = std::make_shared<RecordingManagerDelegate>();
    PXWebImageManager::sharedManager()->downloadWithURL(broken, requester);
    EXPECT_TRUE(runMainLoopUntil([&] { return requester->answers > 0; }));
    log.clear();
    return broken;
  }

  std::shared_ptr<PXWebImagePrefetcher> prefetcher = PXWebImagePrefetcher::sharedImagePrefetcher();
  PictureTestServer server;
  LogCapture log;
};

TEST_F(PrefetcherTest, ThreeAtATimeEachAnswerStartingTheNext) {
  EXPECT_EQ(prefetcher->maxConcurrentDownloads(), 3u);
  prefetcher->prefetchURLs(urls(std::vector<const char*>(10, PictureTestServer::kHeld)));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 3; }));
  runMainLoopFor(0.3);
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 3);

  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return reported(); }));
  Lines expected;
  for (int i = 1; i <= 10; ++i) expected.push_back("Prefetched " + std::to_string(i) + " out of 10");
  expected.push_back("Finished prefetching (10 successful, 0 skipped");
  EXPECT_EQ(prefetchLines(), expected);
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 10);
}

TEST_F(PrefetcherTest, FailuresAreCountedAsSkipped) {
  // One at a time, so the answers come in the list's order.
  prefetcher->setMaxConcurrentDownloads(1);
  prefetcher->prefetchURLs(urls({PictureTestServer::kPNG, PictureTestServer::kBroken, PictureTestServer::kCutShort,
                                 PictureTestServer::kGIF}));
  ASSERT_TRUE(runMainLoopUntil([&] { return reported(); }));
  prefetcher->setMaxConcurrentDownloads(3);
  EXPECT_EQ(prefetchLines(), (Lines{"Prefetched 1 out of 4", "Prefetched 2 out of 4 (Failed)",
                                    "Prefetched 3 out of 4 (Failed)", "Prefetched 4 out of 4",
                                    "Finished prefetching (2 successful, 2 skipped"}));
}

// A URL whose bytes were no image before fails at once: the prefetch
// counts it as skipped and goes on to the URLs after it.
TEST_F(PrefetcherTest, AURLThatFailedBeforeIsSkippedAndTheRestAreFetched) {
  auto broken = failedOnce();
  prefetcher->setMaxConcurrentDownloads(1);
  prefetcher->prefetchURLs(
      NSArray::arrayWithObjects({broken, url(PictureTestServer::kPNG), broken, url(PictureTestServer::kGIF)}));
  ASSERT_TRUE(runMainLoopUntil([&] { return reported(); }));
  EXPECT_EQ(prefetchLines(), (Lines{"Prefetched 1 out of 4 (Failed)", "Prefetched 2 out of 4",
                                    "Prefetched 3 out of 4 (Failed)", "Prefetched 4 out of 4",
                                    "Finished prefetching (2 successful, 2 skipped"}));
  EXPECT_EQ(server.requestCount(PictureTestServer::kBroken), 1) << "only its first requester fetched it";
}

// Each such URL is answered inside its own request: a long list of them is
// gone through by one loop, not by requests made inside answers, which
// would nest as deep as the list is long.
TEST_F(PrefetcherTest, ALongListOfURLsThatFailedBeforeIsSkippedInOneGo) {
  constexpr int kURLs = 100000;
  auto broken = failedOnce();
  auto list = NSMutableArray::arrayWithCapacity(kURLs);
  for (int i = 0; i < kURLs; ++i) list->addObject(broken);
  prefetcher->prefetchURLs(list);
  ASSERT_TRUE(reported()) << "every URL is answered inside the call";
  EXPECT_EQ(prefetchLines().size(), std::size_t(kURLs) + 1);
  EXPECT_EQ(prefetchLines().back(), "Finished prefetching (0 successful, 100000 skipped");
}

TEST_F(PrefetcherTest, AnEmptyListRequestsAndLogsNothing) {
  prefetcher->prefetchURLs(NSArray::array());
  runMainLoopFor(0.2);
  EXPECT_TRUE(prefetchLines().empty());
  EXPECT_TRUE(server.http().requests().empty());
}

TEST_F(PrefetcherTest, ANewListDropsTheAnswersOfTheOldOne) {
  prefetcher->prefetchURLs(urls({PictureTestServer::kHeld, PictureTestServer::kHeld}));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 2; }));
  auto text = std::make_shared<NSString>(server.url(PictureTestServer::kPNG) + "?as=text");
  prefetcher->prefetchURLs(NSArray::arrayWithObjects({text}));
  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return reported(); }));
  runMainLoopFor(0.3);
  EXPECT_EQ(prefetchLines(), (Lines{"Prefetched 1 out of 1", "Finished prefetching (1 successful, 0 skipped"}));
}

// URLs in memory are answered inside their own request, and each answer
// requests the next URL: still every URL goes out once and no more than
// three wait at a time.
TEST_F(PrefetcherTest, URLsInMemoryAreCountedOnceEach) {
  auto image = UIImage::imageWithData(NSData::dataWithString(PictureTestServer::pngBytes()));
  auto list = urls({PictureTestServer::kPNG, PictureTestServer::kPNG, PictureTestServer::kHeld,
                    PictureTestServer::kHeld, PictureTestServer::kHeld, PictureTestServer::kHeld});
  for (std::size_t i = 0; i < 2; ++i) {
    auto address = std::dynamic_pointer_cast<NSURL>(list->objectAtIndex(i));
    PXImageCache::sharedImageCache()->storeImage(image, address->absoluteString(), false);
  }
  prefetcher->prefetchURLs(list);
  EXPECT_EQ(prefetchLines(), (Lines{"Prefetched 1 out of 6", "Prefetched 2 out of 6"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 3; }));
  runMainLoopFor(0.3);
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 3);
  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return reported(); }));
  EXPECT_EQ(prefetchLines().size(), 7u);
  EXPECT_EQ(prefetchLines().back(), "Finished prefetching (6 successful, 0 skipped");
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 4);
  EXPECT_EQ(server.requestCount(PictureTestServer::kPNG), 0);
}

}  // namespace
