/*
 * Checks what a request prepares before it is sent: its body, method, length, headers and
 * credentials. The tests call the build steps directly and read the results back from the request,
 * without starting it, so no server is needed. buildPostBody settles the method, the
 * Content-Length and, for bodies on disk, the files; buildRequestHeaders adds the agent, encoding
 * and cookie headers; applyAuthorizationHeader adds the credentials. Where a test needs both body
 * and headers, the body is built first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "http/RQDataDecompressor.h"
#include "http/RQHTTPRequest.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/TestBodies.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Cookie persistence is off so that cookies stored elsewhere in the process cannot join the ones a
// test adds. The address is never contacted.
std::shared_ptr<RQHTTPRequest> requestFor(const std::string& url = "http://127.0.0.1:9/x") {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(url));
  request->setUseCookiePersistence(false);
  return request;
}

std::shared_ptr<NSHTTPCookie> cookie(const std::string& name, const std::string& value) {
  return NSHTTPCookie::cookieWithProperties({.name = name, .value = value, .domain = "127.0.0.1", .expiresDate = nullptr});
}

}  // namespace

TEST(RequestBuilding, BodyDecidesMethodAndContentLength) {
  struct Case {
    const char* method;
    const char* body;
    const char* sentMethod;
    const char* contentLength;
  } cases[] = {
      {"GET", "abc", "POST", "3"},     {"DELETE", "abcd", "POST", "4"}, {"HEAD", "a", "POST", "1"},
      {"PUT", "abc", "PUT", "3"},      {"GET", "", "GET", "<none>"},    {"PATCH", "ab", "PATCH", "2"},
  };
  for (const auto& c : cases) {
    auto request = requestFor();
    request->setRequestMethod(c.method);
    request->appendPostData(*NSData::dataWithString(c.body));
    request->buildPostBody();
    EXPECT_EQ(request->requestMethod(), c.sentMethod) << c.method << " " << c.body;
    EXPECT_EQ(header(*request, "Content-Length"), c.contentLength) << c.method << " " << c.body;
  }
}

TEST(RequestBuilding, BodyIsBuiltOnce) {
  auto request = requestFor();
  request->appendPostData(*NSData::dataWithString("abc"));
  request->buildPostBody();
  request->appendPostData(*NSData::dataWithString("def"));
  // The second build changes nothing: the length stays 3 and does not become 6, so data appended
  // after the first build is not counted.
  request->buildPostBody();
  EXPECT_EQ(request->postLength(), 3u);
}

TEST(RequestBuilding, CompressedMemoryBodyAnnouncesCompressedLength) {
  auto request = requestFor();
  request->setShouldCompressRequestBody(true);
  std::string body(5000, 'z');
  request->appendPostData(*NSData::dataWithString(body));
  request->buildPostBody();
  request->buildRequestHeaders();
  ASSERT_TRUE(request->compressedPostBody());
  // The length must be that of the compressed bytes, since those are what is sent; announcing 5000
  // would leave the server waiting for bytes that never come.
  EXPECT_EQ(request->postLength(), request->compressedPostBody()->length());
  EXPECT_LT(request->postLength(), body.size());
  EXPECT_EQ(header(*request, "Content-Length"), std::to_string(request->compressedPostBody()->length()));
  EXPECT_EQ(header(*request, "Content-Encoding"), "gzip");
  EXPECT_EQ(request->postBody()->toString(), body);  // the plain body stays
  // Unpacking gives back the original text, which shows that the compressed copy is complete and
  // not merely shorter.
  EXPECT_EQ(RQDataDecompressor::uncompressData(request->compressedPostBody().get(), nullptr)->toString(), body);
}

// Appended data and an appended file end up one after the other, in call order, in a temporary
// file the request makes itself because no path was given.
TEST(RequestBuilding, DiskBodyCollectsDataAndFilesInATemporaryFile) {
  std::string source = NSTemporaryDirectory() + "building-source.txt";
  std::string large(300000, 'q');  // more than one copy chunk
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the request reads it.
  std::ofstream(source, std::ios::binary) << large;

  auto request = requestFor();
  request->setShouldStreamPostDataFromDisk(true);
  request->appendPostData(*NSData::dataWithString("head:"));
  request->appendPostDataFromFile(source);
  request->buildPostBody();
  ASSERT_FALSE(request->postBodyFilePath().empty());
  EXPECT_TRUE(request->didCreateTemporaryPostDataFile());
  EXPECT_EQ(fileContents(request->postBodyFilePath()), "head:" + large);
  // The five bytes of "head:" plus 300000 from the file make 300005.
  EXPECT_EQ(request->postLength(), 5 + large.size());
  EXPECT_EQ(request->requestMethod(), "POST");
  // The request is never run, so the test removes both the source and the request's temporary file
  // itself.
  std::filesystem::remove(source);
  std::filesystem::remove(request->postBodyFilePath());
}

// Compression writes a second file and keeps the plain one, so there are two paths to remove. The
// announced length is the size of the compressed file.
TEST(RequestBuilding, CompressedDiskBodyIsSentFromASecondFile) {
  auto request = requestFor();
  request->setShouldStreamPostDataFromDisk(true);
  request->setShouldCompressRequestBody(true);
  request->appendPostData(*NSData::dataWithString(std::string(10000, 'k')));
  request->buildPostBody();
  ASSERT_FALSE(request->compressedPostBodyFilePath().empty());
  EXPECT_EQ(request->postLength(), std::filesystem::file_size(request->compressedPostBodyFilePath()));
  EXPECT_LT(request->postLength(), 10000u);
  std::filesystem::remove(request->postBodyFilePath());
  std::filesystem::remove(request->compressedPostBodyFilePath());
}

// buildPostBody reports failure through error(), so a caller has to look there after the call. The
// underlying error keeps the reason the attributes could not be read.
TEST(RequestBuilding, UnreadableBodyFileFailsWithFileError) {
  auto request = requestFor();
  request->setPostBodyFilePath(NSTemporaryDirectory() + "no-such-body");
  request->buildPostBody();
  ASSERT_TRUE(request->error());
  EXPECT_EQ(request->error()->code(), RQFileManagementError);
  EXPECT_EQ(request->error()->localizedDescription(),
            "Failed to get attributes for file at path '" + NSTemporaryDirectory() + "no-such-body'");
  EXPECT_TRUE(request->error()->underlyingError());
}

// Persistence is already settled by the setters, with no build step called. PUT and POST turn it
// off even without a body, and a GET with data ends with it off although GET is set last.
TEST(RequestBuilding, MethodChangesTurnPersistentConnectionsOff) {
  struct Case {
    const char* method;
    bool withBody;
    bool persistent;
  } cases[] = {{"PUT", false, false}, {"POST", false, false}, {"GET", false, true}, {"GET", true, false}};
  for (const auto& c : cases) {
    auto request = requestFor();
    if (c.withBody) request->appendPostData(*NSData::dataWithString("x"));
    request->setRequestMethod(c.method);
    EXPECT_EQ(request->shouldAttemptPersistentConnection(), c.persistent) << c.method << c.withBody;
  }
}

TEST(RequestBuilding, HeadersCarryAgentEncodingsAndCookies) {
  auto request = requestFor();
  request->setUserAgentString("Custom/1");
  request->setShouldCompressRequestBody(true);
  auto first = cookie("a", "1");
  auto second = cookie("b", "2");
  request->requestCookies()->addObject(first);
  request->requestCookies()->addObject(second);
  // Cookies are joined in the order they were added. Content-Encoding follows the compression
  // setting alone, as this request has no body.
  request->buildRequestHeaders();
  EXPECT_EQ(header(*request, "User-Agent"), "Custom/1");
  EXPECT_EQ(header(*request, "Accept-Encoding"), "gzip");
  EXPECT_EQ(header(*request, "Content-Encoding"), "gzip");
  EXPECT_EQ(header(*request, "Cookie"), "a=1; b=2");
  EXPECT_EQ(header(*request, "Range"), "<none>");
}

// A User-Agent header the caller added beats setUserAgentString, and the default is used only when
// neither is given. Refusing compressed responses leaves Accept-Encoding out altogether.
TEST(RequestBuilding, CallersUserAgentWinsAndDefaultFillsIn) {
  auto own = requestFor();
  own->addRequestHeader("User-Agent", "Mine");
  own->setUserAgentString("Other");
  own->setAllowCompressedResponse(false);
  own->buildRequestHeaders();
  EXPECT_EQ(header(*own, "User-Agent"), "Mine");
  EXPECT_EQ(header(*own, "Accept-Encoding"), "<none>");

  auto plain = requestFor();
  plain->buildRequestHeaders();
  EXPECT_EQ(header(*plain, "User-Agent"), RQHTTPRequest::defaultUserAgentString());
  EXPECT_FALSE(RQHTTPRequest::defaultUserAgentString().empty());
}

// Adding a header again replaces its value only when the spelling matches exactly, so three calls
// leave two entries. HTTP itself ignores case in header names, so callers must keep to one
// spelling to avoid sending both.
TEST(RequestBuilding, HeaderNamesAreMatchedLetterForLetter) {
  auto request = requestFor();
  request->addRequestHeader("X-Thing", "1");
  request->addRequestHeader("x-thing", "2");
  request->addRequestHeader("X-Thing", "3");
  EXPECT_EQ(request->requestHeaders()->count(), 2u);
  EXPECT_EQ(header(*request, "X-Thing"), "3");
}

TEST(RequestBuilding, HeadPreRequestCarriesExactlyTheMainRequestsHeaders) {
  auto main = requestFor();
  main->addRequestHeader("X-Custom", "yes");
  main->requestCookies()->addObject(cookie("s", "9"));
  main->buildRequestHeaders();
  auto head = requestFor();
  head->setRequestMethod("HEAD");
  // The HEAD request is given a plain pointer, so the main request must stay alive while the
  // headers are built; the local shared pointer sees to that. Its headers have been built by now,
  // ready to be taken over.
  head->setMainRequest(main.get());
  head->buildRequestHeaders();
  EXPECT_TRUE(head->requestHeaders()->isEqual(main->requestHeaders().get()));
  // The HEAD request was given no cookies of its own, so this value can only come from the main
  // request.
  EXPECT_EQ(header(*head, "Cookie"), "s=9");
}

// With the scheme set to Basic, the header is made from "user:password" in base64 without a server
// having asked for it. The non-ASCII letter checks that the password's bytes are encoded
// unchanged.
TEST(RequestBuilding, BasicCredentialsGoOutBeforeAnyChallenge) {
  auto request = requestFor();
  request->setUsername("user");
  request->setPassword("pässword");
  request->setAuthenticationScheme("Basic");
  request->applyAuthorizationHeader();
  EXPECT_EQ(header(*request, "Authorization"),
            "Basic " + NSData::dataWithString("user:pässword")->base64EncodedString());

  auto withheld = requestFor();
  withheld->setUsername("user");
  withheld->setPassword("secret");
  withheld->setAuthenticationScheme("Basic");
  // This setting alone holds the header back: name, password and scheme are all present, as in the
  // first request.
  withheld->setShouldPresentCredentialsBeforeChallenge(false);
  withheld->applyAuthorizationHeader();
  EXPECT_EQ(header(*withheld, "Authorization"), "<none>");
}
