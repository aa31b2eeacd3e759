// Bodies that never end: the downloads hold a bounded amount of memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/NSURLError.h"
#include "tests/support/HeldMemory.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "webimage/PXWebImageDownloader.h"

namespace {

class DownloadsUnderVolumeTest : public testing::Test {
 protected:
  // The manager and the cache live as long as the program: every URL of a
  // test is its own.
  NSURLPtr url(const char* path) {
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?volume=" + std::to_string(++serial));
  }

  PictureTestServer server;
};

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
    response.headers.emplace_back("Content-Length", std::to_string(std::size_t(1) << 30));
    response.stallAfterPieces = 1;
    return response;
  });
  constexpr long kMemoryBoundMB = 320;
  for (const char* path : {"/endless.jpg", "/endless-chunks.jpg", "/announced.jpg"}) {
    SCOPED_TRACE(path);
    const long before = heldMegabytes();
    AnswerDelegate delegate;
    auto downloader = PXWebImageDownloader::downloaderWithURL(url(path), &delegate);
    long peak = before;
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
    downloader->cancel();
  }
}

}  // namespace
