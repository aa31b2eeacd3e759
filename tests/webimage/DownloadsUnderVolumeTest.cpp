// Many pictures at once, and bodies that never end: the downloads hold a
// bounded number of connections and a bounded amount of memory.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NSURLError.h"
#include "tests/support/HeldMemory.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/webimage/ManagerDelegates.h"
#include "webimage/PXImageCache.h"
#include "webimage/PXWebImageDownloader.h"
#include "webimage/PXWebImageManager.h"

namespace {

// Listing the directory opens a descriptor that is counted as well. It is in every reading, so it
// cancels out when two are compared.
int openDescriptors() {
  return int(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

// Lowers the soft limit on open descriptors for the test's span, as a
// desktop session's default is.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    // A soft limit above the hard one would be refused, hence the smaller of the two. The hard
    // limit stays as it was, so the destructor can raise the soft one again without privileges.
    lowered.rlim_cur = std::min(soft, saved_.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

class DownloadsUnderVolumeTest : public testing::Test {
 protected:
  // The manager and the cache live as long as the program: every URL of a
  // test is its own.
  NSURLPtr url(const char* path) {
    // Static, so the number runs on across tests: the first URL ends in ?volume=1, the next in
    // ?volume=2. A repeated URL could be answered from the cache without reaching the server.
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?volume=" + std::to_string(++serial));
  }

  PictureTestServer server;
};

TEST_F(DownloadsUnderVolumeTest, TwoThousandPicturesAtOnceUnderADesktopDescriptorLimitAllArrive) {
  // Declared first and therefore destroyed last, so the lowered limit covers everything the test
  // does.
  DescriptorLimit limit(1024);
  const int before = openDescriptors();
  constexpr int kPictures = 2000;
  // All requesters write to this one log, so its size is the number of answers so far.
  auto log = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<RecordingManagerDelegate>> requesters;
  std::vector<NSURLPtr> addresses;
  auto manager = PXWebImageManager::sharedManager();
  for (int i = 0; i < kPictures; ++i) {
    addresses.push_back(url(PictureTestServer::kPNG));
    requesters.push_back(std::make_shared<RecordingManagerDelegate>("", log));
    manager->downloadWithURL(addresses.back(), requesters.back(), 0);
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return log->size() == kPictures; }, 240)) << log->size() << " answered";
  EXPECT_EQ(std::count(log->begin(), log->end(), "image 4x3"), kPictures);
  // Each reached the disk cache as well.
  auto cache = PXImageCache::sharedImageCache();
  // Samples the first, the middle and the last picture: 0, 1000 and 1999. Each file is waited for,
  // since an answer can arrive before its write to disk is done.
  for (int i : {0, kPictures / 2, kPictures - 1}) {
    const auto file = cache->cachePathForKey(addresses[i]->absoluteString());
    EXPECT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(file); })) << i;
  }
  // Far below one descriptor for each picture: 2000 downloads may leave at most 24 more open than
  // there were before.
  EXPECT_LE(openDescriptors(), before + 24) << "connections stay few";
  // Kept for reuse a while, then closed.
  EXPECT_TRUE(runMainLoopUntil([&] { return server.http().openConnections() == 0; }, 90))
      << server.http().openConnections() << " connections still open";
}

TEST_F(DownloadsUnderVolumeTest, DownloadsBeyondTheLimitWaitForAPlace) {
  // The limit is shared by the whole program, so this also catches an earlier test that left it
  // changed.
  EXPECT_EQ(PXWebImageDownloader::maxConcurrentDownloads(), PXWebImageDownloader::kDefaultMaxConcurrentDownloads);
  PXWebImageDownloader::setMaxConcurrentDownloads(2);
  auto log = std::make_shared<std::vector<std::string>>();
  std::vector<std::shared_ptr<RecordingManagerDelegate>> requesters;
  for (int i = 0; i < 5; ++i) {
    requesters.push_back(std::make_shared<RecordingManagerDelegate>("", log));
    PXWebImageManager::sharedManager()->downloadWithURL(url(PictureTestServer::kHeld), requesters.back(), 0);
  }
  EXPECT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 2; }));
  // Reaching 2 does not show that it stays there; the extra time would let a third request through
  // if the limit did not hold.
  runMainLoopFor(0.3);
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 2) << "three wait their turn";
  server.releaseHeld();
  // Only two places exist, so five answers mean that finished downloads handed theirs on to the
  // three still waiting.
  EXPECT_TRUE(runMainLoopUntil([&] { return log->size() == 5; }, 20));
  EXPECT_EQ(std::count(log->begin(), log->end(), "image 4x3"), 5);
  // Restores the shared limit for later tests. The checks above are all EXPECTs, which do not
  // leave the test early; an ASSERT that failed would skip this line.
  PXWebImageDownloader::setMaxConcurrentDownloads(PXWebImageDownloader::kDefaultMaxConcurrentDownloads);
}

// Records the one answer a downloader gives.
class AnswerDelegate : public NSObject, public PXWebImageDownloaderDelegate {
 public:
  void imageDownloaderDidFinishWithImage(PXWebImageDownloader*, UIImagePtr) override { answer = "image"; }
  void imageDownloaderDidFailWithError(PXWebImageDownloader*, NSErrorPtr failure) override {
    answer = "fail";
    error = failure;
  }
  std::string answer;
  NSErrorPtr error;
};

TEST_F(DownloadsUnderVolumeTest, ABodyLargerThanAnyPictureFailsWithinItsBound) {
  const std::string piece(64 * 1024, '\xab');
  // Builds a handler that repeats the piece without end, either as chunks or as a plain body
  // without a length. Neither form tells the client the size beforehand, so it has to count what
  // arrives.
  auto endless = [piece](bool chunked) {
    return [piece, chunked](const HTTPTestServer::Request&) {
      HTTPTestServer::Response response = HTTPTestServer::Response::text(piece, "image/jpeg");
      response.chunked = chunked;
      response.omitContentLength = !chunked;
      response.endless = true;
      return response;
    };
  };
  server.http().route("/endless.jpg", endless(false));
  server.http().route("/endless-chunks.jpg", endless(true));
  server.http().route("/announced.jpg", [piece](const HTTPTestServer::Request&) {
    HTTPTestServer::Response response = HTTPTestServer::Response::text(piece, "image/jpeg");
    // Announces 1 GiB (1 << 30 bytes) but stalls after one piece of 64 KiB. The download must fail
    // on the announced length, since the bytes themselves never get near any limit.
    response.headers.emplace_back("Content-Length", std::to_string(std::size_t(1) << 30));
    response.stallAfterPieces = 1;
    return response;
  });
  constexpr long kMemoryBoundMB = 320;
  for (const char* path : {"/endless.jpg", "/endless-chunks.jpg", "/announced.jpg"}) {
    SCOPED_TRACE(path);
    // Measured anew for each path, so memory still held from the previous one does not count
    // against this one.
    const long before = heldMegabytes();
    AnswerDelegate delegate;
    auto downloader = PXWebImageDownloader::downloaderWithURL(url(path), &delegate);
    long peak = before;
    // Memory is sampled each time the condition is checked. Passing the bound also ends the wait,
    // so a runaway download stops the loop early and the check below reports it.
    runMainLoopUntil(
        [&] {
          peak = std::max(peak, heldMegabytes());
          return !delegate.answer.empty() || peak - before > kMemoryBoundMB;
        },
        60);
    EXPECT_LE(peak - before, kMemoryBoundMB);
    ASSERT_EQ(delegate.answer, "fail");
    ASSERT_NE(delegate.error, nullptr);
    EXPECT_EQ(delegate.error->code(), NSURLErrorDataLengthExceedsMaximum);
    EXPECT_EQ(downloader->imageData(), nullptr);
    EXPECT_EQ(downloader->connection(), nullptr);
    // The connection is already gone, so this is a cancel after the end.
    downloader->cancel();
  }
}

}  // namespace
