// What a request makes of the response body it holds in memory: empty
// bodies, the announced length and gzip bodies inflated on demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/AnsweringCacheBase.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// A cache holding one stored response for every URL.
class StoredResponseCache : public AnsweringCacheBase {
 public:
  StoredResponseCache(std::shared_ptr<NSDictionary> headers, std::string bodyPath)
      : headers_(std::move(headers)), bodyPath_(std::move(bodyPath)) {}
  int defaultCachePolicy() const override { return 0; }
  // Says yes to every request, so the stored headers and file answer it; the test using this cache
  // sets up no route on the server.
  bool canUseCachedDataForRequest(RQHTTPRequest*) override { return true; }
  std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr&) override { return headers_; }
  std::string pathToCachedResponseDataForURL(const NSURLPtr&) override { return bodyPath_; }
  void storeResponseForRequest(RQHTTPRequest*, double) override {}
  void updateExpiryForRequest(RQHTTPRequest*, double) override {}

 private:
  std::shared_ptr<NSDictionary> headers_;
  std::string bodyPath_;
};

class ResponseBody : public ::testing::Test {
 protected:
  std::shared_ptr<RQHTTPRequest> request(const std::string& path, const std::string& method = "GET") {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
    request->setRequestMethod(method);
    return request;
  }

  // The response is taken by value and the header is appended, so a header of the same name
  // already present would stay beside the new one.
  static Response withHeader(Response response, std::string name, std::string value) {
    response.headers.push_back({std::move(name), std::move(value)});
    return response;
  }

  // Googletest builds a new fixture for each test, so routes set in one test are gone in the next.
  HTTPTestServer server;
};

}  // namespace

TEST_F(ResponseBody, EmptyBodyIsTheEmptyStringInAnyEncoding) {
  server.route("/empty", [](const Request&) { return Response::text("", "text/plain"); });
  server.route("/empty-utf16", [](const Request&) { return Response::text("", "text/plain; charset=utf-16"); });
  server.route("/not-modified", [](const Request&) {
    auto response = Response::text("");
    response.status = 304;
    response.reason = "Not Modified";
    return response;
  });
  struct Case {
    const char* path;
    int status;
    NSStringEncoding encoding;
  } cases[] = {
      {"/empty", 200, NSISOLatin1StringEncoding},
      {"/empty-utf16", 200, NSUTF16StringEncoding},
      {"/not-modified", 304, NSISOLatin1StringEncoding},
  };
  for (const auto& c : cases) {
    auto empty = request(c.path);
    ASSERT_TRUE(runUntilReported(empty)) << c.path;
    EXPECT_FALSE(empty->error()) << c.path;
    EXPECT_EQ(empty->responseStatusCode(), c.status) << c.path;
    EXPECT_EQ(empty->responseEncoding(), c.encoding) << c.path;
    auto text = empty->responseString();
    // The string must exist and be empty: a null result would mean something other than a body of
    // no bytes.
    ASSERT_TRUE(text) << c.path;
    EXPECT_EQ(text->str(), "") << c.path;
  }
}

TEST_F(ResponseBody, LengthThatIsNoCountIsUnknown) {
  // The transport refuses a negative length outright, but lets a HEAD
  // answer's length pass unread, and reads the body up to the close when
  // the length is too large for any count.
  server.setFallback([](const Request& request) {
    // The path carries the length to announce: "/12abc" is answered with Content-Length "12abc".
    std::string announced = request.path.substr(1);
    auto response = withHeader(Response::text("hello"), "Content-Length", announced);
    response.closeAfter = true;
    return response;
  });
  struct Case {
    const char* method;
    const char* announced;
    std::uint64_t contentLength;
  } cases[] = {
      {"HEAD", "1234", 1234},
      {"HEAD", "12abc", 0},
      {"HEAD", "0x10", 0},
      {"GET", "99999999999999999999", 5},
  };
  // A number must fill the whole header to count: "12abc" gives 0 rather than 12, and "0x10" gives
  // 0 rather than 16. The twenty nines exceed the largest 64-bit value, 18446744073709551615, so
  // the GET case expects 5, the bytes of "hello" that really came.
  for (const auto& c : cases) {
    auto measured = request(std::string("/") + c.announced, c.method);
    ASSERT_TRUE(runUntilReported(measured)) << c.method << " " << c.announced;
    EXPECT_FALSE(measured->error()) << c.method << " " << c.announced << " "
                                    << (measured->error() ? measured->error()->description() : "");
    EXPECT_EQ(measured->contentLength(), c.contentLength) << c.method << " " << c.announced;
  }
}

TEST_F(ResponseBody, StoredLengthThatIsNoCountIsUnknown) {
  std::string bodyPath = NSTemporaryDirectory() + "response-body-stored";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any request reads it.
  std::ofstream(bodyPath, std::ios::binary) << "stored";
  struct Case {
    const char* stored;
    std::uint64_t contentLength;
  } cases[] = {{"6", 6}, {"-1", 0}, {"6 bytes", 0}};
  // "6" is the true size of "stored". "-1" must not wrap round to a huge unsigned count, and "6
  // bytes" must not pass for 6 because it starts with a digit.
  for (const auto& c : cases) {
    // The request is handed a plain pointer to this cache. Declared first, the cache is destroyed
    // after the request's handle at the end of each round.
    StoredResponseCache cache(NSDictionary::withStringKeys({{"Content-Length", NSStr(c.stored)},
                                                           {RQCachedResponseStatusCodeHeader, NSStr("200")}}),
                              bodyPath);
    auto cached = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/stored")), &cache);
    ASSERT_TRUE(runUntilReported(cached)) << c.stored;
    EXPECT_TRUE(cached->didUseCachedResponse()) << c.stored;
    EXPECT_EQ(cached->responseString()->str(), "stored") << c.stored;
    EXPECT_EQ(cached->contentLength(), c.contentLength) << c.stored;
    // The bytes read follow the stored length, not the file: with "-1" the total is 0 although all
    // six bytes of the body are delivered.
    EXPECT_EQ(cached->totalBytesRead(), c.contentLength) << c.stored;
  }
  std::filesystem::remove(bodyPath);
}

TEST_F(ResponseBody, GzipBodyIsInflatedOnceForEveryReader) {
  const std::string text = "the same words, again and again, the same words";
  server.route("/gzip", [&](const Request&) {
    return withHeader(Response::text(gzipped(text), "text/plain; charset=utf-8"), "Content-Encoding", "gzip");
  });
  auto compressed = request("/gzip");
  ASSERT_TRUE(runUntilReported(compressed));
  auto first = compressed->responseData();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->toString(), text);
  // This compares pointers, not contents: a second call must hand back the same object, so
  // inflating again into an equal copy would fail here.
  EXPECT_EQ(compressed->responseData(), first);
  EXPECT_EQ(compressed->responseString()->str(), text);
  // Reading the body as a string in between must not replace the inflated data either.
  EXPECT_EQ(compressed->responseData(), first);
  // The raw data stays compressed after inflation. The comparison compresses the text a second
  // time, so it relies on gzipped giving equal bytes for equal input.
  EXPECT_EQ(compressed->rawResponseData()->toString(), gzipped(text));
}
