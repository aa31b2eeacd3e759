// Attempts that do not run to their end — timed out and retried, timed out
// for good, cancelled, failed after the body — against loopback servers
// that stall in the middle of a body until the client hangs up.

#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

// Entries of a /proc folder of this process, less "." and "..".
int entriesIn(const char* folder) {
  // A folder that cannot be opened counts as empty, so the result is 0 and not an error.
  int count = 0;
  if (DIR* dir = ::opendir(folder)) {
    while (dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    ::closedir(dir);
  }
  return count;
}

// Linux lists one entry per live thread in this folder.
int threadCount() { return entriesIn("/proc/self/task"); }
// Less the descriptor of the folder being read.
int openDescriptorCount() { return entriesIn("/proc/self/fd") - 1; }

// Gives the first byte asked for: "bytes=30000-" leaves "30000-" after the six-character prefix,
// and stoul stops at the dash. Without a range, or with another unit, the answer starts at 0.
std::size_t rangeStart(const Request& request) {
  auto range = request.headers.find("range");
  if (range == request.headers.end() || range->second.rfind("bytes=", 0) != 0) return 0;
  return std::stoul(range->second.substr(6));
}

// Holds what the routes serve next to the server that serves it. A test sets body, served, stops
// and contentEncoding before it starts a request, since the handlers read them through the
// captured fixture when a request comes in.
class AbandonedAttempts : public ::testing::Test {
 protected:
  void SetUp() override { addRoutes(server); }

  // Takes the server as a parameter so that a test can put the same routes on a second server.
  // Both would then share this fixture's body and attempt counter.
  void addRoutes(HTTPTestServer& target) {
    target.route("/warm-up", [](const Request&) {
      auto response = Response::text("warm");
      response.closeAfter = true;
      return response;
    });
    target.route("/stalling", [this](const Request& request) { return stallingAnswer(request); });
    target.route("/stall-mid-body", [this](const Request&) {
      auto response = Response::text("");
      // The first 30000 bytes go out, then the stall begins, so the client has a started body that
      // does not finish.
      response.pieces = {body.substr(0, 30000), body.substr(30000)};
      response.stallAfterPieces = 1;
      return response;
    });
    target.route("/whole", [this](const Request&) { return Response::text(body); });
  }

  // The n-th request stalls once stops[n] bytes of what is served have gone
  // out (counted from the start), or sends the rest when there is no such
  // stop. A "Range" is honoured with a 206 answer.
  Response stallingAnswer(const Request& request) {
    std::size_t attempt;
    {
      // The lock covers just the numbering, so that two requests cannot take the same entry of
      // stops.
      std::lock_guard<std::mutex> lock(mutex);
      attempt = attempts++;
    }
    // A range that starts past the end is pulled back to the end, where substr gives an empty
    // string; beyond it, substr would throw.
    std::size_t from = std::min(rangeStart(request), served.size());
    Response response = Response::text("", "application/octet-stream");
    response.closeAfter = true;
    if (!contentEncoding.empty()) response.headers.push_back({"Content-Encoding", contentEncoding});
    // Stops are positions in the whole of served, not lengths. With stops {30000, 60000} and a
    // second request from 30000, the first piece is bytes 30000 to 59999. The test against from
    // also keeps the subtraction from wrapping around.
    if (attempt < stops.size() && stops[attempt] > from) {
      response.pieces = {served.substr(from, stops[attempt] - from), served.substr(stops[attempt])};
      response.stallAfterPieces = 1;
    } else {
      response.pieces = {served.substr(from)};
    }
    // The last position is inclusive: from 30000 of 103984 bytes gives "bytes
    // 30000-103983/103984".
    if (from > 0) {
      response.status = 206;
      response.reason = "Partial Content";
      response.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(served.size() - 1) + "/" +
                                                       std::to_string(served.size())});
    }
    return response;
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) { return requestTo(server, path); }

  static std::shared_ptr<RQHTTPRequest> requestTo(const HTTPTestServer& target, const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(target.url(path)));
  }

  // Allows one retry per stop, so three stops mean four attempts, and the last one finds no stop
  // and can finish. Set stops before calling this. The short timeout is what ends each stalled
  // attempt.
  std::shared_ptr<RQHTTPRequest> retriedDownload(const std::string& destination, bool allowResume) {
    auto download = request("/stalling");
    download->setDownloadDestinationPath(destination);
    download->setAllowResumeForFileDownloads(allowResume);
    download->setTimeOutSeconds(0.3);
    download->setNumberOfTimesToRetryOnTimeout(static_cast<int>(stops.size()));
    return download;
  }

  // Covers the server's whole history, with an empty string for a request that had no range.
  // Callers skip the entries from before their own download.
  std::vector<std::string> rangesAsked() const {
    std::vector<std::string> ranges;
    for (const auto& sent : server.requests()) {
      if (sent.path != "/stalling") continue;
      auto range = sent.headers.find("range");
      ranges.push_back(range == sent.headers.end() ? "" : range->second);
    }
    return ranges;
  }

  // Deletes a leftover of an earlier run, which a resumable download could otherwise build on.
  // Nothing is created at the path.
  std::string temporaryPath(const std::string& name) {
    std::string path = NSTemporaryDirectory() + "abandoned-" + name;
    std::filesystem::remove(path);
    return path;
  }

  std::mutex mutex;
  std::size_t attempts = 0;
  std::vector<std::size_t> stops;
  // A test that changes body must assign served again, because served is a separate copy made at
  // construction.
  std::string body = sampleBody(103984);
  // What "/stalling" sends: the body, or its encoding when contentEncoding
  // names one.
  std::string served = body;
  std::string contentEncoding;
  // Declared last and therefore destroyed first, while the strings and the mutex its handlers use
  // still exist.
  HTTPTestServer server;
};

}  // namespace

TEST_F(AbandonedAttempts, RetriedDownloadResumesWhereTheFileEndsOrStartsAgain) {
  // Each case lists the Range header expected from every attempt in turn. Resuming asks from the
  // last stop, as the file holds that many bytes; without resuming, each attempt asks for the
  // whole body.
  struct Case {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> stops;
    bool allowResume;
    std::vector<std::string> ranges;
  } cases[] = {
      {"resumed", 103984, {30000, 60000, 90000}, true, {"", "bytes=30000-", "bytes=60000-", "bytes=90000-"}},
      {"resumed, smaller than a write buffer", 3000, {1000}, true, {"", "bytes=1000-"}},
      {"started again", 103984, {30000, 60000}, false, {"", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    body = sampleBody(c.size);
    served = body;
    stops = c.stops;
    // Numbering starts again for each case, or the first request would skip the early stops.
    attempts = 0;
    // The server outlives the cases, so the count marks where this case begins. It can index
    // rangesAsked() only because this test sends nothing but "/stalling" requests; any other path
    // would shift the two apart.
    std::size_t asked = server.requests().size();
    std::string destination = temporaryPath("download");
    auto download = retriedDownload(destination, c.allowResume);
    ASSERT_TRUE(runUntilReported(download, 30));
    EXPECT_FALSE(download->error()) << download->error()->localizedDescription();
    auto ranges = rangesAsked();
    EXPECT_EQ(std::vector<std::string>(ranges.begin() + static_cast<long>(asked), ranges.end()), c.ranges);
    auto written = fileContents(destination);
    EXPECT_EQ(written.size(), body.size());
    EXPECT_TRUE(written == body);
    std::filesystem::remove(destination);
  }
}

// An attempt's inflater and inflated bytes go with it, so a body inflated as
// it arrives is fetched again from its start.
TEST_F(AbandonedAttempts, RetriedBodyInflatedOnTheFlyStartsAgain) {
  // Random bytes hardly compress, so the encoded body stays large and half of it is still a real
  // amount of data. The fixed seed gives the same bytes on each run.
  std::mt19937 noise(7);
  body.resize(200000);
  for (auto& c : body) c = static_cast<char>(noise());
  served = gzipped(body);
  contentEncoding = "gzip";
  stops = {served.size() / 2};
  for (bool toFile : {true, false}) {
    SCOPED_TRACE(toFile ? "into a resumable file" : "in memory");
    attempts = 0;
    std::size_t asked = server.requests().size();
    std::string destination = temporaryPath("inflated");
    auto download = retriedDownload(toFile ? destination : "", true);
    // Makes the request inflate while data arrives, which is the case under test.
    download->setShouldWaitToInflateCompressedResponses(false);
    ASSERT_TRUE(runUntilReported(download, 30));
    ASSERT_FALSE(download->error()) << download->error()->localizedDescription();
    auto ranges = rangesAsked();
    // Two attempts, neither with a range, although resuming is allowed in both rounds.
    EXPECT_EQ(std::vector<std::string>(ranges.begin() + static_cast<long>(asked), ranges.end()),
              std::vector<std::string>({"", ""}));
    std::string received = toFile ? fileContents(destination) : download->responseData()->toString();
    EXPECT_EQ(received.size(), body.size());
    EXPECT_TRUE(received == body);
    std::filesystem::remove(destination);
  }
}

TEST_F(AbandonedAttempts, TimedOutAttemptsLeaveNoConnectionRecordSocketOrThreadBehind) {
  // The first request may start threads or open descriptors that stay for later ones. Running it
  // before the baselines are taken keeps those out of the comparison, and waiting for its
  // connection to close keeps that socket out too.
  ASSERT_TRUE(runUntilReported(request("/warm-up")));
  ASSERT_TRUE(runMainLoopUntil([&] { return server.openConnections() == 0; }));
  const int threadsBefore = threadCount();
  const int descriptorsBefore = openDescriptorCount();

  stops = {30000, 60000, 90000};
  std::string destination = temporaryPath("leak-check");
  auto download = retriedDownload(destination, true);
  std::vector<std::shared_ptr<NSMutableDictionary>> records;
  // Captures by reference, so the block does not own the request it is set on and no ownership
  // cycle forms.
  download->setHeadersReceivedBlock([&](std::shared_ptr<NSDictionary>) {
    records.push_back(download->connectionInfo());
  });
  ASSERT_TRUE(runUntilReported(download, 30));
  ASSERT_FALSE(download->error());
  // Three stops and the final complete attempt give four header blocks, hence four records.
  ASSERT_EQ(records.size(), 4u);

  for (const auto& record : records) {
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->objectForKey("request")) << "a record is still held by an attempt that is over";
  }
  // The connections, threads and descriptors may go shortly after the request reports its end, so
  // each check polls instead of looking once. Counts below the baseline are fine.
  EXPECT_TRUE(runMainLoopUntil([&] { return server.openConnections() == 0; }))
      << server.openConnections() << " connections still open";
  EXPECT_TRUE(runMainLoopUntil([&] { return threadCount() <= threadsBefore; }))
      << threadCount() - threadsBefore << " threads more than before";
  EXPECT_TRUE(runMainLoopUntil([&] { return openDescriptorCount() <= descriptorsBefore; }))
      << openDescriptorCount() - descriptorsBefore << " descriptors more than before";
  std::filesystem::remove(destination);
}

// The request object stays alive throughout: what it no longer needs must
// go when its attempt ends, not when the object does.
TEST_F(AbandonedAttempts, EndedAttemptClosesItsConnectionWhileTheRequestLives) {
  // Three ways to fail, each with its expected error code. The last uses a destination inside a
  // folder that does not exist, so the body arrives whole but the file cannot be put in place.
  struct Case {
    const char* name;
    const char* path;
    std::function<void(RQHTTPRequest&)> prepare;
    bool cancelOnceTheBodyFlows;
    int errorCode;
  } cases[] = {
      {"cancelled mid-body", "/stall-mid-body", [](RQHTTPRequest&) {}, true, RQRequestCancelledErrorType},
      {"timed out mid-body", "/stall-mid-body", [](RQHTTPRequest& r) { r.setTimeOutSeconds(0.3); }, false,
       RQRequestTimedOutErrorType},
      {"failed after the body", "/whole",
       [this](RQHTTPRequest& r) { r.setDownloadDestinationPath(temporaryPath("missing-folder") + "/file"); }, false,
       RQFileManagementError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A server of its own, so connections of another case do not count.
    HTTPTestServer own;
    addRoutes(own);
    auto ended = requestTo(own, c.path);
    c.prepare(*ended);
    bool reported = false;
    ended->setHeadersReceivedBlock([&](std::shared_ptr<NSDictionary>) {
      // Cancels as soon as the headers are in, while the server is sending its first piece or
      // already stalling.
      if (c.cancelOnceTheBodyFlows) ended->cancel();
    });
    ended->setCompletionBlock([&] { reported = true; });
    ended->setFailedBlock([&] { reported = true; });
    ended->startAsynchronous();
    ASSERT_TRUE(runMainLoopUntil([&] { return reported; }, 10));
    ASSERT_TRUE(ended->error());
    EXPECT_EQ(ended->error()->code(), c.errorCode);
    // Here ended still holds the request, so a connection that closes was let go by the end of the
    // attempt and not by the destructor.
    EXPECT_TRUE(runMainLoopUntil([&] { return own.openConnections() == 0; }))
        << "the connection stays open as long as the request object";
  }
}
