// Downloads dropped part way and resumed later from the part kept on disk,
// against a loopback server that answers ranges as the standard says: the
// resume names the part's validator, a file that changed on the server
// meanwhile comes whole, and an answer that does not fit the part fails and
// leaves the part as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "http/PartialDownloadValidator.h"
#include "http/RQHTTPRequest.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

constexpr std::size_t kResourceSize = 300000;
constexpr std::size_t kDroppedAt = 100000;

// What the server serves at the moment, with its validators.
struct Version {
  std::string body;
  std::string etag;  // empty: none sent
  std::string lastModified;
};

// How the server answers a request for a range.
enum class RangeAnswer {
  AsTheStandardSays,  // If-Range decides between 206 and 200
  FromTheStart,       // 206 from byte 0, whatever was asked
  IgnoringIfRange,    // 206 for the range asked, whatever the file now is
  NotSatisfiable,     // 416 with the file's length and ETag, whatever was asked
};

class ResumedDownload : public ::testing::Test {
 protected:
  // Also at the start of each case: the first version, nothing kept.
  void SetUp() override {
    std::filesystem::remove(part);
    std::filesystem::remove(destination);
    {
      std::lock_guard<std::mutex> lock(mutex);
      rangeAnswer = RangeAnswer::AsTheStandardSays;
      current = {sampleBody(kResourceSize), "\"v1\"", "Mon, 06 Jan 2025 10:00:00 GMT"};
    }
    server.route("/resource", [this](const Request& request) { return answer(request); });
  }

  Response answer(const Request& request) {
    std::lock_guard<std::mutex> lock(mutex);
    auto range = request.headers.find("range");
    auto ifRange = request.headers.find("if-range");
    if (changeOnNextRange && range != request.headers.end()) {
      changeOnNextRange = false;
      std::reverse(current.body.begin(), current.body.end());
      current.etag = "\"v2\"";
    }
    bool validatorHolds = rangeAnswer == RangeAnswer::IgnoringIfRange || rangeAnswer == RangeAnswer::NotSatisfiable ||
                          ifRange == request.headers.end() ||
                          (!current.etag.empty() && ifRange->second == current.etag) ||
                          (current.etag.empty() && ifRange->second == current.lastModified);
    Response response = Response::text(current.body, "application/octet-stream");
    if (range != request.headers.end() && validatorHolds) {
      std::size_t from = rangeAnswer == RangeAnswer::FromTheStart ? 0 : std::stoul(range->second.substr(6));
      if (rangeAnswer == RangeAnswer::NotSatisfiable) {
        response = Response::text("<html>Range Not Satisfiable</html>", "text/html");
        response.status = 416;
        response.reason = "Range Not Satisfiable";
        response.headers.push_back({"Content-Range", "bytes */" + std::to_string(current.body.size())});
        if (!current.etag.empty()) response.headers.push_back({"ETag", current.etag});
        return response;
      }
      response = Response::text(current.body.substr(from), "application/octet-stream");
      response.status = 206;
      response.reason = "Partial Content";
      response.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                       std::to_string(current.body.size() - 1) + "/" +
                                                       std::to_string(current.body.size())});
    }
    if (!current.etag.empty()) response.headers.push_back({"ETag", current.etag});
    response.headers.push_back({"Last-Modified", current.lastModified});
    // The connection goes down part way through the body.
    if (dropping) response.cutShortBy = response.body().size() - kDroppedAt;
    if (stallingOnce) {
      // The first part comes, then nothing.
      std::string whole = response.body();
      response.pieces = {whole.substr(0, kDroppedAt), whole.substr(kDroppedAt)};
      response.stallAfterPieces = 1;
      stallingOnce = false;
      changeOnNextRange = true;
    }
    return response;
  }

  std::shared_ptr<RQHTTPRequest> download() {
    auto made = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/resource")));
    made->setDownloadDestinationPath(destination);
    made->setTemporaryFileDownloadPath(part);
    made->setAllowResumeForFileDownloads(true);
    return made;
  }

  // The first download, dropped after kDroppedAt bytes of the version
  // served now (its retry on a new connection too): it fails and keeps what
  // it received.
  void dropFirstDownload() {
    setDropping(true);
    auto dropped = download();
    ASSERT_TRUE(runUntilReported(dropped));
    setDropping(false);
    ASSERT_TRUE(dropped->error());
    ASSERT_EQ(std::filesystem::file_size(part), kDroppedAt);
  }

  void setDropping(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    dropping = on;
  }

  void answerRangesSo(RangeAnswer answer) {
    std::lock_guard<std::mutex> lock(mutex);
    rangeAnswer = answer;
  }

  void sendNoETag() {
    std::lock_guard<std::mutex> lock(mutex);
    current.etag.clear();
  }

  void changeTheFile(bool withETag, bool toEmpty = false) {
    std::lock_guard<std::mutex> lock(mutex);
    std::string changed = toEmpty ? "" : current.body;
    std::reverse(changed.begin(), changed.end());
    current = {changed, withETag ? "\"v2\"" : "", "Tue, 07 Jan 2025 10:00:00 GMT"};
  }

  std::string served() {
    std::lock_guard<std::mutex> lock(mutex);
    return current.body;
  }

  std::string lastHeader(const std::string& name) const {
    auto seen = server.requests();
    auto value = seen.back().headers.find(name);
    return value == seen.back().headers.end() ? "<none>" : value->second;
  }

  std::mutex mutex;
  Version current;
  bool dropping = false;
  // The first answer stalls part way; the file changes before the retry.
  bool stallingOnce = false;
  bool changeOnNextRange = false;
  RangeAnswer rangeAnswer = RangeAnswer::AsTheStandardSays;
  ScratchFolder folder;
  std::string destination = folder.path() + "/resource.bin";
  std::string part = folder.path() + "/resource.part";
  HTTPTestServer server;
};

}  // namespace

TEST_F(ResumedDownload, ResumeNamesThePartsValidatorAndAChangedFileComesWhole) {
  struct Case {
    const char* name;
    bool etag;       // the server sends an ETag (else only Last-Modified)
    bool changes;    // the file changes between the drop and the resume
    const char* ifRange;
    bool toEmpty = false;
  } cases[] = {
      {"unchanged, ETag", true, false, "\"v1\""},
      {"changed, ETag", true, true, "\"v1\""},
      {"changed, Last-Modified only", false, true, "Mon, 06 Jan 2025 10:00:00 GMT"},
      {"changed to an empty file", true, true, "\"v1\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (!c.etag) sendNoETag();
    dropFirstDownload();
    if (c.changes) changeTheFile(c.etag, c.toEmpty);

    auto resumed = download();
    ASSERT_TRUE(runUntilReported(resumed));
    EXPECT_FALSE(resumed->error()) << resumed->error()->localizedDescription();
    EXPECT_EQ(lastHeader("range"), "bytes=100000-");
    EXPECT_EQ(lastHeader("if-range"), c.ifRange);
    EXPECT_EQ(resumed->responseStatusCode(), c.changes ? 200 : 206);
    std::string received = fileContents(destination);
    EXPECT_EQ(received.size(), c.toEmpty ? 0 : kResourceSize);
    EXPECT_TRUE(received == served()) << "the file on disk is the file on the server";
    EXPECT_FALSE(std::filesystem::exists(part));
  }
}

TEST_F(ResumedDownload, TheRetryAfterATimeOutNamesThePartsValidatorToo) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stallingOnce = true;
  }
  auto retried = download();
  retried->setTimeOutSeconds(2);
  retried->setNumberOfTimesToRetryOnTimeout(1);
  ASSERT_TRUE(runUntilReported(retried, 30));
  EXPECT_FALSE(retried->error()) << retried->error()->localizedDescription();
  EXPECT_EQ(lastHeader("range"), "bytes=100000-");
  EXPECT_EQ(lastHeader("if-range"), "\"v1\"");
  EXPECT_EQ(retried->responseStatusCode(), 200);
  EXPECT_TRUE(fileContents(destination) == served()) << "the file on disk is the file on the server";
}

TEST_F(ResumedDownload, AnAnswerThatDoesNotFitThePartFailsAndKeepsIt) {
  struct Case {
    const char* name;
    RangeAnswer answer;
    bool changes;
  } cases[] = {
      {"206 from byte 0", RangeAnswer::FromTheStart, false},
      {"206 of a changed file", RangeAnswer::IgnoringIfRange, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    writeFile(destination, "previous good content");
    dropFirstDownload();
    std::string kept = fileContents(part);
    answerRangesSo(c.answer);
    if (c.changes) changeTheFile(true);

    auto resumed = download();
    ASSERT_TRUE(runUntilReported(resumed));
    ASSERT_TRUE(resumed->error()) << "status " << resumed->responseStatusCode();
    EXPECT_EQ(resumed->error()->code(), RQFileManagementError);
    EXPECT_TRUE(fileContents(part) == kept) << "the part is as it was";
    EXPECT_EQ(fileContents(destination), "previous good content");
  }
}

// "Range not satisfiable": the server holds no byte past the part. A part
// as long as the resource, of the version asked for, is the whole download;
// any other part can never be resumed, so it goes and the request fails.
TEST_F(ResumedDownload, ARangeNotSatisfiableCompletesAWholePartAndDiscardsAnyOther) {
  struct Case {
    const char* name;
    std::size_t kept;      // bytes of the current version on disk
    bool changes;          // the file changes (and its ETag) after the part was kept
    bool completes;
  } cases[] = {
      {"the part is the whole file", kResourceSize, false, true},
      {"the part is the first third", kDroppedAt, false, false},
      {"the part is as long as the file, of another version", kResourceSize, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    writeFile(destination, "previous good content");
    const std::string whole = served();
    writeFile(part, whole.substr(0, c.kept));
    recordPartValidator(part, "\"v1\"");
    if (c.changes) changeTheFile(true);
    answerRangesSo(RangeAnswer::NotSatisfiable);

    auto resumed = download();
    ASSERT_TRUE(runUntilReported(resumed));
    EXPECT_EQ(lastHeader("range"), "bytes=" + std::to_string(c.kept) + "-");
    EXPECT_EQ(resumed->responseStatusCode(), 416);
    EXPECT_FALSE(std::filesystem::exists(part));
    if (c.completes) {
      EXPECT_FALSE(resumed->error()) << resumed->error()->localizedDescription();
      EXPECT_TRUE(fileContents(destination) == whole) << "the part became the download";
    } else {
      ASSERT_TRUE(resumed->error());
      EXPECT_EQ(resumed->error()->code(), RQFileManagementError);
      EXPECT_EQ(fileContents(destination), "previous good content");
    }
  }
}
