// Content codings as servers send them: lists of several codings, names in
// any letter case, deflate with and without its zlib wrapping, and codings
// the client cannot undo. Read on every road a body takes: into memory or
// into a file, decoded on the fly or at the end.

#include <gtest/gtest.h>


#include "http/RQHTTPRequest.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

struct CodedBody {
  const char* contentEncoding;
  std::string body;
  const char* undecodable = nullptr;  // the coding named in the failure
};

struct DecodingRoad {
  const char* name;
  bool toFile;
  bool waitToDecode;
};

const DecodingRoad kDecodingRoads[] = {
    {"memory, decoded at the end", false, true},
    {"memory, decoded on the fly", false, false},
    {"file, decoded at the end", true, true},
    {"file, decoded on the fly", true, false},
};

class ContentCoding : public ::testing::Test {
 protected:
  void serve(const std::string& path, const CodedBody& coded) {
    server.route(path, [coded](const Request&) {
      auto response = Response::text("", "text/plain");
      response.headers.push_back({"Content-Encoding", coded.contentEncoding});
      response.pieces = {coded.body};
      return response;
    });
  }

  std::string text = sampleBody(70000);
  ScratchFolder folder;
  std::string destination = folder.path() + "/download.txt";
  HTTPTestServer server;
};

}  // namespace

TEST_F(ContentCoding, EveryCodingIsUndoneInOrderAndOneThatCannotBeFailsTheRequest) {
  const CodedBody cases[] = {
      {"gzip, gzip", gzipped(gzipped(text))},
      {"GZIP", gzipped(text)},
      {"x-gzip", gzipped(text)},
      {"deflate", deflatedWithWindow(text, 15)},
      {"deflate", deflatedWithWindow(text, -15)},
      {"Identity, deflate,gzip", gzipped(deflatedWithWindow(text, -15))},
      {"br", text, "br"},
      {"gzip, br", text, "br"},
      {"compress", text, "compress"},
  };
  int n = 0;
  for (const auto& coded : cases) {
    std::string path = "/coded-" + std::to_string(n++);
    serve(path, coded);
    for (const auto& road : kDecodingRoads) {
      SCOPED_TRACE(std::string(coded.contentEncoding) + " (" + path + "), " + road.name);
      writeFile(destination, "previous good content");
      auto get = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
      get->setShouldWaitToInflateCompressedResponses(road.waitToDecode);
      if (road.toFile) get->setDownloadDestinationPath(destination);
      ASSERT_TRUE(runUntilReported(get));
      if (!coded.undecodable) {
        ASSERT_FALSE(get->error()) << get->error()->localizedDescription();
        auto received = road.toFile ? fileContents(destination) : get->responseData()->toString();
        EXPECT_EQ(received.size(), text.size());
        EXPECT_TRUE(received == text);
      } else {
        ASSERT_TRUE(get->error());
        EXPECT_EQ(get->error()->code(), RQCompressionError);
        EXPECT_NE(get->error()->localizedDescription().find(std::string("'") + coded.undecodable + "'"),
                  std::string::npos)
            << get->error()->localizedDescription();
        EXPECT_EQ(fileContents(destination), "previous good content");
      }
    }
  }

  // A caller that takes the bytes as received, to decode them itself, gets
  // a coding the client cannot undo as it was sent, and the header saying
  // so.
  serve("/brotli", {"br", "bytes the client cannot decode"});
  auto taker = std::make_shared<DataTakingDelegate>();
  auto raw = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/brotli")));
  raw->setDelegate(taker.get());
  raw->setShouldWaitToInflateCompressedResponses(true);
  ASSERT_TRUE(runUntilReported(raw));
  EXPECT_FALSE(raw->error());
  EXPECT_TRUE(taker->finished);
  EXPECT_EQ(taker->received, "bytes the client cannot decode");
  EXPECT_EQ(raw->responseHeaders()->objectForKey("Content-Encoding")->description(), "br");
}
