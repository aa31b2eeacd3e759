// Gzip bodies that a server cut short, altered or sent in several members,
// read on every road a body takes: into memory or into a file, inflated on
// the fly or at the end, sent whole or chunked, with and without a download
// cache. A damaged body fails its request and is neither kept nor stored; a
// body of several members arrives whole.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "http/RQDownloadCache.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

constexpr std::size_t kChunkPiece = 4000;

struct Body {
  const char* path;
  bool damaged;
};

const Body kBodies[] = {
    {"/cut-20", true},
    {"/cut-300", true},
    {"/wrong-check", true},
    {"/two-members", false},
};

struct Road {
  const char* name;
  bool toFile;
  bool waitToInflate;
};

const Road kRoads[] = {
    {"memory, inflated at the end", false, true},
    {"memory, inflated on the fly", false, false},
    {"file, inflated at the end", true, true},
    {"file, inflated on the fly", true, false},
};

class DamagedCompressedBody : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string gz = gzipped(text);
    std::string altered = gz;
    altered[altered.size() - 8] ^= 0x55;  // the check value of the trailer
    std::size_t half = text.size() / 2;
    serveCompressed("/cut-20", gz.substr(0, gz.size() - 20));
    serveCompressed("/cut-300", gz.substr(0, gz.size() - 300));
    serveCompressed("/wrong-check", altered);
    serveCompressed("/two-members", gzipped(text.substr(0, half)) + gzipped(text.substr(half)));
    cache->setStoragePath(folder.path() + "/cache");
  }

  // The body goes as it is, whole with its length, or chunked when the
  // query asks for it.
  void serveCompressed(const std::string& path, std::string body) {
    server.route(path, [body](const Request& request) {
      auto response = Response::text("", "text/plain");
      response.headers.push_back({"Content-Encoding", "gzip"});
      response.headers.push_back({"Cache-Control", "max-age=600"});
      if (request.target.find("chunked") == std::string::npos) {
        response.pieces = {body};
        return response;
      }
      response.chunked = true;
      response.pieces.clear();
      for (std::size_t at = 0; at < body.size(); at += kChunkPiece) response.pieces.push_back(body.substr(at, kChunkPiece));
      return response;
    });
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& pathAndQuery, const Road& road, bool cached) {
    auto url = NSURL::URLWithString(server.url(pathAndQuery));
    auto made = cached ? RQHTTPRequest::requestWithURL(url, cache.get()) : RQHTTPRequest::requestWithURL(url);
    made->setShouldWaitToInflateCompressedResponses(road.waitToInflate);
    if (road.toFile) made->setDownloadDestinationPath(destination);
    return made;
  }

  // The names in the application's temporary folder, where a request
  // keeps the body while it arrives.
  static std::set<std::string> temporaryFiles() {
    std::set<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(NSTemporaryDirectory(), ignored)) {
      names.insert(entry.path().filename());
    }
    return names;
  }

  static std::string errorText(const RQHTTPRequest& ended) {
    return ended.error() ? ended.error()->localizedDescription() : "no error";
  }

  std::string text = sampleBody(90000);
  ScratchFolder folder;
  std::string destination = folder.path() + "/download.txt";
  std::shared_ptr<RQDownloadCache> cache = std::make_shared<RQDownloadCache>();
  HTTPTestServer server;
};

}  // namespace

TEST_F(DamagedCompressedBody, FailsOnEveryRoadAndLeavesTheDestinationAsItWas) {
  for (const auto& body : kBodies) {
    for (const auto& road : kRoads) {
      for (const char* transfer : {"", "?chunked"}) {
        SCOPED_TRACE(std::string(body.path) + transfer + ", " + road.name);
        writeFile(destination, "previous good content");
        auto before = temporaryFiles();
        auto fetched = request(std::string(body.path) + transfer, road, false);
        ASSERT_TRUE(runUntilReported(fetched));
        EXPECT_EQ(temporaryFiles(), before) << "no temporary file is left";
        if (body.damaged) {
          ASSERT_TRUE(fetched->error());
          EXPECT_EQ(fetched->error()->code(), RQCompressionError) << errorText(*fetched);
          EXPECT_EQ(fileContents(destination), "previous good content");
        } else {
          EXPECT_EQ(errorText(*fetched), "no error");
          auto received = road.toFile ? fileContents(destination) : fetched->responseData()->toString();
          EXPECT_EQ(received.size(), text.size());
          EXPECT_TRUE(received == text);
        }
      }
    }
  }
}

TEST_F(DamagedCompressedBody, IsNeverStoredInTheDownloadCache) {
  for (const auto& body : kBodies) {
    for (const auto& road : kRoads) {
      SCOPED_TRACE(std::string(body.path) + ", " + road.name);
      cache->clearCachedResponsesForStoragePolicy(RQCacheStorageSession);
      std::filesystem::remove(destination);
      auto url = NSURL::URLWithString(server.url(body.path));
      auto first = request(body.path, road, true);
      ASSERT_TRUE(runUntilReported(first));
      EXPECT_EQ(first->error() != nullptr, body.damaged) << errorText(*first);
      EXPECT_EQ(cache->cachedResponseHeadersForURL(url) != nullptr, !body.damaged);

      // The next request goes to the server again, or takes the whole body
      // from the cache.
      std::size_t served = server.requests().size();
      auto again = request(body.path, road, true);
      ASSERT_TRUE(runUntilReported(again));
      EXPECT_EQ(again->didUseCachedResponse(), !body.damaged);
      EXPECT_EQ(server.requests().size(), served + (body.damaged ? 1 : 0));
      if (!body.damaged) {
        auto stored = cache->cachedResponseDataForURL(url);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->toString() == text);
      }
    }
  }
}
