// A request whose body cannot be made whole fails with the reason and sends
// nothing: no part of a body, and no request without its body.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/UniqueNames.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// The fallback answers whatever path is asked for, so a request that wrongly goes out succeeds and
// shows up in the server's list instead of failing for some other reason.
class RequestBodyFailure : public ::testing::Test {
 protected:
  void SetUp() override { server.setFallback([](const Request& request) { return Response::text(request.body); }); }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // The paths the server was asked for, in order.
  std::vector<std::string> pathsRequested() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  HTTPTestServer server;
};

}  // namespace

// Each row breaks the body at a different step: writing the appended data, reading the attributes
// of a given file, or compressing that file. Every row must end with its own code and text, with
// the started block not run and "/body" not asked for.
TEST_F(RequestBodyFailure, FailsWithTheReasonAndSendsNothing) {
  // The folder does not exist, so a file at this path can be neither created nor read. One path
  // thus serves the write rows and the read rows.
  const std::string missingFolder = NSTemporaryDirectory() + "no-such-folder/body";
  struct Case {
    const char* name;
    std::string bodyPath;
    bool streamFromDisk;
    bool compress;
    int code;
    std::string description;
  } cases[] = {
      // A full disk: the written bytes never reach the file.
      {"full disk", "/dev/full", true, false, RQFileManagementError,
       "Failed to write to file at path '/dev/full'"},
      {"uncreatable file", missingFolder, true, false, RQFileManagementError,
       "Failed to write to file at path '" + missingFolder + "'"},
      {"missing file", missingFolder, false, false, RQFileManagementError,
       "Failed to get attributes for file at path '" + missingFolder + "'"},
      {"missing file to compress", missingFolder, false, true, RQCompressionError,
       "Compression of " + missingFolder + " failed the file does not exist"},
  };
  for (const auto& c : cases) {
    auto failing = request("/body");
    int started = 0;
    failing->setStartedBlock([&] { ++started; });
    failing->setPostBodyFilePath(c.bodyPath);
    failing->setShouldStreamPostDataFromDisk(c.streamFromDisk);
    failing->setShouldCompressRequestBody(c.compress);
    // Only streaming rows append data, which is what makes the request write to bodyPath. The
    // other rows leave the path as a finished body file to be read, and fail because it is
    // missing.
    if (c.streamFromDisk) failing->appendPostData(*NSData::dataWithString("a=1&b=2"));
    ASSERT_TRUE(runUntilReported(failing)) << c.name;
    ASSERT_TRUE(failing->error()) << c.name;
    EXPECT_EQ(failing->error()->code(), c.code) << c.name;
    EXPECT_EQ(failing->error()->localizedDescription(), c.description) << c.name;

    // A request that would have gone out did so on the same network thread
    // before this one, and told its start before this one finished.
    auto later = request("/later");
    ASSERT_TRUE(runUntilReported(later)) << c.name;
    EXPECT_EQ(started, 0) << c.name;
    // The server lives through all rows and keeps the "/later" requests of earlier ones, so the
    // check counts "/body" instead of expecting an empty list.
    auto paths = pathsRequested();
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "/body"), 0) << c.name;
    EXPECT_TRUE(failing->isFinished()) << c.name;
  }
}

// The file error must keep the system's own reason beneath it: /dev/full can be opened, but writes
// to it fail with ENOSPC.
TEST_F(RequestBodyFailure, WriteErrorCarriesTheFileSystemReason) {
  auto failing = request("/body");
  failing->setPostBodyFilePath("/dev/full");
  failing->setShouldStreamPostDataFromDisk(true);
  failing->appendPostData(*NSData::dataWithString(std::string(100000, 'x')));
  ASSERT_TRUE(runUntilReported(failing));
  ASSERT_TRUE(failing->error());
  auto underlying = failing->error()->underlyingError();
  ASSERT_TRUE(underlying);
  EXPECT_EQ(underlying->domain(), NSPOSIXErrorDomain);
  EXPECT_EQ(underlying->code(), ENOSPC);
}

// Setting a body path without asking for streaming is refused even though the file exists. The
// file has to be real: a missing one fails earlier with RQFileManagementError, as the "missing
// file" row above shows.
TEST_F(RequestBodyFailure, BodyFileThatIsNotStreamedFailsWithThatReason) {
  const std::string bodyPath = uniqueTemporaryFilePath();
  ASSERT_TRUE(NSData::dataWithString("a=1&b=2")->writeToFile(bodyPath, false));
  auto failing = request("/body");
  failing->setPostBodyFilePath(bodyPath);
  ASSERT_TRUE(runUntilReported(failing));
  // Removed before the checks below, so that one of them stopping the test does not leave the file
  // behind.
  std::remove(bodyPath.c_str());

  ASSERT_TRUE(failing->error());
  EXPECT_EQ(failing->error()->code(), RQInternalErrorWhileBuildingRequestType);
  EXPECT_EQ(failing->error()->localizedDescription(),
            "The body file at " + bodyPath + " is only sent when the request streams its post data from disk");
  // No second request is sent in this test, so the whole list can be expected to be empty.
  EXPECT_TRUE(server.requests().empty());
}
