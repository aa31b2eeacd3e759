/*
 * Runs image downloaders against a local picture server and checks what their delegate, the
 * notifications and the downloader itself report. A test starts a download, turns the main run
 * loop until the recorder has its last line, then compares the log as text. A transfer that
 * completes logs "finish" and then a description of the image, or "no image" when the bytes do not
 * decode; a failed one logs a single "fail" line with its error code. The held, slow and silent
 * paths keep a transfer open long enough to act on it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLError.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/support/ui/WindowDrags.h"
#include "tests/webimage/DownloadNotifications.h"
#include "tests/webimage/ImageDescription.h"
#include "webimage/PXWebImageDownloader.h"

namespace {

// Writes down every callback as one line; answers only the selectors it is
// told to, or all of them.
class RecordingDownloaderDelegate : public NSObject, public PXWebImageDownloaderDelegate {
 public:
  void imageDownloaderDidFinish(PXWebImageDownloader*) override { log.push_back("finish"); }
  void imageDownloaderDidFinishWithImage(PXWebImageDownloader*, UIImagePtr image) override {
    log.push_back(describeImage(image));
  }
  void imageDownloaderDidFailWithError(PXWebImageDownloader*, NSErrorPtr error) override {
    log.push_back("fail " + (error ? std::to_string(error->code()) : std::string("nil")));
  }
  bool respondsToSelector(const std::string& selector) const override {
    // An empty set stands for every selector, so a delegate that answers none cannot be expressed
    // this way.
    return implemented.empty() || implemented.count(selector);
  }
  // "finish" alone is not the end, as the image line is still to come. With a delegate that takes
  // no image this never turns true, so such a test has to wait for something else.
  bool ended() const {
    return !log.empty() && log.back() != "finish";
  }

  std::vector<std::string> log;
  std::set<std::string> implemented;
};

class DownloaderTest : public testing::Test {
 protected:
  NSURLPtr url(const char* path) const { return NSURL::URLWithString(server.url(path)); }

  PictureTestServer server;
  DownloadNotifications notifications;
  RecordingDownloaderDelegate delegate;
};

struct Outcome {
  const char* path;
  std::vector<std::string> log;
};

TEST_F(DownloaderTest, EveryTransferEndsInOneAnswerAndIsAnnounced) {
  const std::vector<Outcome> outcomes = {
      {PictureTestServer::kPNG, {"finish", "image 4x3"}},
      {PictureTestServer::kJPEG, {"finish", "image 4x3"}},
      {PictureTestServer::kGIF, {"finish", "image 2x2"}},
      {PictureTestServer::kLarge, {"finish", "image 600x600"}},
      {PictureTestServer::kSlow, {"finish", "image 4x3"}},
      // Whatever body arrives is decoded: text, half a picture, nothing, an error page.
      {PictureTestServer::kBroken, {"finish", "no image"}},
      {PictureTestServer::kTruncated, {"finish", "no image"}},
      {PictureTestServer::kEmpty, {"finish", "no image"}},
      {PictureTestServer::kMissing, {"finish", "no image"}},
      {PictureTestServer::kCutShort, {"fail " + std::to_string(NSURLErrorNetworkConnectionLost)}},
  };
  for (const auto& outcome : outcomes) {
    // A fresh recorder and listener for each path let the logs be compared whole. Both are
    // declared before the downloader and so outlive it.
    RecordingDownloaderDelegate recorder;
    DownloadNotifications announced;
    auto downloader = PXWebImageDownloader::downloaderWithURL(url(outcome.path), &recorder);
    EXPECT_TRUE(downloader->connection()) << outcome.path << ": running when the factory returns";
    // The run loop has not turned since the factory was called, so the start must be announced
    // before the factory returns.
    EXPECT_EQ(announced.names, std::vector<std::string>{"start"}) << outcome.path;
    ASSERT_TRUE(runMainLoopUntil([&] { return recorder.ended(); }, 20)) << outcome.path;
    EXPECT_EQ(recorder.log, outcome.log) << outcome.path;
    EXPECT_EQ(announced.names, (std::vector<std::string>{"start", "stop"})) << outcome.path;
    EXPECT_FALSE(downloader->connection()) << outcome.path;
    // Derived from the expected log: a first line beginning with "fail" marks a failed transfer.
    // The broken picture's log begins with "finish", so its bytes must be kept although they give
    // no image.
    const bool failed = outcome.log.front().rfind("fail", 0) == 0;
    EXPECT_EQ(downloader->imageData() == nullptr, failed) << outcome.path << ": bytes are kept unless it failed";
  }
}

TEST_F(DownloaderTest, CompletedBytesStayForTheCache) {
  auto downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kJPEG), &delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.ended(); }));
  ASSERT_TRUE(downloader->imageData());
  // The bytes are those the server sent, not the picture encoded again.
  EXPECT_EQ(downloader->imageData()->toString(), PictureTestServer::jpegBytes());
}

TEST_F(DownloaderTest, KeepsWhatItIsGiven) {
  auto info = std::make_shared<NSObject>();
  // The held path gets no answer until it is released, so the downloader can be examined while it
  // is still running.
  auto downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kHeld), &delegate, info, true);
  EXPECT_EQ(downloader->url()->absoluteString(), server.url(PictureTestServer::kHeld));
  EXPECT_EQ(downloader->delegate(), &delegate);
  EXPECT_EQ(downloader->userInfo(), info);
  EXPECT_TRUE(downloader->lowPriority());
  // The buffer exists from the start and is merely empty; null is what a failed download leaves.
  EXPECT_TRUE(downloader->imageData());
  EXPECT_EQ(downloader->imageData()->length(), 0u);
  downloader->cancel();
}

TEST_F(DownloaderTest, CancelStopsSilentlyOnce) {
  auto downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kHeld), &delegate);
  // Waits for the request to reach the server, so that the cancel meets a transfer already under
  // way.
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  downloader->cancel();
  EXPECT_FALSE(downloader->connection());
  // The second call must change nothing: one "stop" is expected below, not two.
  downloader->cancel();
  EXPECT_EQ(notifications.names, (std::vector<std::string>{"start", "stop"}));
  // Released only after the cancel, and followed by a short run of the loop, so that a late reply
  // would have its chance to reach the delegate.
  server.releaseHeld();
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate.log.empty()) << "a cancelled download tells nobody";
}

TEST_F(DownloaderTest, NoDecodingForADelegateThatTakesNoImage) {
  delegate.implemented = {PXWebImageDownloaderDelegate::kDidFinish, PXWebImageDownloaderDelegate::kDidFailWithError};
  auto downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kPNG), &delegate);
  // ended() cannot be used here, because this log stops at "finish". The vanished connection marks
  // the end, and the short run after it leaves time for an unwanted image line to show up.
  ASSERT_TRUE(runMainLoopUntil([&] { return !downloader->connection(); }));
  runMainLoopFor(0.1);
  EXPECT_EQ(delegate.log, std::vector<std::string>{"finish"});
}

TEST_F(DownloaderTest, FactoryCalledOffTheMainThreadStartsOnIt) {
  std::shared_ptr<PXWebImageDownloader> downloader;
  bool startedOnMain = false;
  // Asks at the moment of the announcement whether the main run loop is the current one.
  auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
      PXWebImageDownloadStartNotification, nullptr,
      [&](const NSNotificationPtr&) { startedOnMain = NSRunLoop::mainRunLoop()->isCurrent(); });
  bool returned = false;
  std::thread caller([&] {
    downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kPNG), &delegate);
    returned = true;
  });
  // The loop has to turn before the join: if the factory waits for the main thread, joining first
  // would block both threads for good.
  EXPECT_TRUE(runMainLoopUntil([&] { return delegate.ended(); }));
  caller.join();
  NSNotificationCenter::defaultCenter()->removeObserver(token);
  // Plain variables written by the other thread may be read here, because join orders those writes
  // before this point.
  EXPECT_TRUE(returned);
  EXPECT_TRUE(startedOnMain);
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"finish", "image 4x3"}));
}

// A finger dragging a scroll view holds back the low-priority download and
// lets the normal one through; lifting it lets the first go on.
TEST_F(DownloaderTest, LowPriorityWaitsWhileTheUserDrags) {
  WindowDrag drag;
  drag.beginDrag();
  ASSERT_TRUE(drag.scrollView->isDragging());

  // Its own recorder keeps the two downloads apart. Both ask for the same slow path, so priority
  // is the only thing that can make the one started second finish first.
  RecordingDownloaderDelegate normal;
  auto lowDownload = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kSlow), &delegate, nullptr, true);
  auto normalDownload = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kSlow), &normal);
  EXPECT_TRUE(runMainLoopUntil([&] { return normal.ended(); }));
  EXPECT_EQ(normal.log, (std::vector<std::string>{"finish", "image 4x3"}));
  // The extra time shows that the low-priority download is held back and not just a little slower.
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate.log.empty()) << "held back during the drag";

  drag.endDrag();
  EXPECT_TRUE(runMainLoopUntil([&] { return delegate.ended(); }));
  EXPECT_EQ(delegate.log, (std::vector<std::string>{"finish", "image 4x3"}));
}

// The silent server never answers: the connection gives up after the
// downloader's fixed time-out and the download fails with that error.
TEST_F(DownloaderTest, ASilentServerTimesOut) {
  auto downloader = PXWebImageDownloader::downloaderWithURL(url(PictureTestServer::kSilent), &delegate);
  // The margin of 15 seconds lets the downloader's own time-out strike before the test gives up.
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.ended(); }, PXWebImageDownloader::kTimeoutInterval + 15));
  EXPECT_EQ(delegate.log, std::vector<std::string>{"fail " + std::to_string(NSURLErrorTimedOut)});
  EXPECT_EQ(notifications.names, (std::vector<std::string>{"start", "stop"}));
  EXPECT_FALSE(downloader->imageData());
}

}  // namespace
