/*
 * These tests check a file cache that keeps the body of a URL on disk and refreshes it over HTTP.
 * A refresh sends the stored file's modification time as If-Modified-Since, so that time must
 * match the server's Last-Modified and must only move together with the body. The fixture joins a
 * temporary home, a local server and a recording delegate; refresh() starts a validation and runs
 * the main loop until the delegate hears of its end or failure. Tests shape the server's answers,
 * then compare the delegate's events, the requests sent and the bytes left on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVCachedFile.h"
#include "ads/foundation/ORVResponseLimits.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSURLError.h"
#include "tests/support/servers/HTTPTestServer.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/foundation/FileSizeLimit.h"

namespace {

using Response = HTTPTestServer::Response;

constexpr double kNovember6th1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

// Writes the callbacks down in order. Both outcomes set "ended", so a waiting test wakes on
// failure as well as on success.
struct RecordingFileDelegate : ORVCachedFileDelegate {
  std::vector<std::string> events;
  NSErrorPtr failure;
  NSErrorPtr veto;
  bool ended = false;

  // Returning null lets the redirect go on; returning an error stops it, and that same error is
  // then reported as the failure.
  NSErrorPtr cachedFileShouldRedirectToURL(ORVCachedFile&, const NSURLPtr& url) override {
    events.push_back("redirect " + url->path());
    return veto;
  }
  void cachedFileDownloadDidEnd(ORVCachedFile&) override {
    events.push_back("end");
    ended = true;
  }
  void cachedFileDownloadDidFail(ORVCachedFile&, const NSErrorPtr& error) override {
    events.push_back("fail");
    // Overwritten even by null, so a failure without an error object clears what an earlier one
    // left.
    failure = error;
    ended = true;
  }
};

class CachedFileTest : public ::testing::Test {
 protected:
  std::shared_ptr<ORVCachedFile> fileFor(const std::string& path) {
    return std::make_shared<ORVCachedFile>(delegate, NSURL::URLWithString(server.url(path)));
  }
  bool refresh(const std::shared_ptr<ORVCachedFile>& file) {
    // Must be reset before validate(): a flag left from an earlier refresh would end the wait at
    // once and the test would look at old results.
    delegate->ended = false;
    file->validate();
    return runMainLoopUntil([&] { return delegate->ended; });
  }
  double modificationTime(const std::string& path) {
    auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(path);
    return as<NSDate>(attributes->objectForKey(NSFileModificationDate))->timeIntervalSince1970();
  }

  void storesThenRevalidatesWithA304() {
    server.route("/script.js", [](const HTTPTestServer::Request& request) {
      // A 304 is given only when the validator was sent, so the second refresh proves that the
      // header went out.
      if (request.headers.contains("if-modified-since")) {
        Response response;
        response.status = 304;
        response.reason = "Not Modified";
        return response;
      }
      auto response = Response::text("var x = 1;", "application/javascript");
      response.headers.emplace_back("Last-Modified", "Sun, 06 Nov 1994 08:49:37 GMT");
      return response;
    });
    auto file = fileFor("/script.js");
    ASSERT_TRUE(refresh(file));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"end"}));
    EXPECT_FALSE(server.requests().at(0).headers.contains("if-modified-since"));
    EXPECT_EQ(file->contentAsString(), "var x = 1;");
    // The file carries the server's date rather than the time of the download; this stamp is what
    // the next request sends as its validator.
    EXPECT_EQ(modificationTime(file->filePath()), kNovember6th1994);
    // The date text comes without the zone, and the request header seen below has " GMT" at its
    // end.
    EXPECT_EQ(file->fileModificationDate(), "Sun, 06 Nov 1994 08:49:37");
    EXPECT_EQ(file->HTTPStatusCode(), 200);
    EXPECT_FALSE(file->connection());

    ASSERT_TRUE(refresh(file));
    EXPECT_EQ(server.requests().at(1).headers.at("if-modified-since"), "Sun, 06 Nov 1994 08:49:37 GMT");
    // A 304 counts as success: the delegate hears a second "end", although the body and its time
    // stay as they were.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"end", "end"}));
    EXPECT_EQ(file->HTTPStatusCode(), 304);
    EXPECT_EQ(file->contentAsString(), "var x = 1;");
    EXPECT_EQ(modificationTime(file->filePath()), kNovember6th1994);
  }

  // Members are destroyed in reverse order, so the temporary home is declared first to outlast the
  // server and the delegate that are used with it.
  TemporaryHome home;
  HTTPTestServer server;
  std::shared_ptr<RecordingFileDelegate> delegate = std::make_shared<RecordingFileDelegate>();
};

TEST_F(CachedFileTest, StoresTheBodyStampedWithLastModifiedThenRevalidatesWithA304) {
  storesThenRevalidatesWithA304();
}

// Header names are compared in ASCII: a Turkish desktop does not lower-case
// "If-Modified-Since" or "Last-Modified" to a dotless 'ı'.
TEST_F(CachedFileTest, RevalidatesWithA304UnderATurkishDesktop) {
  // Stays in force for both refreshes, so the header names are written and looked up under this
  // locale throughout.
  ScopedLocale turkish(kTurkishLocale);
  storesThenRevalidatesWithA304();
}

// Each failure leaves an earlier body as it was.
TEST_F(CachedFileTest, FailuresLeaveTheStoredFileUntouched) {
  struct Case {
    const char* name;
    Response response;
    long expectedCode;  // 0: no error object
  };
  auto notFound = Response::text("gone");
  notFound.status = 404;
  notFound.reason = "Not Found";
  auto cutShort = Response::text("a body that never arrives whole");
  cutShort.cutShortBy = 10;
  // One byte over the limit, the smallest body that must be refused.
  auto huge = Response::text(std::string(kORVMaximumResponseBodyLength + 1, 'x'));
  std::vector<Case> cases = {
      {"status 404", notFound, 0},
      {"broken connection", cutShort, NSURLErrorNetworkConnectionLost},
      {"body beyond the maximum", huge, NSURLErrorDataLengthExceedsMaximum},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The route reads this flag on each request, so one URL can first store a good body and then
    // answer with the failure.
    bool servingOld = true;
    server.route("/pixel", [&](const auto&) { return servingOld ? Response::text("old body") : each.response; });
    auto file = fileFor("/pixel");
    // The cases share one URL and so one file on disk; this drops what the previous case stored.
    file->invalidate();
    ASSERT_TRUE(refresh(file));
    servingOld = false;
    delegate->events.clear();
    ASSERT_TRUE(refresh(file));
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail"}));
    if (each.expectedCode) {
      ASSERT_TRUE(delegate->failure);
      EXPECT_EQ(delegate->failure->code(), each.expectedCode);
    } else {
      // A bad status is a failure without an error object, unlike a broken connection or a body
      // that is too long.
      EXPECT_FALSE(delegate->failure);
    }
    EXPECT_EQ(file->contentAsString(), "old body");
    EXPECT_FALSE(file->connection());
  }
}

// A full disk, stood in for by a limit on the size of files, whether it
// takes all of the new body or lets its first bytes through: the refresh
// fails with the write error, the file keeps its old bytes and time (so the
// next refresh asks for the body again) and no temporary file stays.
TEST_F(CachedFileTest, AFailedWriteLeavesTheOldFileByteForByte) {
  // With 0 not one byte can be written; with 4 the write gets as far as "NEWE" before it stops,
  // which would show up if the old file were written in place.
  for (rlim_t allowed : {rlim_t(0), rlim_t(4)}) {
    SCOPED_TRACE(allowed);
    std::string body = "GOOD-CONTENT";
    std::string lastModified = "Sun, 06 Nov 1994 08:49:37 GMT";
    // The body and the date are captured by reference, so assigning to the variables below changes
    // the next answer.
    server.route("/script.js", [&](const auto&) {
      auto response = Response::text(body, "application/javascript");
      response.headers.emplace_back("Last-Modified", lastModified);
      return response;
    });
    auto file = fileFor("/script.js");
    // The second round would otherwise start from the newer body and date that the first round
    // stored.
    file->invalidate();
    ASSERT_TRUE(refresh(file));
    ASSERT_EQ(file->contentAsString(), "GOOD-CONTENT");

    body = "NEWER-AND-LONGER-CONTENT";
    lastModified = "Mon, 07 Nov 1994 08:49:37 GMT";
    delegate->events.clear();
    {
      // The limit ends with this block, so the later refresh can write again.
      ScopedFileSizeLimit fullDisk(allowed);
      ASSERT_TRUE(refresh(file));
    }
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail"}));
    ASSERT_TRUE(delegate->failure);
    EXPECT_EQ(delegate->failure->domain(), NSCocoaErrorDomain);
    EXPECT_EQ(delegate->failure->code(), NSFileWriteOutOfSpaceError);
    EXPECT_EQ(file->contentAsString(), "GOOD-CONTENT");
    // If the time moved on without the body, the next request would claim to hold the newer
    // content and a server could answer 304 for bytes that were never stored.
    EXPECT_EQ(modificationTime(file->filePath()), kNovember6th1994);
    auto names = NSFileManager::defaultManager()->contentsOfDirectoryAtPath(
        stringByDeletingLastPathComponent(file->filePath()));
    ASSERT_TRUE(names);
    // The cached file must be alone in its folder; a second name would be a leftover temporary
    // file.
    EXPECT_EQ(names->count(), 1u) << names->description();

    delegate->events.clear();
    ASSERT_TRUE(refresh(file));
    // The old date goes out again, so the server still sees an outdated copy and sends the full
    // body.
    EXPECT_EQ(server.requests().back().headers.at("if-modified-since"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"end"}));
    EXPECT_EQ(file->contentAsString(), "NEWER-AND-LONGER-CONTENT");
  }
}

// A folder where the file should stand holds no body to confirm: no
// validator is sent, the body is fetched, and its write fails with the reason.
TEST_F(CachedFileTest, AFolderAtTheFilesPathIsNoValidator) {
  // A validator sent by mistake would get a 304 here, and the status check below would show it.
  server.route("/script.js", [](const HTTPTestServer::Request& request) {
    if (request.headers.contains("if-modified-since")) {
      Response response;
      response.status = 304;
      response.reason = "Not Modified";
      return response;
    }
    return Response::text("var x = 1;", "application/javascript");
  });
  auto file = fileFor("/script.js");
  auto files = NSFileManager::defaultManager();
  // Puts a folder, with a file in it, at the exact path where the body is to be stored.
  ASSERT_TRUE(files->createDirectoryAtPath(file->filePath(), true));
  ASSERT_TRUE(files->createFileAtPath(file->filePath() + "/inside", NSData::dataWithString("x").get()));

  EXPECT_FALSE(file->fileModificationDate());
  ASSERT_TRUE(refresh(file));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(server.requests().at(0).headers.contains("if-modified-since"));
  // The status tells of the fetch, which worked; the "fail" event comes from storing the body.
  EXPECT_EQ(file->HTTPStatusCode(), 200);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"fail"}));
  EXPECT_TRUE(delegate->failure);
  EXPECT_FALSE(file->contentAsData());

  // Once the folder is gone, the body is stored.
  ASSERT_TRUE(files->removeItemAtPath(file->filePath()));
  delegate->events.clear();
  ASSERT_TRUE(refresh(file));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"end"}));
  EXPECT_EQ(file->contentAsString(), "var x = 1;");
}

TEST_F(CachedFileTest, RedirectsAreFollowedUnlessTheDelegateVetoesThem) {
  server.route("/hop", [&](const auto&) {
    Response response;
    response.status = 302;
    response.reason = "Found";
    response.headers.emplace_back("Location", server.url("/landing"));
    return response;
  });
  server.route("/landing", [](const auto&) { return Response::text("landed"); });
  auto file = fileFor("/hop");
  ASSERT_TRUE(refresh(file));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect /landing", "end"}));
  // The destination is the URL that finally answered, while the file object was made for "/hop".
  EXPECT_EQ(file->HTTPDestinationURL()->absoluteString(), server.url("/landing"));
  EXPECT_EQ(file->contentAsString(), "landed");

  // Removes the body stored by the first round, so the missing file below shows that the vetoed
  // refresh stored nothing.
  file->invalidate();
  delegate->events.clear();
  delegate->veto = NSError::errorWithDomain("test", 7);
  ASSERT_TRUE(refresh(file));
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"redirect /landing", "fail"}));
  EXPECT_EQ(delegate->failure, delegate->veto);
  EXPECT_FALSE(file->fileExists());
  // Two requests for the followed redirect and one for "/hop" alone: the vetoed landing page is
  // never asked for.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(CachedFileTest, ValidateWhileRefreshingDoesNothing) {
  server.route("/slow", [](const auto&) {
    auto response = Response::text("slow body");
    // Sending the body in two pieces 100 ms apart keeps the refresh running while the second
    // validate() comes in.
    response.pieces = {"slow ", "body"};
    response.pauseBetweenPiecesMs = 100;
    return response;
  });
  auto file = fileFor("/slow");
  file->validate();
  file->validate();
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->ended; }));
  // Leaves time for a second request or callback to show itself before the counts are checked.
  runMainLoopFor(0.1);
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"end"}));
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CachedFileTest, CancelEndsTheRefreshWithoutACallback) {
  server.route("/slow", [](const auto&) {
    auto response = Response::text("slow body");
    response.pieces = {"slow ", "body"};
    response.pauseBetweenPiecesMs = 100;
    return response;
  });
  auto file = fileFor("/slow");
  file->validate();
  // Waits until the request has reached the server, so that cancel() hits a refresh in progress
  // and not one still to start.
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  file->cancel();
  // Longer than the 100 ms pause between the pieces, so the rest of the body would have arrived by
  // now had the refresh gone on.
  runMainLoopFor(0.3);
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_FALSE(file->fileExists());
}

TEST_F(CachedFileTest, CacheBusterAddsTheTimeAsUniqueBeforeAnAdURLTail) {
  server.route("/click", [](const auto&) { return Response::text("ok"); });
  struct Case {
    std::string query;
    std::string expectedPrefix;
    std::string expectedSuffix;
  };
  // "unique" follows '?' when there is no query and '&' otherwise. It goes before "&adurl=", so
  // the ad URL stays the tail of the query.
  for (const Case& each : std::vector<Case>{{"", "/click?unique=", ""},
                                            {"?a=1", "/click?a=1&unique=", ""},
                                            {"?a=1&adurl=x", "/click?a=1&unique=", "&adurl=x"}}) {
    // This test does not go through refresh(), so it has to reset the flag itself.
    delegate->ended = false;
    auto file = fileFor("/click" + each.query);
    file->validateWithCacheBuster();
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate->ended; }));
    std::string target = server.requests().back().target;
    EXPECT_TRUE(target.starts_with(each.expectedPrefix)) << target;
    EXPECT_TRUE(target.ends_with(each.expectedSuffix)) << target;
    // Cuts out what lies between the known ends: "/click?a=1&unique=123&adurl=x" loses 18
    // characters in front and 8 behind, which leaves "123".
    std::string seconds = target.substr(each.expectedPrefix.size(),
                                        target.size() - each.expectedPrefix.size() - each.expectedSuffix.size());
    // The value is in seconds since the reference date, not since 1970; the 60 seconds allow for a
    // slow run.
    EXPECT_NEAR(std::stod(seconds), NSDate::timeIntervalSinceReferenceDateNow(), 60) << target;
  }
}

// The host names the folder; whatever a URL holds, the file stays one
// folder below the caches directory.
TEST_F(CachedFileTest, FilesStayInsideTheCachesDirectory) {
  struct Case {
    const char* url;
    const char* folder;
  };
  // The host is percent-decoded before it becomes a folder name. A '/' or a zero byte turns into
  // '_', and so does each dot of a name made only of dots: "%2e%2e" is "..", which becomes "__".
  // Dots beside other characters stay, as in ".._.._.._etc". A URL without a host goes to
  // "@local".
  const std::vector<Case> cases = {
      {"http://ads.example.com/a.js", "ads.example.com"},
      {"file:///tmp/script.js", "@local"},
      {"http://%2e%2e/x", "__"},
      {"http://..%2f..%2f..%2fetc/x", ".._.._.._etc"},
      {"http://%2e/x", "_"},
      {"http://a%2fb%00c/x", "a_b_c"},
  };
  const std::string caches = userDirectoryPath(NSCachesDirectory);
  for (const auto& each : cases) {
    SCOPED_TRACE(each.url);
    auto url = NSURL::URLWithString(each.url);
    ASSERT_TRUE(url);
    auto file = std::make_shared<ORVCachedFile>(delegate, url);
    const std::string path = file->filePath();
    // Standardizing would resolve a ".." step, so an unchanged path shows that it has none.
    EXPECT_EQ(stringByStandardizingPath(path), path);
    EXPECT_EQ(stringByDeletingLastPathComponent(path), stringByAppendingPathComponent(caches, each.folder));
    // The file name is the hash of the whole URL in hex, so no text of the URL itself gets into
    // it.
    EXPECT_EQ(lastPathComponent(path),
              stringWithFormat("%lx", static_cast<unsigned long>(ORVCachedFile::stableHash(url->absoluteString()))));
  }
}

TEST_F(CachedFileTest, HostlessURLsAreSavedUnderTheLocalFolder) {
  // A body that arrives for a URL without host is written under "@local".
  auto file = std::make_shared<ORVCachedFile>(delegate, NSURL::URLWithString("file:///tmp/nowhere.js"));
  EXPECT_EQ(lastPathComponent(stringByDeletingLastPathComponent(file->filePath())), "@local");
  // Making the object fetches and stores nothing, so the existence, date and content queries must
  // all cope with a file that isn't there.
  EXPECT_FALSE(file->fileExists());
  EXPECT_EQ(file->fileModificationDate(), std::nullopt);
  EXPECT_EQ(file->contentAsData(), nullptr);
}

TEST_F(CachedFileTest, ContentAsImageDoublesTheScaleOfRetinaNames) {
  // A 1 x 1 PNG.
  auto png = NSData::dataWithBase64EncodedString(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==");
  ASSERT_TRUE(png);
  // Both routes serve the same bytes, so only the "@2x" in the name can account for the different
  // scale.
  server.route("/icon@2x.png", [&](const auto&) { return Response::text(png->toString(), "image/png"); });
  server.route("/icon.png", [&](const auto&) { return Response::text(png->toString(), "image/png"); });
  for (auto [path, scale] : std::vector<std::pair<std::string, double>>{{"/icon@2x.png", 2.0}, {"/icon.png", 1.0}}) {
    auto file = fileFor(path);
    ASSERT_TRUE(refresh(file));
    auto image = file->contentAsImage();
    ASSERT_TRUE(image) << path;
    EXPECT_EQ(image->scale(), scale) << path;
  }
}

}  // namespace
