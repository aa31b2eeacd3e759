/*
 * Sends requests to a local test server and checks what comes back, where it is stored and what
 * the server saw. The fixture's routes cover plain, chunked, compressed, partial, failing and
 * stalled answers, and the tests read the server's record of the last request to check what went
 * out. Most tests run a request to its reported end on the main loop and then look at its state,
 * since the results are complete only then. A further test uses its own TLS server, and the last
 * three put a fake cache between the request and the network.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "http/RQDataDecompressor.h"
#include "http/RQHTTPRequest.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/foundation/NSPathUtilities.h"
#include "tests/http/AnsweringCacheBase.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"

namespace {

// Bodies are members, so the handlers can serve them and the tests can compare against the same
// bytes.
class RequestTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Six bytes but five characters, so a length counted in characters would show.
    server.route("/text", [](const Request&) { return Response::text("h\xC3\xA9llo", "text/plain; charset=utf-8"); });
    // The single byte E9 is an accented letter in ISO Latin-1 but not valid UTF-8 on its own,
    // which makes the chosen encoding visible.
    server.route("/latin", [](const Request&) { return Response::text("caf\xE9", "text/plain"); });
    server.route("/chunked", [](const Request&) {
      auto response = Response::text("");
      response.pieces = {"hello", " world"};
      response.chunked = true;
      return response;
    });
    server.route("/octal-length", [](const Request&) {
      auto response = Response::text("0123456789");
      // Read as octal, "010" would be 8 and the last two of the ten bytes would be lost.
      response.headers.push_back({"Content-Length", "010"});
      return response;
    });
    server.route("/gzip", [this](const Request&) { return withHeader(Response::text(gzipped(large)), "Content-Encoding", "gzip"); });
    // The header promises gzip but the bytes are plain text, so inflating them has to fail.
    server.route("/not-really-gzip", [](const Request&) {
      return withHeader(Response::text("plain text, not compressed"), "Content-Encoding", "gzip");
    });
    server.route("/echo", [](const Request& request) { return Response::text(request.body); });
    server.route("/large", [this](const Request&) { return Response::text(large, "application/octet-stream"); });
    server.route("/ranged", [this](const Request& request) {
      auto range = request.headers.find("range");
      // The rfind with position 0 is a test for the prefix. Without a range in bytes the whole
      // body is sent.
      if (range == request.headers.end() || range->second.rfind("bytes=", 0) != 0) return Response::text(large);
      // Six is the length of "bytes=", and the parsing stops at the dash. From 1000 the answer
      // holds 699000 bytes, marked "bytes 1000-699999/700000".
      std::size_t from = std::stoul(range->second.substr(6));
      auto response = Response::text(large.substr(from));
      response.status = 206;
      response.reason = "Partial Content";
      return withHeader(std::move(response), "Content-Range",
                        "bytes " + std::to_string(from) + "-" + std::to_string(large.size() - 1) + "/" +
                            std::to_string(large.size()));
    });
    server.route("/megabytes", [this](const Request&) { return Response::text(megabytes, "application/octet-stream"); });
    server.route("/whole-despite-range", [this](const Request&) { return Response::text(large); });
    server.route("/cookie", [](const Request&) {
      return withHeader(Response::text("cookie set"), "Set-Cookie", "flavour=oat; Path=/");
    });
    server.route("/needs-auth", [](const Request&) {
      auto response = withHeader(Response::text("no"), "WWW-Authenticate", "Basic realm=\"test\"");
      response.status = 401;
      response.reason = "Unauthorized";
      return response;
    });
    server.route("/stall", [this](const Request&) {
      // Holds the handler, and with it the header, until the gate opens or ten seconds pass.
      gate.wait(10);
      return Response::text("late");
    });
  }
  // A handler may still be waiting in "/stall" when a test ends. Opening the gate lets it return
  // at once instead of sitting out its time.
  void TearDown() override { gate.open(); }

  static Response withHeader(Response response, std::string name, std::string value) {
    response.headers.push_back({std::move(name), std::move(value)});
    return response;
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // Returns names without their folder, as a set, so two listings compare equal whatever order the
  // directory gives.
  static std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }

  // Also deletes any file of that name, so a test starts without leftovers from an earlier run.
  // Call it before writing the file; removing one that does not exist is no error.
  std::string temporaryPath(const std::string& name) {
    std::string path = NSTemporaryDirectory() + "transfer-" + name;
    std::filesystem::remove(path);
    return path;
  }

  // Declared before the server, and so destroyed after it, because the server's handler waits on
  // it.
  Gate gate;
  HTTPTestServer server;
  std::string large = sampleBody(700000);
  // Beyond what the stream buffers before it pauses the transfer, and large
  // enough for the response memory to be reserved in huge pages.
  std::string megabytes = sampleBody((9 << 20) + 12345);
};

}  // namespace

TEST_F(RequestTransfer, ReadsStatusHeadersAndTextInTheAnnouncedEncoding) {
  auto text = request("/text");
  ASSERT_TRUE(runUntilReported(text));
  EXPECT_FALSE(text->error());
  EXPECT_EQ(text->responseStatusCode(), 200);
  EXPECT_EQ(text->responseStatusMessage(), "HTTP/1.1 200 OK");
  EXPECT_EQ(text->responseHeaders()->objectForKey("Content-Type")->description(), "text/plain; charset=utf-8");
  EXPECT_EQ(text->responseEncoding(), NSUTF8StringEncoding);
  EXPECT_EQ(text->responseString()->str(), "h\xC3\xA9llo");
  // The length is in bytes: the accented letter counts as two.
  EXPECT_EQ(text->contentLength(), 6u);
  EXPECT_EQ(text->originalURL()->absoluteString(), server.url("/text"));

  // Without a charset the default encoding, ISO Latin-1, applies.
  auto latin = request("/latin");
  ASSERT_TRUE(runUntilReported(latin));
  EXPECT_EQ(latin->responseEncoding(), NSISOLatin1StringEncoding);
  // The string is handed out as UTF-8, so the one byte received becomes two.
  EXPECT_EQ(latin->responseString()->str(), "caf\xC3\xA9");
}

TEST_F(RequestTransfer, LengthIsCountedWhenNotAnnouncedAndReadAsDecimal) {
  auto chunked = request("/chunked");
  ASSERT_TRUE(runUntilReported(chunked));
  EXPECT_EQ(chunked->responseString()->str(), "hello world");
  // No length was announced, so this is the count of what arrived, 5 + 6.
  EXPECT_EQ(chunked->contentLength(), 11u);

  // Leading zeros are not an octal prefix.
  auto octal = request("/octal-length");
  ASSERT_TRUE(runUntilReported(octal));
  EXPECT_EQ(octal->contentLength(), 10u);
  EXPECT_EQ(octal->responseString()->str(), "0123456789");
}

TEST_F(RequestTransfer, GzipBodyIsInflatedLaterOrOnTheFly) {
  auto later = request("/gzip");
  ASSERT_TRUE(runUntilReported(later));
  EXPECT_TRUE(later->isResponseCompressed());
  // By default the raw data stays as it came over the wire, and responseData gives the inflated
  // form.
  EXPECT_TRUE(later->rawResponseData()->toString() == gzipped(large));
  EXPECT_TRUE(later->responseData()->toString() == large);

  auto onTheFly = request("/gzip");
  // With waiting switched off the chunks are inflated as they arrive, so raw and response data are
  // both plain. The bytes read still count the compressed size, as that is what was transferred.
  onTheFly->setShouldWaitToInflateCompressedResponses(false);
  ASSERT_TRUE(runUntilReported(onTheFly));
  EXPECT_TRUE(onTheFly->rawResponseData()->toString() == large);
  EXPECT_TRUE(onTheFly->responseData()->toString() == large);
  EXPECT_EQ(onTheFly->totalBytesRead(), gzipped(large).size());
}

TEST_F(RequestTransfer, LargeBodyArrivesWholeInMemory) {
  auto download = request("/megabytes");
  // Nine megabytes through an instrumented build on a busy machine can take
  // longer than the usual wait.
  ASSERT_TRUE(runUntilReported(download, 60));
  EXPECT_FALSE(download->error());
  EXPECT_EQ(download->contentLength(), megabytes.size());
  EXPECT_EQ(download->totalBytesRead(), megabytes.size());
  // Checks the length first and stops there if it differs, which says more than a failed
  // comparison of nine megabytes.
  ASSERT_EQ(download->rawResponseData()->length(), megabytes.size());
  EXPECT_TRUE(download->rawResponseData()->toString() == megabytes);
}

TEST_F(RequestTransfer, BodyThatIsNotGzipFailsWhetherInflatedOnTheFlyOrAtTheEnd) {
  // The failure surfaces at different moments, after the last byte or in mid-transfer, but the
  // caller must see the same code and text.
  for (bool waitToInflate : {true, false}) {
    auto inflating = request("/not-really-gzip");
    inflating->setShouldWaitToInflateCompressedResponses(waitToInflate);
    ASSERT_TRUE(runUntilReported(inflating));
    ASSERT_TRUE(inflating->error()) << waitToInflate;
    EXPECT_EQ(inflating->error()->code(), RQCompressionError);
    EXPECT_EQ(inflating->error()->localizedDescription(), "Decompression of data failed with code -3");
    if (waitToInflate) {
      // With late inflation the raw bytes could be kept, yet asking for the inflated data has to
      // give null and not the plain text.
      EXPECT_FALSE(inflating->responseData());
    }
  }
}

TEST_F(RequestTransfer, DownloadsToAFileThroughATemporaryFile) {
  // The three rows cover a plain body, one inflated after the download and one inflated while it
  // is written. All must leave the same 700000 bytes.
  struct Case {
    const char* path;
    bool waitToInflate;
  } cases[] = {{"/large", true}, {"/gzip", true}, {"/gzip", false}};
  for (const auto& c : cases) {
    std::string destination = temporaryPath("download");
    // The file already exists, so the download has to replace its contents and not append to them.
    writeFile(destination, "old contents");
    auto download = request(c.path);
    download->setDownloadDestinationPath(destination);
    download->setShouldWaitToInflateCompressedResponses(c.waitToInflate);
    ASSERT_TRUE(runUntilReported(download)) << c.path;
    EXPECT_FALSE(download->error()) << c.path << " " << (download->error() ? download->error()->description() : "");
    EXPECT_TRUE(fileContents(destination) == large) << c.path << c.waitToInflate;
    // The body went to disk, so nothing is held in memory. Both temporary paths are cleared too,
    // which leaves the destination as the one place to find it.
    EXPECT_EQ(download->rawResponseData(), nullptr);
    EXPECT_TRUE(download->temporaryFileDownloadPath().empty());
    EXPECT_TRUE(download->temporaryUncompressedDataDownloadPath().empty());
    std::filesystem::remove(destination);
  }
}

TEST_F(RequestTransfer, CallerTakingTheDataLeavesNothingStored) {
  auto delegate = std::make_shared<DataTakingDelegate>();
  std::string destination = temporaryPath("untouched");
  auto viaDelegate = request("/large");
  // The delegate is passed as a raw pointer and is kept alive by the local shared pointer until
  // the test ends.
  viaDelegate->setDelegate(delegate.get());
  viaDelegate->setDownloadDestinationPath(destination);
  viaDelegate->startAsynchronous();
  // Waits on the delegate's own flag, which only a successful end sets; a failed request would run
  // into the time limit here.
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->finished; }));
  EXPECT_TRUE(delegate->received == large);
  // A destination was set, but a delegate that takes the data comes first and no file is created.
  EXPECT_FALSE(std::filesystem::exists(destination));

  std::string fromBlock;
  auto viaBlock = request("/gzip");
  viaBlock->setShouldWaitToInflateCompressedResponses(false);
  viaBlock->setDataReceivedBlock([&](std::shared_ptr<NSData> data) { fromBlock += data->toString(); });
  ASSERT_TRUE(runUntilReported(viaBlock));
  EXPECT_TRUE(fromBlock == large);  // inflated chunks
  // The raw data object exists but is empty, unlike a download to a file, where it is null.
  EXPECT_EQ(viaBlock->rawResponseData()->length(), 0u);
}

TEST_F(RequestTransfer, ResumedDownloadAppendsToTheKeptFileOrStartsAgain) {
  struct Case {
    const char* path;
    // Tells the two outcomes apart, since the finished file is the same: 1000 when the kept part
    // was used, 0 when the server sent everything and the part was dropped.
    std::uint64_t partialSizeAfter;
  } cases[] = {{"/ranged", 1000}, {"/whole-despite-range", 0}};
  for (const auto& c : cases) {
    std::string destination = temporaryPath("resumed");
    std::string kept = temporaryPath("resumed-part");
    // The kept part must be the true start of the body, or the joined file could not match.
    writeFile(kept, large.substr(0, 1000));
    auto resumed = request(c.path);
    resumed->setDownloadDestinationPath(destination);
    resumed->setTemporaryFileDownloadPath(kept);
    resumed->setAllowResumeForFileDownloads(true);
    ASSERT_TRUE(runUntilReported(resumed)) << c.path;
    EXPECT_FALSE(resumed->error());
    // Positions count from 0, so with 1000 bytes kept the first missing one is number 1000.
    EXPECT_EQ(server.requests().back().headers["range"], "bytes=1000-");
    EXPECT_TRUE(fileContents(destination) == large) << c.path;
    EXPECT_EQ(resumed->partialDownloadSize(), c.partialSizeAfter) << c.path;
    std::filesystem::remove(destination);
  }
}

TEST_F(RequestTransfer, BodiesGoOutPlainCompressedOrFromDisk) {
  auto plain = request("/echo");
  // No method is set: adding body data alone turns the request into a POST.
  plain->appendPostData(*NSData::dataWithString("a=1&b=2"));
  ASSERT_TRUE(runUntilReported(plain));
  EXPECT_EQ(server.requests().back().method, "POST");
  EXPECT_EQ(server.requests().back().body, "a=1&b=2");
  EXPECT_EQ(plain->responseString()->str(), "a=1&b=2");

  auto compressed = request("/echo");
  compressed->setShouldCompressRequestBody(true);
  compressed->appendPostData(*NSData::dataWithString(large));
  ASSERT_TRUE(runUntilReported(compressed));
  EXPECT_EQ(server.requests().back().headers["content-encoding"], "gzip");
  // Compares with the request's own compressed body, so it shows that exactly those bytes went out
  // and not that they inflate correctly.
  EXPECT_EQ(server.requests().back().body, compressed->compressedPostBody()->toString());

  auto fromDisk = request("/echo");
  // A method set by the caller stays, even though body data is added afterwards.
  fromDisk->setRequestMethod("PUT");
  fromDisk->setShouldStreamPostDataFromDisk(true);
  fromDisk->appendPostData(*NSData::dataWithString(large));
  ASSERT_TRUE(runUntilReported(fromDisk));
  EXPECT_EQ(server.requests().back().method, "PUT");
  EXPECT_TRUE(server.requests().back().body == large);
  // The temporary body file is gone once the request ended.
  EXPECT_TRUE(fromDisk->postBodyFilePath().empty());
}

TEST_F(RequestTransfer, CompressedCopyOfTheCallersBodyFileGoesAfterSuccessAndFailure) {
  std::string callersFile = temporaryPath("callers-body");
  std::ofstream(callersFile, std::ios::binary) << large;
  // The second address is a local port where the connection is refused, so the request fails
  // before a server could take the body.
  struct Case {
    std::string url;
    bool succeeds;
  } cases[] = {{server.url("/echo"), true}, {"http://127.0.0.1:1/refused", false}};
  for (const auto& c : cases) {
    // Listed before the request exists, so that a compressed copy left behind would show up as an
    // extra name.
    auto before = filesIn(NSTemporaryDirectory());
    auto sent = RQHTTPRequest::requestWithURL(NSURL::URLWithString(c.url));
    sent->setShouldStreamPostDataFromDisk(true);
    sent->setPostBodyFilePath(callersFile);
    sent->setShouldCompressRequestBody(true);
    ASSERT_TRUE(runUntilReported(sent));
    SCOPED_TRACE(c.url);
    // One check for both rows: there is no error exactly when success is expected.
    EXPECT_EQ(sent->error() == nullptr, c.succeeds);
    if (c.succeeds) {
      const std::string body = server.requests().back().body;
      NSData received(body.data(), body.size());
      // Inflating what the server received proves that the compressed file was a faithful copy of
      // the caller's.
      auto inflated = RQDataDecompressor::uncompressData(&received, nullptr);
      EXPECT_TRUE(inflated && inflated->toString() == large);
    }
    EXPECT_EQ(filesIn(NSTemporaryDirectory()), before) << "no compressed copy is left behind";
    EXPECT_TRUE(std::filesystem::exists(callersFile)) << "the caller's own file stays";
  }
}

TEST_F(RequestTransfer, ResponseCookiesAreKeptAndSentAgain) {
  auto setter = request("/cookie");
  ASSERT_TRUE(runUntilReported(setter));
  ASSERT_EQ(setter->responseCookies()->count(), 1u);
  auto next = request("/text");
  ASSERT_TRUE(runUntilReported(next));
  // Just the name and value go back; the path is for matching and is not sent.
  EXPECT_EQ(server.requests().back().headers["cookie"], "flavour=oat");

  auto without = request("/text");
  without->setUseCookiePersistence(false);
  ASSERT_TRUE(runUntilReported(without));
  // A header that was not sent reads as an empty string.
  EXPECT_EQ(server.requests().back().headers["cookie"], "");
  auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
  auto stored = storage->cookiesForURL(NSURL::URLWithString(server.url("/")));
  // The storage is shared between requests, so the cookie would otherwise be sent by later tests
  // to the same host.
  for (const auto& cookie : stored->objects()) storage->deleteCookie(*as<NSHTTPCookie>(cookie));
}

TEST_F(RequestTransfer, ChallengeWithoutCredentialsFailsAsAuthenticationNeeded) {
  auto challenged = request("/needs-auth");
  ASSERT_TRUE(runUntilReported(challenged));
  // The response itself was received, so the status can be read even though the request ends with
  // an error.
  EXPECT_EQ(challenged->responseStatusCode(), 401);
  ASSERT_TRUE(challenged->error());
  EXPECT_EQ(challenged->error()->code(), RQAuthenticationErrorType);
  EXPECT_EQ(challenged->error()->localizedDescription(), "Authentication needed");
}

TEST_F(RequestTransfer, CancelledBeforeTheHeaderKeepsNoResponseData) {
  auto stalled = request("/stall");
  stalled->startAsynchronous();
  // Waits until the server has the request, so the cancel falls between sending it and receiving
  // the header, which the closed gate holds back.
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.requests().empty(); }));
  stalled->cancel();
  // The end is awaited on the main loop and not assumed to be there as soon as cancel() returns.
  ASSERT_TRUE(runMainLoopUntil([&] { return stalled->isFinished(); }));
  EXPECT_EQ(stalled->rawResponseData(), nullptr);
  EXPECT_EQ(stalled->error()->code(), RQRequestCancelledErrorType);
}

TEST_F(RequestTransfer, RefusedConnectionIsAConnectionFailure) {
  auto refused = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:1/"));
  ASSERT_TRUE(runUntilReported(refused));
  ASSERT_TRUE(refused->error());
  EXPECT_EQ(refused->error()->code(), RQConnectionFailureErrorType);
  EXPECT_EQ(refused->error()->localizedDescription(), "A connection failure occurred");
  // The general message hides the cause, so the lower-level error has to stay reachable.
  EXPECT_TRUE(refused->error()->underlyingError());
}

TEST_F(RequestTransfer, RemovingAMissingFileIsNoFailure) {
  NSErrorPtr error;
  // Succeeds because the aim, no file at that path, is already met, and the error is left null.
  EXPECT_TRUE(RQHTTPRequest::removeFileAtPath(temporaryPath("never-there"), &error));
  EXPECT_FALSE(error);
}

TEST(RequestTLS, SelfSignedCertificateIsRefusedUnlessValidationIsOff) {
  HTTPTestServer secure(HTTPTestServer::Security::TLS);
  secure.route("/secret", [](const Request&) { return Response::text("secret"); });

  auto checked = RQHTTPRequest::requestWithURL(NSURL::URLWithString(secure.url("/secret")));
  // Checking the chain reads every root certificate the system trusts: under
  // the sanitizers, which unwind the stack of each allocation in full, that
  // took more than the usual ten seconds on a busy machine.
  checked->setTimeOutSeconds(60);
  ASSERT_TRUE(runUntilReported(checked));
  ASSERT_TRUE(checked->error());
  EXPECT_EQ(checked->error()->code(), RQConnectionFailureErrorType);
  EXPECT_EQ(checked->error()->localizedDescription(),
            "A connection failure occurred: SSL problem (Possible causes may include a bad/expired/self-signed "
            "certificate, clock set to wrong date)");

  // Any certificate, for any host name.
  auto trusting = RQHTTPRequest::requestWithURL(NSURL::URLWithString(secure.url("/secret")));
  // Must be set before the start, as the certificate is checked while the connection is set up.
  trusting->setValidatesSecureCertificate(false);
  ASSERT_TRUE(runUntilReported(trusting));
  EXPECT_FALSE(trusting->error());
  EXPECT_EQ(trusting->responseString()->str(), "secret");
}

namespace {

// A cache that answers from what the test put in it and records stores.
class FakeCache : public AnsweringCacheBase {
 public:
  int defaultCachePolicy() const override { return 0; }
  // Decides whether the request answers from the cache or goes to the server; the tests switch it
  // through the field.
  bool canUseCachedDataForRequest(RQHTTPRequest*) override { return usable; }
  std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr&) override { return headers; }
  std::string pathToCachedResponseDataForURL(const NSURLPtr&) override { return bodyPath; }
  // Only counts, so a test can tell how often a response was handed over.
  void storeResponseForRequest(RQHTTPRequest*, double) override { ++stores; }
  void updateExpiryForRequest(RQHTTPRequest*, double) override {}

  // As built, the cache offers nothing: not usable, null headers and an empty path. Each test
  // fills in what it needs.
  bool usable = false;
  std::shared_ptr<NSDictionary> headers;
  std::string bodyPath;
  int stores = 0;
};

}  // namespace

TEST_F(RequestTransfer, FreshCachedResponseIsUsedWithoutTheNetwork) {
  FakeCache cache;
  cache.usable = true;
  cache.bodyPath = temporaryPath("cached-body");
  writeFile(cache.bodyPath, "from the cache");
  // The headers stand in for those of a response. The length of 14 is that of "from the cache",
  // and the status 203 differs from the 200 the server would give, so it can only have come from
  // here.
  cache.headers = NSDictionary::withStringKeys({{"Content-Type", NSStr("text/plain; charset=utf-8")},
                                                {"Content-Length", NSStr("14")},
                                                {RQCachedResponseStatusCodeHeader, NSStr("203")}});
  auto cached = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/text")), &cache);
  ASSERT_TRUE(runUntilReported(cached));
  EXPECT_FALSE(cached->error());
  EXPECT_TRUE(cached->didUseCachedResponse());
  EXPECT_EQ(cached->responseStatusCode(), 203);
  EXPECT_EQ(cached->responseString()->str(), "from the cache");
  EXPECT_EQ(cached->contentLength(), 14u);
  // A response taken from the cache is not stored in it again.
  EXPECT_EQ(cache.stores, 0);
  // The server saw no request at all, so the answer did not involve the network.
  EXPECT_TRUE(server.requests().empty());

  // A download is pointed at the cache's own file instead of a copy.
  auto download = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/text")), &cache);
  download->setDownloadDestinationPath(temporaryPath("not-written"));
  ASSERT_TRUE(runUntilReported(download));
  EXPECT_EQ(download->downloadDestinationPath(), cache.bodyPath);
  EXPECT_FALSE(std::filesystem::exists(temporaryPath("not-written")));
}

TEST_F(RequestTransfer, EmptyCacheAnswerFinishesWithoutABody) {
  FakeCache cache;
  // Usable, but with neither headers nor a body path. The request ends without an error, yet does
  // not claim a cached response, and its status stays 0.
  cache.usable = true;
  auto cached = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/text")), &cache);
  ASSERT_TRUE(runUntilReported(cached));
  EXPECT_FALSE(cached->error());
  EXPECT_FALSE(cached->didUseCachedResponse());
  EXPECT_FALSE(cached->responseHeaders());
  EXPECT_EQ(cached->responseStatusCode(), 0);
}

TEST_F(RequestTransfer, NetworkResponsesAreHandedToTheCache) {
  // Left unusable, so the request goes to the server and its response is then stored once.
  FakeCache cache;
  auto fetched = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/text")), &cache);
  ASSERT_TRUE(runUntilReported(fetched));
  EXPECT_EQ(cache.stores, 1);

  // Only GET requests use the cache.
  auto posted = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/echo")), &cache);
  posted->appendPostData(*NSData::dataWithString("x"));
  ASSERT_TRUE(runUntilReported(posted));
  EXPECT_EQ(cache.stores, 1);
  // The POST has let go of the cache it was created with, which is why the count above is still 1.
  EXPECT_EQ(posted->downloadCache(), nullptr);
}
