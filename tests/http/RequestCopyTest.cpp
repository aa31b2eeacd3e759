/*
 * Checks what a request passes on when it is copied with copyWithZone or turned into a HEAD
 * request with HEADRequest. A builder makes one request with its settings moved from their
 * defaults, and tables of named predicates compare the made request with it; rows that hold for
 * both kinds sit in a shared table. The other tests pin single rules, some by running requests
 * against a local server: the body buffer is shared, the queue and the response stay behind, the
 * class is kept. Some predicates refer to the original, so it must live until they have run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "http/RQFormDataRequest.h"
#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSHTTPCookie.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"
#include "tests/support/servers/AuthenticationRoutes.h"

namespace {

// The bytes a gzip body stands for; "<not gzip>" when it does not inflate
// whole.
std::string gunzipped(const std::string& body) {
  z_stream stream{};
  // 15 is zlib's largest window and adding 16 makes it accept a gzip wrapper only. Plain or
  // zlib-wrapped bytes therefore end in an error status and come back as "<not gzip>".
  inflateInit2(&stream, 15 + 16);
  std::string out;
  char buffer[65536];
  // next_in is not a pointer to const by default, hence the cast; inflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  int status = Z_OK;
  // Z_OK means there may be more to come, so each pass offers the whole buffer again. The loop
  // ends on Z_STREAM_END, on damaged data, or with Z_BUF_ERROR when a body is cut short and no
  // progress is possible, so truncated input cannot keep it going.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    // avail_out is what the pass left unused: with 65000 left, 65536 - 65000 = 536 bytes are
    // appended. This comes before the status is looked at because the pass that returns
    // Z_STREAM_END can also deliver the last bytes.
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return status == Z_STREAM_END ? out : "<not gzip>";
}

// The stream is a temporary that is destroyed at the end of the statement, so the file is flushed
// and closed before the caller goes on to upload it. Binary mode keeps line endings as they are,
// which matters for the byte-for-byte comparison later.
void writeFileContents(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Serves mainly as an address to recognise: the tests check whether a made request points at this
// very object. The requests keep it as a raw pointer in these tests, so it is declared before them
// and outlives them.
class Receiver : public NSObject, public RQHTTPRequestDelegate {
 public:
  void done(RQHTTPRequest*) {}
};

// The domain is the host used in the URLs of the requests that get these cookies. Only name and
// value differ between callers.
std::shared_ptr<NSHTTPCookie> sessionCookie(const std::string& name, const std::string& value) {
  NSHTTPCookie::Properties properties;
  properties.name = name;
  properties.value = value;
  properties.domain = "127.0.0.1";
  return NSHTTPCookie::cookieWithProperties(properties);
}

// Every setting that copies carry, each away from its default.
std::shared_ptr<RQHTTPRequest> configuredRequest(Receiver* receiver) {
  // The table tests never start this request, so nothing has to listen at this address and the
  // paths below need not exist. They are only values to compare.
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/configured"));
  request->setDelegate(receiver);
  request->setRequestMethod("PUT");
  request->appendPostData(*NSData::dataWithString("body"));
  request->setShouldCompressRequestBody(true);
  // Built here on purpose, with compression already on, so that the original has a finished body
  // and headers by the time it is copied. Without this the check that a copy has "a body and
  // headers to build anew" would pass on a request that never had any.
  request->buildPostBody();
  request->buildRequestHeaders();
  // Set after the build, which has thus worked on the bytes in memory and not on a file at the
  // path below.
  request->setShouldStreamPostDataFromDisk(true);
  request->setPostBodyFilePath("/tmp/body");
  request->addRequestHeader("X-Kind", "configured");
  request->requestCookies()->addObject(sessionCookie("c", "1"));
  request->setUseCookiePersistence(false);
  request->setUseKeychainPersistence(true);
  request->setUseSessionPersistence(false);
  request->setAllowCompressedResponse(false);
  request->setDownloadDestinationPath("/tmp/destination");
  request->setTemporaryFileDownloadPath("/tmp/partial");
  request->setUsername("user");
  request->setPassword("secret");
  request->setDomain("ACCOUNTS");
  request->setProxyUsername("proxy user");
  request->setProxyPassword("proxy secret");
  request->setProxyDomain("PROXY ACCOUNTS");
  request->setProxyHost("proxy.invalid");
  request->setProxyPort(3128);
  request->setProxyType(RQProxyTypeSOCKS);
  request->setUploadProgressDelegate(receiver);
  request->setDownloadProgressDelegate(receiver);
  request->setShouldPresentAuthenticationDialog(true);
  request->setShouldPresentProxyAuthenticationDialog(false);
  // All three selectors call the same function and differ in name alone. The copy test compares
  // them by name(), so equal names here would hide a mix-up between started, finished and failed.
  request->setDidStartSelector(RQRequestSelector::of("begun:", &Receiver::done));
  request->setDidFinishSelector(RQRequestSelector::of("done:", &Receiver::done));
  request->setDidFailSelector(RQRequestSelector::of("failedToo:", &Receiver::done));
  request->setTimeOutSeconds(42);
  request->setShouldResetDownloadProgress(false);
  request->setShouldResetUploadProgress(false);
  request->setShowAccurateProgress(false);
  request->setDefaultResponseEncoding(NSUTF8StringEncoding);
  request->setAllowResumeForFileDownloads(true);
  auto info = NSMutableDictionary::dictionary();
  info->setObjectForKey(NSStr("v"), "k");
  request->setUserInfo(info);
  request->setTag(7);
  request->setUseHTTPVersionOne(true);
  request->setShouldRedirect(false);
  request->setValidatesSecureCertificate(false);
  request->setPACurl(NSURL::URLWithString("http://127.0.0.1:9/proxy.pac"));
  request->setShouldPresentCredentialsBeforeChallenge(false);
  request->setNumberOfTimesToRetryOnTimeout(3);
  request->setShouldUseRFC2616RedirectBehaviour(true);
  // After the method: PUT turned it off.
  request->setShouldAttemptPersistentConnection(true);
  request->setPersistentConnectionTimeoutSeconds(5);
  request->setAuthenticationScheme("Basic");
  return request;
}

// A setting of the configured request and whether a request made from it
// holds the same.
struct CarriedSetting {
  // Printed when the check fails. The rows pass string literals, so the pointer stays valid for as
  // long as the row is used.
  const char* name;
  // Gets the made request alone; what it is compared with is captured when the row is built.
  std::function<bool(const RQHTTPRequest& made)> holds;
};

// Checks that are the same for copies and HEAD requests.
CarriedSetting sameAs(const char* name, std::function<std::string(const RQHTTPRequest&)> value,
                      const RQHTTPRequest& original) {
  // The expected text is read from the original once, when the row is built, so later changes to
  // the original do not move it. With shouldRedirect off it is "NO", and a made request that fell
  // back to "YES" fails. A setting left at its default would match even if it were not carried,
  // which is why configuredRequest changes the values first.
  return {name, [value, expected = value(original)](const RQHTTPRequest& made) { return value(made) == expected; }};
}

// Uses EXPECT and not ASSERT, so one lost setting does not hide the ones after it in the list.
void expectCarried(const std::vector<CarriedSetting>& settings, const RQHTTPRequest& made) {
  for (const auto& setting : settings) EXPECT_TRUE(setting.holds(made)) << setting.name;
}

// Builds the rows that must hold for a copy and for a HEAD request alike. The first two keep a
// reference to the original and read it when they run; the others hold a value taken now. The
// caller must therefore keep the original alive until expectCarried is done. A setting that only a
// copy carries belongs in the copy test's own list.
std::vector<CarriedSetting> settingsBothCarry(const RQHTTPRequest& original) {
  // Turns a flag into text because sameAs compares strings. The rows capture it by value, as they
  // outlive this function's locals.
  auto text = [](bool on) { return std::string(on ? "YES" : "NO"); };
  return {
      {"requestHeaders, a copy",
       [&original](const RQHTTPRequest& made) {
         // Two conditions together make "a copy": a different object, so later changes do not
         // cross over, and the same content, shown by the header that configuredRequest added.
         return made.requestHeaders() != original.requestHeaders() && header(made, "X-Kind") == "configured";
       }},
      {"requestCookies, a copy",
       [&original](const RQHTTPRequest& made) {
         // configuredRequest puts in exactly one cookie, so a count of 1 shows that it came along,
         // and only once.
         return made.requestCookies() != original.requestCookies() && made.requestCookies()->count() == 1;
       }},
      sameAs("useCookiePersistence", [text](const RQHTTPRequest& r) { return text(r.useCookiePersistence()); }, original),
      sameAs("useKeychainPersistence", [text](const RQHTTPRequest& r) { return text(r.useKeychainPersistence()); },
             original),
      sameAs("useSessionPersistence", [text](const RQHTTPRequest& r) { return text(r.useSessionPersistence()); },
             original),
      sameAs("allowCompressedResponse", [text](const RQHTTPRequest& r) { return text(r.allowCompressedResponse()); },
             original),
      sameAs("username", [](const RQHTTPRequest& r) { return r.username(); }, original),
      sameAs("password", [](const RQHTTPRequest& r) { return r.password(); }, original),
      sameAs("domain", [](const RQHTTPRequest& r) { return r.domain(); }, original),
      sameAs("proxyUsername", [](const RQHTTPRequest& r) { return r.proxyUsername(); }, original),
      sameAs("proxyPassword", [](const RQHTTPRequest& r) { return r.proxyPassword(); }, original),
      sameAs("proxyDomain", [](const RQHTTPRequest& r) { return r.proxyDomain(); }, original),
      sameAs("proxyHost", [](const RQHTTPRequest& r) { return r.proxyHost(); }, original),
      sameAs("proxyPort", [](const RQHTTPRequest& r) { return std::to_string(r.proxyPort()); }, original),
      sameAs("proxyType", [](const RQHTTPRequest& r) { return r.proxyType(); }, original),
      sameAs("shouldPresentAuthenticationDialog",
             [text](const RQHTTPRequest& r) { return text(r.shouldPresentAuthenticationDialog()); }, original),
      sameAs("shouldPresentProxyAuthenticationDialog",
             [text](const RQHTTPRequest& r) { return text(r.shouldPresentProxyAuthenticationDialog()); }, original),
      sameAs("timeOutSeconds", [](const RQHTTPRequest& r) { return std::to_string(r.timeOutSeconds()); }, original),
      sameAs("useHTTPVersionOne", [text](const RQHTTPRequest& r) { return text(r.useHTTPVersionOne()); }, original),
      sameAs("validatesSecureCertificate",
             [text](const RQHTTPRequest& r) { return text(r.validatesSecureCertificate()); }, original),
      sameAs("PACurl", [](const RQHTTPRequest& r) { return r.PACurl() ? r.PACurl()->absoluteString() : ""; },
             original),
      sameAs("shouldPresentCredentialsBeforeChallenge",
             [text](const RQHTTPRequest& r) { return text(r.shouldPresentCredentialsBeforeChallenge()); }, original),
      sameAs("numberOfTimesToRetryOnTimeout",
             [](const RQHTTPRequest& r) { return std::to_string(r.numberOfTimesToRetryOnTimeout()); }, original),
      sameAs("shouldUseRFC2616RedirectBehaviour",
             [text](const RQHTTPRequest& r) { return text(r.shouldUseRFC2616RedirectBehaviour()); }, original),
      sameAs("shouldAttemptPersistentConnection",
             [text](const RQHTTPRequest& r) { return text(r.shouldAttemptPersistentConnection()); }, original),
      sameAs("persistentConnectionTimeoutSeconds",
             [](const RQHTTPRequest& r) { return std::to_string(r.persistentConnectionTimeoutSeconds()); }, original),
  };
}

}  // namespace

// The client certificate identity, carried by both, is presented in the
// client certificate tests.
TEST(RequestCopy, CarriesEverySettingOfACopy) {
  Receiver receiver;
  auto original = configuredRequest(&receiver);
  auto text = [](bool on) { return std::string(on ? "YES" : "NO"); };
  // Rows demanded of a copy only. The lambdas refer to the local receiver and original, which both
  // live until the end of the test.
  std::vector<CarriedSetting> settings = {
      {"delegate", [&receiver](const RQHTTPRequest& r) { return r.delegate() == &receiver; }},
      sameAs("requestMethod", [](const RQHTTPRequest& r) { return r.requestMethod(); }, *original),
      {"postBody, the same buffer", [&original](const RQHTTPRequest& r) { return r.postBody() == original->postBody(); }},
      sameAs("shouldStreamPostDataFromDisk",
             [text](const RQHTTPRequest& r) { return text(r.shouldStreamPostDataFromDisk()); }, *original),
      sameAs("postBodyFilePath", [](const RQHTTPRequest& r) { return r.postBodyFilePath(); }, *original),
      sameAs("downloadDestinationPath", [](const RQHTTPRequest& r) { return r.downloadDestinationPath(); }, *original),
      sameAs("temporaryFileDownloadPath", [](const RQHTTPRequest& r) { return r.temporaryFileDownloadPath(); },
             *original),
      {"uploadProgressDelegate", [&receiver](const RQHTTPRequest& r) { return r.uploadProgressDelegate() == &receiver; }},
      {"downloadProgressDelegate",
       [&receiver](const RQHTTPRequest& r) { return r.downloadProgressDelegate() == &receiver; }},
      sameAs("shouldCompressRequestBody",
             [text](const RQHTTPRequest& r) { return text(r.shouldCompressRequestBody()); }, *original),
      {"a body and headers to build anew",
       [](const RQHTTPRequest& r) {
         return !r.haveBuiltPostBody() && r.postLength() == 0 && header(r, "Content-Length") == "<none>" &&
                header(r, "Content-Encoding") == "<none>";
       }},
      sameAs("didStartSelector", [](const RQHTTPRequest& r) { return r.didStartSelector().name(); }, *original),
      sameAs("didFinishSelector", [](const RQHTTPRequest& r) { return r.didFinishSelector().name(); }, *original),
      sameAs("didFailSelector", [](const RQHTTPRequest& r) { return r.didFailSelector().name(); }, *original),
      sameAs("shouldResetDownloadProgress",
             [text](const RQHTTPRequest& r) { return text(r.shouldResetDownloadProgress()); }, *original),
      sameAs("shouldResetUploadProgress",
             [text](const RQHTTPRequest& r) { return text(r.shouldResetUploadProgress()); }, *original),
      sameAs("showAccurateProgress", [text](const RQHTTPRequest& r) { return text(r.showAccurateProgress()); },
             *original),
      sameAs("defaultResponseEncoding",
             [](const RQHTTPRequest& r) { return std::to_string(r.defaultResponseEncoding()); }, *original),
      sameAs("allowResumeForFileDownloads",
             [text](const RQHTTPRequest& r) { return text(r.allowResumeForFileDownloads()); }, *original),
      {"userInfo, a copy",
       [&original](const RQHTTPRequest& r) {
         // The null check comes first so that a missing dictionary fails this row and does not
         // crash the test. After that the object must be another one with the same entry.
         return r.userInfo() && r.userInfo() != original->userInfo() &&
                r.userInfo()->objectForKey("k")->description() == "v";
       }},
      sameAs("tag", [](const RQHTTPRequest& r) { return std::to_string(r.tag()); }, *original),
      sameAs("shouldRedirect", [text](const RQHTTPRequest& r) { return text(r.shouldRedirect()); }, *original),
      sameAs("authenticationScheme", [](const RQHTTPRequest& r) { return r.authenticationScheme(); }, *original),
  };
  // The returned vector lives for the whole loop, so its rows can be moved out of it instead of
  // copied.
  for (auto& setting : settingsBothCarry(*original)) settings.push_back(std::move(setting));

  auto copy = original->copyWithZone();
  EXPECT_EQ(copy->className(), "RQHTTPRequest");
  // Compared by value: the copy may share the URL object or have its own.
  EXPECT_TRUE(copy->url()->isEqual(original->url().get()));
  expectCarried(settings, *copy);
}

TEST(RequestCopy, CarriesEverySettingOfAHEADRequest) {
  Receiver receiver;
  auto original = configuredRequest(&receiver);
  auto head = original->HEADRequest();
  EXPECT_TRUE(head->url()->isEqual(original->url().get()));
  // The link back is compared as a raw pointer, so it has to be this original and not an equal
  // request. The method differs on purpose: the original's PUT must not be carried.
  EXPECT_EQ(head->mainRequest(), original.get());
  EXPECT_EQ(head->requestMethod(), "HEAD");
  expectCarried(settingsBothCarry(*original), *head);
}

TEST(RequestCopy, CopyOfARequestThroughAnAuthenticatingProxyGetsThrough) {
  HTTPTestServer proxy;
  AuthenticationRoutes::Account account;
  account.proxy = true;
  account.username = "proxy user";
  account.password = "proxy secret";
  AuthenticationRoutes::routeProtected(proxy, "/page", account);
  // Names under .invalid never resolve, so a 200 can only come from the test server, which plays
  // the proxy here. The original is not started; the copy has to pass the proxy's check with the
  // username and password it took over.
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://origin.invalid/page"));
  // Keeps the request from relying on credentials remembered by earlier requests in the same
  // process.
  original->setUseSessionPersistence(false);
  original->setProxyHost("127.0.0.1");
  original->setProxyPort(proxy.port());
  original->setProxyUsername(account.username);
  original->setProxyPassword(account.password);

  auto copy = original->copyWithZone();
  copy->startSynchronous();
  ASSERT_FALSE(copy->error()) << copy->error()->localizedDescription();
  EXPECT_EQ(copy->responseStatusCode(), 200);
}

TEST(RequestCopy, LeavesTheQueueBehind) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  // Any object will do as queue, as the request is not run and nothing is reported to it.
  original->setQueue(std::make_shared<NSObject>());
  EXPECT_EQ(original->copyWithZone()->queue(), nullptr);
}

TEST(RequestCopy, SharesThePostBodyBuffer) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  original->appendPostData(*NSData::dataWithString("one"));
  auto copy = original->copyWithZone();
  // Added after the copy was made and still visible through it: the copy holds the same buffer,
  // not a snapshot. Code that changes the body of one request after copying changes it for both.
  original->appendPostData(*NSData::dataWithString("+two"));
  ASSERT_EQ(copy->postBody(), original->postBody());
  EXPECT_EQ(copy->postBody()->toString(), "one+two");
}

TEST(RequestCopy, CopyOfAFinishedRequestStartsAfreshAndRuns) {
  HTTPTestServer server;
  int served = 0;
  // The number in each answer tells the runs apart. "served 2" on the copy proves that it went to
  // the server, and "served 1" on the original proves that the second run left its response alone.
  server.route("/count", [&served](const Request&) { return Response::text("served " + std::to_string(++served)); });
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/count")));
  original->setUseCookiePersistence(false);
  ASSERT_TRUE(runUntilReported(original));
  ASSERT_EQ(original->responseString()->description(), "served 1");

  auto copy = original->copyWithZone();
  // The original has finished with a response at this point, so each of these values would be
  // different if run state were carried along with the settings.
  EXPECT_EQ(copy->responseStatusCode(), 0);
  EXPECT_EQ(copy->responseHeaders(), nullptr);
  EXPECT_EQ(copy->rawResponseData(), nullptr);
  EXPECT_EQ(copy->error(), nullptr);
  EXPECT_EQ(copy->totalBytesRead(), 0u);
  EXPECT_EQ(copy->contentLength(), 0u);
  EXPECT_FALSE(copy->complete());
  EXPECT_FALSE(copy->isFinished());

  ASSERT_TRUE(runUntilReported(copy));
  EXPECT_EQ(copy->error(), nullptr);
  EXPECT_EQ(copy->responseString()->description(), "served 2");
  EXPECT_EQ(original->responseString()->description(), "served 1");
}

TEST(RequestCopy, CopyWhoseBodyFileIsGoneFailsAtOnceInsteadOfWaitingForATimeOut) {
  HTTPTestServer server;
  server.route("/echo", [](const Request& request) { return Response::text(request.body); });
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/echo")));
  original->setUseCookiePersistence(false);
  original->setShouldStreamPostDataFromDisk(true);
  original->appendPostData(*NSData::dataWithString("streamed body"));
  ASSERT_TRUE(runUntilReported(original));
  ASSERT_EQ(original->responseString()->description(), "streamed body");

  // The original removed the temporary file its body was built in.
  auto copy = original->copyWithZone();
  // The time-out of 60 is far above the limit of 5 in the next line. A copy that sat waiting for
  // its body would still be silent when the limit is reached, so a report in time shows that it
  // failed straight away.
  copy->setTimeOutSeconds(60);
  ASSERT_TRUE(runUntilReported(copy, 5));
  ASSERT_TRUE(copy->error());
  EXPECT_EQ(copy->error()->code(), RQInternalErrorWhileBuildingRequestType);
  // The single request is the original's: the copy failed while it was being built and sent
  // nothing.
  EXPECT_EQ(server.requests().size(), 1u);
}

// Copying a request and setting a new password is the usual retry: the
// copy's body reaches the server as the original's did, compressed or not.
TEST(RequestCopy, CopyOfACompressedPostReachesTheServerWhole) {
  HTTPTestServer server;
  // Echoes the body as the sender meant it. A body announced as gzip is inflated and any other is
  // returned unchanged, so the echo alone does not prove compression; the header check at the end
  // of the loop does. A damaged gzip body comes back as "<not gzip>" and fails the comparison.
  server.route("/upload", [](const Request& request) {
    auto encoding = request.headers.find("content-encoding");
    bool compressed = encoding != request.headers.end() && encoding->second == "gzip";
    return Response::text(compressed ? gunzipped(request.body) : request.body);
  });
  // 1 << 20 is 1048576, so a whole body needs at least 16 passes through the 65536-byte buffer of
  // gunzipped.
  const std::string sent = sampleBody(1 << 20);
  const std::string bodyFile = NSTemporaryDirectory() + "copied-upload";
  writeFileContents(bodyFile, sent);
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "body from the caller's file" : "body in memory");
    auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/upload")));
    original->setShouldCompressRequestBody(true);
    if (fromFile) {
      original->setShouldStreamPostDataFromDisk(true);
      // A file named by the caller must survive the original's run, because the copy reads it
      // again. That is the difference from the temporary file in the test above, which is gone by
      // then.
      original->setPostBodyFilePath(bodyFile);
    } else {
      original->appendPostData(*NSData::dataWithString(sent));
    }
    ASSERT_TRUE(runUntilReported(original));
    ASSERT_FALSE(original->error());
    // Compared inside ASSERT_TRUE, so that a mismatch does not print two bodies of a megabyte
    // each.
    ASSERT_TRUE(original->responseString()->str() == sent);

    auto copy = original->copyWithZone();
    ASSERT_TRUE(runUntilReported(copy));
    EXPECT_FALSE(copy->error());
    auto received = copy->responseString();
    ASSERT_TRUE(received) << "the server could not inflate the copy's body";
    EXPECT_EQ(received->str().size(), sent.size());
    EXPECT_TRUE(received->str() == sent);
    // back() is the latest request recorded, which is the copy's.
    EXPECT_EQ(server.requests().back().headers["content-encoding"], "gzip");
  }
  std::remove(bodyFile.c_str());
}

TEST(RequestCopy, HEADRequestOfARequestWithABodyHasNoBody) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  original->appendPostData(*NSData::dataWithString("payload"));
  original->addRequestHeader("X-Kind", "original");
  original->requestCookies()->addObject(sessionCookie("c", "1"));
  original->setTimeOutSeconds(33);
  Receiver receiver;
  original->setDelegate(&receiver);

  auto head = original->HEADRequest();
  // Added after the HEAD request was made: its headers and cookies are its own, so it must show
  // neither this header nor the second cookie.
  original->addRequestHeader("X-Later", "added");
  original->requestCookies()->addObject(sessionCookie("later", "2"));

  EXPECT_EQ(head->requestMethod(), "HEAD");
  EXPECT_EQ(head->mainRequest(), original.get());
  EXPECT_EQ(head->postBody(), nullptr);
  // Settings such as the time-out come along, the delegate does not, so the HEAD request has no
  // one to report to through it.
  EXPECT_EQ(head->delegate(), nullptr);
  EXPECT_EQ(head->timeOutSeconds(), 33);
  EXPECT_EQ(header(*head, "X-Kind"), "original");
  EXPECT_EQ(header(*head, "X-Later"), "<none>");
  EXPECT_EQ(head->requestCookies()->count(), 1u);
  // Runs the build step by hand. Without a body it must leave the length at 0 and must not replace
  // the method HEAD.
  head->buildPostBody();
  EXPECT_EQ(head->postLength(), 0u);
  EXPECT_EQ(head->requestMethod(), "HEAD");
}

TEST(RequestCopy, CopiesAndHEADRequestsKeepTheReceiversClass) {
  auto form = RQFormDataRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/form"));
  form->addPostValue(NSStr("1"), "a");
  form->setPostFormat(RQMultipartFormDataPostFormat);
  form->setStringEncoding(NSISOLatin1StringEncoding);
  form->setRequestMethod("PUT");

  // The cast gives null if copying produced a plain RQHTTPRequest, so it doubles as the check of
  // the class.
  auto copy = std::dynamic_pointer_cast<RQFormDataRequest>(form->copyWithZone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->postFormat(), RQMultipartFormDataPostFormat);
  EXPECT_EQ(copy->stringEncoding(), NSISOLatin1StringEncoding);
  EXPECT_EQ(copy->requestMethod(), "PUT");
  ASSERT_TRUE(copy->postData());
  // Unlike the raw body buffer, the list of form values is duplicated. The value added next goes
  // to the copy alone, which leaves 1 entry in the original and 2 in the copy.
  EXPECT_NE(copy->postData(), form->postData());
  copy->addPostValue(NSStr("2"), "b");
  EXPECT_EQ(form->postData()->count(), 1u);
  EXPECT_EQ(copy->postData()->count(), 2u);
  // No file was added to the form, and the copy keeps that as null instead of gaining an empty
  // list.
  EXPECT_EQ(copy->fileData(), nullptr);

  EXPECT_TRUE(std::dynamic_pointer_cast<RQFormDataRequest>(form->HEADRequest()));
}
