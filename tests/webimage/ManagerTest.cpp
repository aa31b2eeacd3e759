/*
 * Drives the program-wide image manager and cache against a local picture server, and checks what
 * requesters hear, what lands in memory and on disk, and how often the server was asked. A test
 * makes a URL, hands it over with a recording requester and turns the main run loop until the log
 * holds the answer. Some answers come inside the call and others only from the loop, so many
 * checks stand directly after the request, before the loop runs. Server and notification recorder
 * are made anew for each test, so their counts start from nothing, while cache contents and
 * remembered failures carry over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/net/NSURLError.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/servers/PictureTestServer.h"
#include "tests/webimage/DownloadNotifications.h"
#include "tests/webimage/ManagerDelegates.h"
#include "webimage/PXImageCache.h"
#include "webimage/PXWebImageManager.h"

namespace {

using Log = std::vector<std::string>;

class ManagerTest : public testing::Test {
 protected:
  // The manager and the cache live as long as the program, and a port may
  // come back in a later test: every URL of a test is its own.
  NSURLPtr url(const char* path) {
    // The number goes into the query, so two calls with one path give two cache keys, such as
    // "?test=1" and "?test=2". A test that means the same picture twice must keep the returned
    // URL; the server still counts both under the plain path.
    static int serial = 0;
    return NSURL::URLWithString(server.url(path) + "?test=" + std::to_string(++serial));
  }
  // Without a log the requester makes one of its own; one log given to several puts their answers
  // into a single sequence.
  static std::shared_ptr<RecordingManagerDelegate> requester(const std::string& name = "",
                                                             std::shared_ptr<Log> log = nullptr) {
    return std::make_shared<RecordingManagerDelegate>(name, log);
  }
  static std::string fileOf(const NSURLPtr& url) { return cache->cachePathForKey(url->absoluteString()); }
  // The false keeps the lookup to the memory level, so null here does not mean that the file is
  // absent.
  static UIImagePtr inMemory(const NSURLPtr& url) { return cache->imageFromKey(url->absoluteString(), false); }
  // Downloads the URL through the manager and waits for its answer.
  std::shared_ptr<RecordingManagerDelegate> load(const NSURLPtr& url, int options = 0) {
    auto delegate = requester();
    manager->downloadWithURL(url, delegate, options);
    // An EXPECT, because an ASSERT can only return from a void function. After a timeout the
    // caller gets a requester with an empty log, and its own comparison fails too.
    EXPECT_TRUE(runMainLoopUntil([&] { return delegate->answers > 0; }, 20)) << url->absoluteString();
    return delegate;
  }

  // Static because fileOf and inMemory use it without a test object.
  static inline std::shared_ptr<PXImageCache> cache = PXImageCache::sharedImageCache();
  std::shared_ptr<PXWebImageManager> manager = PXWebImageManager::sharedManager();
  PictureTestServer server;
  DownloadNotifications notifications;
};

TEST_F(ManagerTest, AnImageInMemoryIsAnsweredInsideTheRequest) {
  auto address = url(PictureTestServer::kPNG);
  auto image = UIImage::imageWithData(NSData::dataWithString(PictureTestServer::pngBytes()));
  cache->storeImage(image, address->absoluteString(), false);
  auto delegate = requester();
  manager->downloadWithURL(address, delegate);
  EXPECT_EQ(*delegate->log, Log{"image 4x3"});
  // Answered inside the call, the requester is not on the waiting list afterwards.
  EXPECT_EQ(manager->indexOfDelegate(delegate.get(), address), PXWebImageManager::kNotFound);
  // Gives a needless download time to reach the server before the count of zero is read.
  runMainLoopFor(0.1);
  EXPECT_EQ(server.requestCount(PictureTestServer::kPNG), 0);
}

TEST_F(ManagerTest, ADownloadedPictureIsStoredWithItsOwnBytesAndComesBackFromDisk) {
  auto address = url(PictureTestServer::kGIF);
  EXPECT_EQ(*load(address)->log, Log{"image 2x2"});
  // The answer may come before the write, and a file may exist before all its bytes are in it, so
  // existence and contents are waited for separately.
  ASSERT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(fileOf(address)); }));
  EXPECT_TRUE(runMainLoopUntil([&] {
    auto bytes = NSData::dataWithContentsOfFile(fileOf(address));
    return bytes && bytes->toString() == PictureTestServer::gifBytes();
  }));

  // With the memory entry gone, only the file can answer without the network. The request count of
  // 1 below shows that it did.
  cache->clearMemory();
  auto delegate = requester();
  manager->downloadWithURL(address, delegate);
  EXPECT_TRUE(delegate->log->empty()) << "a disk read answers later";
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->answers > 0; }));
  EXPECT_EQ(*delegate->log, Log{"image 2x2"});
  EXPECT_EQ(server.requestCount(PictureTestServer::kGIF), 1);
  EXPECT_TRUE(manager->imageWithURL(address));
}

TEST_F(ManagerTest, MemoryOnlyWritesNoFile) {
  auto address = url(PictureTestServer::kJPEG);
  EXPECT_EQ(*load(address, WebImageOptionCacheMemoryOnly)->log, Log{"image 4x3"});
  EXPECT_TRUE(inMemory(address));
  // A write would happen after the answer, so it gets time to appear before the file is declared
  // absent.
  runMainLoopFor(0.3);
  EXPECT_FALSE(std::filesystem::exists(fileOf(address)));
}

TEST_F(ManagerTest, WaitersOfOneURLShareOneDownloadAndAreAnsweredLastFirst) {
  auto address = url(PictureTestServer::kHeld);
  auto log = std::make_shared<Log>();
  auto first = requester("first", log), second = requester("second", log), third = requester("third", log);
  for (const auto& delegate : {first, second, third}) manager->downloadWithURL(address, delegate);
  // The same requester twice is two waits and two answers.
  manager->downloadWithURL(address, third);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  // The first request is held open by the server. Waiting on before the release gives a second
  // download for the same URL the chance to show itself in the count.
  runMainLoopFor(0.2);
  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return log->size() == 4; }));
  // The waits were queued as first, second, third, third and are answered from the end, so both
  // answers of the third requester lead.
  EXPECT_EQ(*log, (Log{"third: image 4x3", "third: image 4x3", "second: image 4x3", "first: image 4x3"}));
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 1);
  EXPECT_EQ(notifications.names, (Log{"start", "stop"}));

  // The finished download is forgotten: without the memory entry the URL is fetched anew.
  cache->clearMemory();
  // The disk must be emptied as well, or the stored file would answer and the count would stay at
  // 1.
  cache->clearDisk();
  EXPECT_EQ(*load(address)->log, Log{"image 4x3"});
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 2);
}

TEST_F(ManagerTest, CancellingTheLastWaiterCancelsTheDownload) {
  auto address = url(PictureTestServer::kHeld);
  auto log = std::make_shared<Log>();
  auto stays = requester("stays", log), leaves = requester("leaves", log);
  manager->downloadWithURL(address, stays);
  manager->downloadWithURL(address, leaves);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  runMainLoopFor(0.2);

  // Cancelling goes by requester, and the download is kept as long as another one waits for it.
  manager->cancelForDelegate(leaves.get());
  EXPECT_EQ(notifications.names, Log{"start"}) << "one waiter left: the download goes on";
  manager->cancelForDelegate(stays.get());
  // The loop has not run since the cancel, so the stop notification is posted inside the call.
  EXPECT_EQ(notifications.names, (Log{"start", "stop"}));
  // Lets the server send its picture now, so that a wrongly kept waiter would be answered during
  // the pause.
  server.releaseHeld();
  runMainLoopFor(0.3);
  EXPECT_TRUE(log->empty()) << "cancelled requesters are never answered";

  auto again = load(address);
  EXPECT_EQ(*again->log, Log{"image 4x3"});
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 2) << "a fresh download";
}

TEST_F(ManagerTest, ARequesterCancelledDuringItsDiskLookupIsNeverAnswered) {
  auto address = url(PictureTestServer::kPNG);
  // Leaves the picture both in memory and on disk; clearing memory below forces the next request
  // into a disk lookup.
  load(address);
  ASSERT_TRUE(runMainLoopUntil([&] { return std::filesystem::exists(fileOf(address)); }));
  cache->clearMemory();

  auto delegate = requester();
  manager->downloadWithURL(address, delegate);
  // Cancelled before the loop has turned, while the lookup's answer is still to come.
  manager->cancelForDelegate(delegate.get());
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate->log->empty());
  EXPECT_EQ(server.requestCount(PictureTestServer::kPNG), 1) << "nothing started";
  EXPECT_TRUE(inMemory(address)) << "the lookup itself went on";
}

// A URL that never answers ends on the cancel road: the requester that
// gives up is not answered, and the connection goes.
TEST_F(ManagerTest, GivingUpOnASilentURLEndsItsConnection) {
  auto address = url(PictureTestServer::kSilent);
  auto delegate = requester();
  manager->downloadWithURL(address, delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kSilent) == 1; }));
  manager->cancelForDelegate(delegate.get());
  // The requester was the only waiter, so cancelling it ends the download within the call.
  EXPECT_EQ(notifications.names, (Log{"start", "stop"}));
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate->log->empty());
}

// One bad response and what a requester logs for it: "fail nil" for a failure without an error
// object, otherwise "fail" and the error's code.
struct BadAnswer {
  const char* path;
  std::string answer;
  bool remembered;  // the URL joins the failed ones
};

TEST_F(ManagerTest, BadAnswersFailAndOnlyNonImagesAreRemembered) {
  const std::vector<BadAnswer> answers = {
      {PictureTestServer::kBroken, "fail nil", true},
      {PictureTestServer::kTruncated, "fail nil", true},
      {PictureTestServer::kEmpty, "fail nil", true},
      {PictureTestServer::kMissing, "fail nil", true},
      {PictureTestServer::kCutShort, "fail " + std::to_string(NSURLErrorNetworkConnectionLost), false},
  };
  for (const auto& bad : answers) {
    auto address = url(bad.path);
    EXPECT_EQ(*load(address)->log, Log{bad.answer}) << bad.path;

    auto again = requester();
    // The loop does not run between this request and the check in the remembered case, so an
    // answer already logged must have come from inside the call.
    manager->downloadWithURL(address, again);
    if (bad.remembered) {
      EXPECT_EQ(*again->log, Log{"fail nil"}) << bad.path << ": a remembered URL fails at once, inside the request";
      runMainLoopFor(0.3);
      EXPECT_EQ(*again->log, Log{"fail nil"}) << bad.path << ": and only once";
      EXPECT_EQ(server.requestCount(bad.path), 1) << bad.path;
      // Retrying fetches it again, and a failure of a retry is not remembered anew.
      EXPECT_EQ(*load(address, WebImageOptionRetryFailed)->log, Log{bad.answer}) << bad.path;
    } else {
      ASSERT_TRUE(runMainLoopUntil([&] { return again->answers > 0; }, 20)) << bad.path;
      EXPECT_EQ(*again->log, Log{bad.answer}) << bad.path;
    }
    // Both branches end at two fetches: a remembered URL is fetched by the first load and by the
    // retry, the other by two plain requests.
    EXPECT_EQ(server.requestCount(bad.path), 2) << bad.path;
  }
}

TEST_F(ManagerTest, RequestsWithoutAURLOrARequesterAreIgnored) {
  auto delegate = requester();
  manager->downloadWithURL(NSURLPtr(), delegate);
  // The text overload must cope with a string that does not parse as a URL.
  manager->downloadWithURL(std::string("http://[not a url"), delegate);
  manager->downloadWithURL(url(PictureTestServer::kPNG), nullptr);
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate->log->empty());
  // Looks at the requests for every path, so the valid URL without a requester must not have been
  // fetched either.
  EXPECT_TRUE(server.http().requests().empty());
  EXPECT_FALSE(manager->imageWithURL(nullptr));
}

TEST_F(ManagerTest, TextURLsAndTheFlagOverloadsReachTheSameRoad) {
  auto delegate = requester();
  manager->downloadWithURL(url(PictureTestServer::kPNG)->absoluteString(), delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->answers > 0; }));
  EXPECT_EQ(*delegate->log, Log{"image 4x3"});

  auto broken = url(PictureTestServer::kBroken);
  // The first load puts the URL among the failed ones, so the flag overload meets a remembered
  // failure.
  load(broken);
  auto retry = requester();
  manager->downloadWithURL(broken, retry, true, true);
  ASSERT_TRUE(runMainLoopUntil([&] { return retry->answers > 0; }));
  EXPECT_EQ(*retry->log, Log{"fail nil"});
}

TEST_F(ManagerTest, ARequesterThatTakesNeitherAnswerIsStillWaitedForAndLetGo) {
  auto address = url(PictureTestServer::kPNG);
  auto silent = requester();
  // A set that is not empty limits the requester to the selectors in it, so neither answer is
  // accepted. An empty set would accept both.
  silent->implemented = {"nothing"};
  std::weak_ptr<RecordingManagerDelegate> gone = silent;
  manager->downloadWithURL(address, silent);
  // Gives up the test's own reference; from here the weak pointer shows how long the manager keeps
  // the requester.
  silent.reset();
  // The requester logs nothing, so the picture's arrival in memory serves as the sign that the
  // download ended.
  ASSERT_TRUE(runMainLoopUntil([&] { return inMemory(address) != nullptr; }));
  EXPECT_TRUE(runMainLoopUntil([&] { return gone.expired(); })) << "released once its download ended";
}

// An answer may request or cancel anything: the waiters are taken off the
// lists before each is answered.
TEST_F(ManagerTest, AnAnswerMayRequestTheSameURLOrCancelAnotherWaiter) {
  auto address = url(PictureTestServer::kHeld);
  auto log = std::make_shared<Log>();
  auto first = requester("first", log), second = requester("second", log), third = requester("third", log);
  auto inner = requester("again", log);
  // Runs inside the third requester's answer, after it is logged and while second and first still
  // wait. The inner request finds the picture in memory and logs "again" at once; then first is
  // cancelled, which leaves only second to be answered.
  third->onAnswer = [&] {
    manager->downloadWithURL(address, inner);
    manager->cancelForDelegate(first.get());
  };
  for (const auto& delegate : {first, second, third}) manager->downloadWithURL(address, delegate);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.requestCount(PictureTestServer::kHeld) == 1; }));
  runMainLoopFor(0.2);
  server.releaseHeld();
  ASSERT_TRUE(runMainLoopUntil([&] { return log->size() >= 3; }));
  // Three answers are expected; the extra time would let a fourth, from the cancelled waiter, show
  // up.
  runMainLoopFor(0.2);
  EXPECT_EQ(*log, (Log{"third: image 4x3", "again: image 4x3", "second: image 4x3"}))
      << "the image is in memory before the answers, and a cancelled waiter hears nothing";
  EXPECT_EQ(server.requestCount(PictureTestServer::kHeld), 1);
}

}  // namespace
