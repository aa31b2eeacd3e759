/*
 * Runs requests against a local test server and checks which progress reports they make, with what
 * amounts and in what order. The fixture's routes answer slowly, without a length, with nothing or
 * with part of a body. The listenTo helper attaches a queue, a delegate for each direction and
 * four blocks before the request starts. The recorders and the blocks write into vectors owned by
 * the fixture, which the tests compare once the main loop has delivered the request's end. The
 * last test attaches just one block, to a request that is sized by another and never started
 * itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

// Everything a progress receiver hears, with the receivers' names in one
// log so the order of delivery shows.
class ProgressRecorder : public NSObject, public RQProgressDelegate {
 public:
  // The log is borrowed, not owned, so it has to outlive the recorder.
  ProgressRecorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  // Keeps every fraction rather than the latest, so a test can check where the bar began, where it
  // ended and whether it ever moved back.
  void setProgress(float fraction) override {
    note("bar");
    bars.push_back(fraction);
  }
  void requestDidReceiveBytes(RQHTTPRequest*, std::int64_t amount) override {
    note("received");
    received.push_back(amount);
  }
  void requestDidSendBytes(RQHTTPRequest*, std::int64_t amount) override {
    note("sent");
    sent.push_back(amount);
  }
  // Amounts are signed because a size can be corrected later: 301000 followed by -1000 stands for
  // a final size of 300000.
  void requestIncrementDownloadSizeBy(RQHTTPRequest*, std::int64_t amount) override {
    note("download size");
    downloadSizes.push_back(amount);
  }
  void requestIncrementUploadSizeBy(RQHTTPRequest*, std::int64_t amount) override {
    note("upload size");
    uploadSizes.push_back(amount);
  }

  std::vector<float> bars;
  std::vector<std::int64_t> received, sent, downloadSizes, uploadSizes;
  // Once set, this stays set, so one check at the end of a test covers every call made before it.
  bool calledOffTheMainThread = false;

 private:
  // Every callback goes through here first, which ties the thread check to the log entry. Entries
  // read like "download received", and the order check picks them out by their ending.
  void note(const std::string& what) {
    if (!NSThread::isMainThread()) calledOffTheMainThread = true;
    log_->push_back(name_ + " " + what);
  }
  std::string name_;
  std::vector<std::string>* log_;
};

// What the progress blocks of a request are given.
struct BlockRecord {
  // Each pair holds the amount of one report and the total passed with it.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> received, sent;
  std::vector<std::int64_t> downloadSizes, uploadSizes;
  bool calledOffTheMainThread = false;
};

// The 0LL start makes the addition run in 64 bits; a plain 0 would add up in int. No amounts give
// 0.
std::int64_t sum(const std::vector<std::int64_t>& amounts) { return std::accumulate(amounts.begin(), amounts.end(), 0LL); }

class RequestProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/slow", [this](const Request&) {
      auto response = Response::text(body, "application/octet-stream");
      response.pieces.clear();
      // Cuts the 300000 bytes into six pieces, at offsets 0 to 250000. With a pause between them
      // the body cannot arrive in one go, so there is something to report along the way.
      for (std::size_t at = 0; at < body.size(); at += 50000) response.pieces.push_back(body.substr(at, 50000));
      response.pauseBetweenPiecesMs = 80;
      return response;
    });
    server.route("/no-length", [](const Request&) {
      auto response = Response::text("a body of unknown length");
      response.omitContentLength = true;
      return response;
    });
    server.route("/empty", [](const Request&) { return Response::text(""); });
    // Answers with the number of body bytes that arrived, which lets an upload test confirm the
    // count from the server's side.
    server.route("/sink", [](const Request& request) { return Response::text(std::to_string(request.body.size())); });
    server.route("/ranged", [this](const Request& request) {
      auto range = request.headers.find("range");
      if (range == request.headers.end()) return Response::text(body);
      // Skips the six characters of "bytes=". For "bytes=1000-" the number parsing stops at the
      // dash and gives 1000.
      std::size_t from = std::stoul(range->second.substr(6));
      auto response = Response::text(body.substr(from));
      response.status = 206;
      response.reason = "Partial Content";
      // The last position is inclusive, hence the minus one: from 1000 this reads "bytes
      // 1000-299999/300000", and 299000 bytes follow.
      response.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(body.size() - 1) + "/" +
                                                       std::to_string(body.size())});
      return response;
    });
    // Ignores the range and sends the full body without a 206 status, as a server without support
    // for ranges would.
    server.route("/whole-despite-range", [this](const Request&) { return Response::text(body); });
  }
  // The limit belongs to the class and not to one request, so it would slow the tests that follow.
  // This also runs when a failed ASSERT has left the test early.
  void TearDown() override { RQHTTPRequest::setMaxBandwidthPerSecond(0); }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // The request reports to a queue, a delegate for each direction and its
  // blocks.
  void listenTo(RQHTTPRequest& request) {
    request.setQueue(queue);
    // The delegates go in as raw pointers, so the fixture's shared pointers must keep the
    // recorders alive while the request can still report.
    request.setDownloadProgressDelegate(downloadDelegate.get());
    request.setUploadProgressDelegate(uploadDelegate.get());
    auto onMain = [this] {
      if (!NSThread::isMainThread()) blocks.calledOffTheMainThread = true;
    };
    request.setBytesReceivedBlock([this, onMain](std::uint64_t amount, std::uint64_t total) {
      onMain();
      // Of the four blocks just this one writes to the shared log, since the order check looks at
      // received bytes alone.
      log.push_back("block received");
      blocks.received.emplace_back(amount, total);
    });
    request.setBytesSentBlock([this, onMain](std::uint64_t amount, std::uint64_t total) {
      onMain();
      blocks.sent.emplace_back(amount, total);
    });
    request.setDownloadSizeIncrementedBlock([this, onMain](std::int64_t amount) {
      onMain();
      blocks.downloadSizes.push_back(amount);
    });
    request.setUploadSizeIncrementedBlock([this, onMain](std::int64_t amount) {
      onMain();
      blocks.uploadSizes.push_back(amount);
    });
  }
  // Drops the totals and makes the amounts signed, so a block's reports compare directly with a
  // recorder's vector.
  std::vector<std::int64_t> blockAmounts(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& reports) {
    std::vector<std::int64_t> amounts;
    for (auto [amount, total] : reports) amounts.push_back(static_cast<std::int64_t>(amount));
    return amounts;
  }

  HTTPTestServer server;
  std::string body = sampleBody(300000);
  // Declared before the recorders that hold its address, so it is destroyed after them.
  std::vector<std::string> log;
  std::shared_ptr<ProgressRecorder> queue = std::make_shared<ProgressRecorder>("queue", &log);
  std::shared_ptr<ProgressRecorder> downloadDelegate = std::make_shared<ProgressRecorder>("download", &log);
  std::shared_ptr<ProgressRecorder> uploadDelegate = std::make_shared<ProgressRecorder>("upload", &log);
  BlockRecord blocks;
};

TEST_F(RequestProgress, DownloadReportsEveryByteToQueueDelegateAndBlockOnTheMainThread) {
  auto download = request("/slow");
  listenTo(*download);
  ASSERT_TRUE(runUntilReported(download));
  ASSERT_FALSE(download->error());

  const auto size = static_cast<std::int64_t>(body.size());
  // The size is told exactly once to each receiver, and as the whole length rather than piece by
  // piece.
  EXPECT_EQ(queue->downloadSizes, std::vector<std::int64_t>{size});
  EXPECT_EQ(downloadDelegate->downloadSizes, std::vector<std::int64_t>{size});
  EXPECT_EQ(blocks.downloadSizes, std::vector<std::int64_t>{size});
  EXPECT_GT(downloadDelegate->received.size(), 1u) << "reported as the body arrives, not once at the end";
  EXPECT_EQ(sum(queue->received), size);
  // Comparing whole vectors asks for the same split into reports everywhere, which equal sums
  // alone would not show.
  EXPECT_EQ(downloadDelegate->received, queue->received);
  EXPECT_EQ(blockAmounts(blocks.received), queue->received);
  // The total is the expected size of 300000 in every report, not a running count.
  for (auto [amount, total] : blocks.received) EXPECT_EQ(total, body.size());

  // Has to stop the test here, because front() and back() on an empty vector are undefined.
  ASSERT_FALSE(downloadDelegate->bars.empty());
  EXPECT_EQ(downloadDelegate->bars.front(), 0.0f);
  EXPECT_EQ(downloadDelegate->bars.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(downloadDelegate->bars.begin(), downloadDelegate->bars.end()));
  EXPECT_TRUE(queue->bars.empty());  // the queue sums bytes; it has no bar of the request's

  // Each report: the queue, then the delegate, then the block.
  std::vector<std::string> receivedOrder;
  for (const auto& entry : log) {
    // Leaves out the size and bar entries, which are logged in between and would break the groups
    // of three.
    if (entry.ends_with("received")) receivedOrder.push_back(entry);
  }
  for (std::size_t i = 0; i < receivedOrder.size(); i += 3) {
    // Keeps i + 2 within the vector. With seven entries the third round would need nine, so the
    // test stops instead of reading past the end.
    ASSERT_LE(i + 3, receivedOrder.size());
    EXPECT_EQ(receivedOrder[i], "queue received");
    EXPECT_EQ(receivedOrder[i + 1], "download received");
    EXPECT_EQ(receivedOrder[i + 2], "block received");
  }
  EXPECT_FALSE(queue->calledOffTheMainThread || downloadDelegate->calledOffTheMainThread ||
               blocks.calledOffTheMainThread);
}

// A request that cannot count bytes reports one unit when it completes.
TEST_F(RequestProgress, SimpleProgressReportsOneUnitAtTheEnd) {
  struct Case {
    const char* path;
    // What the request is told before it starts; accurateAfter is what it answers once it has
    // ended, which differs when the length turns out to be unknown.
    bool accurate;
    std::vector<std::int64_t> downloadSizes;
    bool accurateAfter;
  } cases[] = {
      {"/no-length", true, {1}, false},  // no "Content-Length": switches to one unit
      {"/slow", false, {}, false},       // asked for one unit
      {"/empty", true, {0}, true},       // an empty body is all of it done
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    log.clear();
    // Each case gets a new recorder, put in place before listenTo passes its address on. The queue
    // and the block records keep adding up across cases, so the checks below read just this
    // delegate.
    downloadDelegate = std::make_shared<ProgressRecorder>("download", &log);
    auto download = request(c.path);
    download->setShowAccurateProgress(c.accurate);
    listenTo(*download);
    ASSERT_TRUE(runUntilReported(download));
    // Lets the loop deliver anything still waiting behind the completion block, so that a late or
    // surplus report would be counted too.
    runMainLoopFor(0.05);
    EXPECT_EQ(download->showAccurateProgress(), c.accurateAfter);
    EXPECT_EQ(downloadDelegate->downloadSizes, c.downloadSizes);
    // Even the empty body reports one unit received although its size was given as 0; that unit
    // goes with the bar's step to 1.
    EXPECT_EQ(downloadDelegate->received, std::vector<std::int64_t>{1});
    ASSERT_FALSE(downloadDelegate->bars.empty());
    EXPECT_EQ(downloadDelegate->bars.back(), 1.0f);
  }
}

// With 1000 bytes kept, the ranged answer brings 299000 more and the size is told as 300000. When
// the server sends everything, 1000 + 300000 is told first and the kept 1000 is then taken back.
// Both ways the received amounts add up to 300000.
TEST_F(RequestProgress, ResumedDownloadCountsTheKeptPartOrTakesItBackWhenSentWhole) {
  struct Case {
    const char* path;
    std::vector<std::int64_t> downloadSizes;
  } cases[] = {
      {"/ranged", {300000}},
      {"/whole-despite-range", {301000, -1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    log.clear();
    downloadDelegate = std::make_shared<ProgressRecorder>("download", &log);
    std::string destination = NSTemporaryDirectory() + "progress-resumed";
    std::string kept = NSTemporaryDirectory() + "progress-resumed-part";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the request opens it. It also overwrites a part left by the previous case.
    std::ofstream(kept, std::ios::binary) << body.substr(0, 1000);
    auto resumed = request(c.path);
    resumed->setDownloadDestinationPath(destination);
    resumed->setTemporaryFileDownloadPath(kept);
    resumed->setAllowResumeForFileDownloads(true);
    listenTo(*resumed);
    ASSERT_TRUE(runUntilReported(resumed));
    runMainLoopFor(0.05);
    EXPECT_FALSE(resumed->error());
    EXPECT_EQ(downloadDelegate->downloadSizes, c.downloadSizes);
    EXPECT_EQ(sum(downloadDelegate->received), 300000);
    ASSERT_FALSE(downloadDelegate->bars.empty());
    EXPECT_EQ(downloadDelegate->bars.back(), 1.0f);
    // Both cases use the same names, so the second must not find the first one's result.
    std::filesystem::remove(destination);
  }
}

// An upload slowed by the bandwidth limit, so that the stream's first count
// is its send buffer filling and later counts are bytes leaving.
TEST_F(RequestProgress, UploadReportsBytesSentAfterTheFirstBuffer) {
  RQHTTPRequest::setMaxBandwidthPerSecond(400000);
  const std::string sent = sampleBody(600000);
  auto upload = request("/sink");
  upload->appendPostData(*NSData::dataWithString(sent));
  listenTo(*upload);
  ASSERT_TRUE(runUntilReported(upload, 20));
  ASSERT_FALSE(upload->error());
  EXPECT_EQ(upload->responseString()->str(), "600000");
  // Compared inside EXPECT_TRUE, since a failing EXPECT_EQ would print both bodies in full.
  EXPECT_TRUE(server.requests().back().body == sent);
  runMainLoopFor(0.05);

  const auto size = static_cast<std::int64_t>(sent.size());
  // The full size comes first, then a negative correction for the first buffer. Were that buffer
  // 131072 bytes, the sizes would be {600000, -131072} and the sent amounts would add up to
  // 468928.
  ASSERT_EQ(uploadDelegate->uploadSizes.size(), 2u);
  EXPECT_EQ(uploadDelegate->uploadSizes[0], size);
  const std::int64_t firstBuffer = -uploadDelegate->uploadSizes[1];
  EXPECT_GT(firstBuffer, 0);
  EXPECT_LT(firstBuffer, size);
  EXPECT_EQ(sum(uploadDelegate->sent), size - firstBuffer);
  EXPECT_EQ(queue->sent, uploadDelegate->sent);
  EXPECT_EQ(queue->uploadSizes, uploadDelegate->uploadSizes);
  EXPECT_EQ(blocks.uploadSizes, uploadDelegate->uploadSizes);
  EXPECT_EQ(blockAmounts(blocks.sent), uploadDelegate->sent);
  // The blocks' total stays at the full 600000 and is not lowered by the first buffer.
  for (auto [amount, total] : blocks.sent) EXPECT_EQ(total, sent.size());

  // The bar starts at 0 and counts only what left after the first buffer.
  ASSERT_GE(uploadDelegate->bars.size(), 2u);
  EXPECT_EQ(uploadDelegate->bars.front(), 0.0f);
  EXPECT_EQ(uploadDelegate->bars.back(), 1.0f);
  EXPECT_TRUE(std::is_sorted(uploadDelegate->bars.begin(), uploadDelegate->bars.end()));
  EXPECT_FALSE(queue->calledOffTheMainThread || uploadDelegate->calledOffTheMainThread ||
               blocks.calledOffTheMainThread);
}

// An attempt that timed out after sending its body: the retry takes back
// what was reported and sends the body again, and the size is told once.
TEST_F(RequestProgress, ARetryTakesBackTheUploadReportedSoFar) {
  // The retry comes on another connection, so another server thread.
  std::atomic<int> answered = 0;
  server.route("/answers-late-once", [&](const Request& request) {
    auto response = Response::text(std::to_string(request.body.size()));
    // The increment returns the old value, so just the first request sees 0 and is held for 2.5
    // seconds, well past the 0.5 second timeout set below. The retry is answered at once.
    if (answered++ == 0) response.delayMs = 2500;
    return response;
  });
  const std::string sent = sampleBody(1000);
  auto upload = request("/answers-late-once");
  upload->appendPostData(*NSData::dataWithString(sent));
  upload->setTimeOutSeconds(0.5);
  upload->setNumberOfTimesToRetryOnTimeout(1);
  listenTo(*upload);
  ASSERT_TRUE(runUntilReported(upload, 20));
  ASSERT_FALSE(upload->error());
  EXPECT_EQ(upload->retryCount(), 1);
  runMainLoopFor(0.05);

  EXPECT_EQ(uploadDelegate->uploadSizes, std::vector<std::int64_t>{1000});
  // The middle entry cancels the first attempt, so the sum is 1000 and not 2000, in line with the
  // size that was told once.
  EXPECT_EQ(uploadDelegate->sent, (std::vector<std::int64_t>{1000, -1000, 1000}));
  EXPECT_EQ(queue->sent, uploadDelegate->sent);
  EXPECT_EQ(queue->uploadSizes, uploadDelegate->uploadSizes);
  ASSERT_FALSE(uploadDelegate->bars.empty());
  EXPECT_EQ(uploadDelegate->bars.back(), 1.0f);
  // The bar has to show 0 at some point. Its values are not required to be sorted here, unlike in
  // the plain upload.
  EXPECT_NE(std::find(uploadDelegate->bars.begin(), uploadDelegate->bars.end(), 0.0f), uploadDelegate->bars.end());
}

// A HEAD request sizing a GET: the 20 bytes of an empty gzip body say
// nothing of the resource, so the GET falls back to one unit.
TEST_F(RequestProgress, SizingHeadRequestDisregardsTheEmptyGzipLength) {
  struct Case {
    std::size_t announced;
    bool allowCompressed;
    std::vector<std::int64_t> downloadSizes;
    std::uint64_t contentLength;
    bool accurateAfter;
  } cases[] = {
      {20, true, {1}, 0, false},
      {21, true, {21}, 21, true},
      {20, false, {20}, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.announced) + (c.allowCompressed ? " compressed" : " plain"));
    // Set again for every case, because the handler refers to the current one. The body's length
    // is what the HEAD answer announces.
    server.route("/sized", [&](const Request&) { return Response::text(std::string(c.announced, 'z')); });
    std::vector<std::int64_t> mainSizes;
    auto main = request("/sized");
    // The block sits on the main request, which is never started: what arrives here was passed on
    // by the HEAD request.
    main->setDownloadSizeIncrementedBlock([&](std::int64_t amount) { mainSizes.push_back(amount); });
    auto head = request("/sized");
    head->setRequestMethod("HEAD");
    head->setAllowCompressedResponse(c.allowCompressed);
    head->setMainRequest(main.get());
    head->startAsynchronous();
    ASSERT_TRUE(runMainLoopUntil([&] { return head->isFinished(); }));
    runMainLoopFor(0.05);
    EXPECT_EQ(server.requests().back().method, "HEAD");
    // The fallback needs both conditions, exactly 20 bytes and compression allowed. With 21 bytes,
    // or 20 without compression, the announced length is taken as it stands.
    EXPECT_EQ(mainSizes, c.downloadSizes);
    EXPECT_EQ(main->contentLength(), c.contentLength);
    EXPECT_EQ(main->showAccurateProgress(), c.accurateAfter);
  }
}

}  // namespace
