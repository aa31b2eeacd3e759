#include <gtest/gtest.h>

#include "http/RQFormDataRequest.h"
#include "http/RQHTTPRequest.h"
#include "platform/net/NSHTTPCookie.h"
#include "tests/http/RequestTestSupport.h"

namespace {

class Receiver : public NSObject, public RQHTTPRequestDelegate {
 public:
  void done(RQHTTPRequest*) {}
};

std::string header(const RQHTTPRequest& request, const std::string& name) {
  auto headers = request.requestHeaders();
  auto value = headers ? headers->objectForKey(name) : nullptr;
  return value ? value->description() : "<none>";
}

std::shared_ptr<NSHTTPCookie> cookie(const std::string& name, const std::string& value) {
  NSHTTPCookie::Properties properties;
  properties.name = name;
  properties.value = value;
  properties.domain = "127.0.0.1";
  return NSHTTPCookie::cookieWithProperties(properties);
}

std::shared_ptr<RQHTTPRequest> configuredRequest(Receiver* receiver) {
  auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/configured"));
  request->setDelegate(receiver);
  request->setRequestMethod("PUT");
  request->appendPostData(*NSData::dataWithString("body"));
  request->addRequestHeader("X-Kind", "configured");
  request->setUseCookiePersistence(false);
  request->setUseSessionPersistence(false);
  request->setAllowCompressedResponse(false);
  request->setDownloadDestinationPath("/tmp/destination");
  request->setTemporaryFileDownloadPath("/tmp/partial");
  request->setUsername("user");
  request->setPassword("secret");
  request->setProxyHost("proxy.invalid");
  request->setProxyPort(3128);
  request->setProxyType(RQProxyTypeSOCKS);
  request->setUploadProgressDelegate(receiver);
  request->setDownloadProgressDelegate(receiver);
  request->setDidFinishSelector(RQRequestSelector::of("done:", &Receiver::done));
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
  request->setShouldPresentCredentialsBeforeChallenge(false);
  request->setNumberOfTimesToRetryOnTimeout(3);
  request->setShouldUseRFC2616RedirectBehaviour(true);
  request->setShouldAttemptPersistentConnection(true);
  request->setPersistentConnectionTimeoutSeconds(5);
  request->setAuthenticationScheme("Basic");
  return request;
}

}  // namespace

TEST(RequestCopy, CarriesTheConfiguration) {
  Receiver receiver;
  auto original = configuredRequest(&receiver);
  original->buildPostBody();
  auto copy = original->copyWithZone();

  EXPECT_EQ(copy->className(), "RQHTTPRequest");
  EXPECT_TRUE(copy->url()->isEqual(original->url().get()));
  EXPECT_EQ(copy->delegate(), &receiver);
  EXPECT_EQ(copy->requestMethod(), "PUT");
  EXPECT_EQ(header(*copy, "X-Kind"), "configured");
  EXPECT_EQ(header(*copy, "Content-Length"), "4");
  EXPECT_NE(copy->requestHeaders(), original->requestHeaders());
  EXPECT_NE(copy->requestCookies(), original->requestCookies());
  EXPECT_FALSE(copy->useCookiePersistence());
  EXPECT_FALSE(copy->useSessionPersistence());
  EXPECT_FALSE(copy->allowCompressedResponse());
  EXPECT_EQ(copy->downloadDestinationPath(), "/tmp/destination");
  EXPECT_EQ(copy->temporaryFileDownloadPath(), "/tmp/partial");
  EXPECT_EQ(copy->username(), "user");
  EXPECT_EQ(copy->password(), "secret");
  EXPECT_EQ(copy->proxyHost(), "proxy.invalid");
  EXPECT_EQ(copy->proxyPort(), 3128);
  EXPECT_EQ(copy->proxyType(), RQProxyTypeSOCKS);
  EXPECT_EQ(copy->uploadProgressDelegate(), &receiver);
  EXPECT_EQ(copy->downloadProgressDelegate(), &receiver);
  EXPECT_EQ(copy->postLength(), 4u);
  EXPECT_TRUE(copy->haveBuiltPostBody());
  EXPECT_EQ(copy->didFinishSelector().name(), "done:");
  EXPECT_EQ(copy->timeOutSeconds(), 42);
  EXPECT_FALSE(copy->shouldResetDownloadProgress());
  EXPECT_FALSE(copy->shouldResetUploadProgress());
  EXPECT_FALSE(copy->showAccurateProgress());
  EXPECT_EQ(copy->defaultResponseEncoding(), NSUTF8StringEncoding);
  EXPECT_TRUE(copy->allowResumeForFileDownloads());
  std::dynamic_pointer_cast<NSMutableDictionary>(original->userInfo())->setObjectForKey(NSStr("changed"), "k");
  ASSERT_TRUE(copy->userInfo());
  EXPECT_EQ(copy->userInfo()->objectForKey("k")->description(), "v");
  EXPECT_EQ(copy->tag(), 7);
  EXPECT_TRUE(copy->useHTTPVersionOne());
  EXPECT_FALSE(copy->shouldRedirect());
  EXPECT_FALSE(copy->validatesSecureCertificate());
  EXPECT_FALSE(copy->shouldPresentCredentialsBeforeChallenge());
  EXPECT_EQ(copy->numberOfTimesToRetryOnTimeout(), 3);
  EXPECT_TRUE(copy->shouldUseRFC2616RedirectBehaviour());
  // Set last, so the method's rule for PUT does not undo it.
  EXPECT_TRUE(copy->shouldAttemptPersistentConnection());
  EXPECT_EQ(copy->persistentConnectionTimeoutSeconds(), 5);
  EXPECT_EQ(copy->authenticationScheme(), "Basic");
}

TEST(RequestCopy, LeavesTheQueueBehind) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  original->setQueue(std::make_shared<NSObject>());
  EXPECT_EQ(original->copyWithZone()->queue(), nullptr);
}

TEST(RequestCopy, SharesThePostBodyBuffer) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  original->appendPostData(*NSData::dataWithString("one"));
  auto copy = original->copyWithZone();
  original->appendPostData(*NSData::dataWithString("+two"));
  ASSERT_EQ(copy->postBody(), original->postBody());
  EXPECT_EQ(copy->postBody()->toString(), "one+two");
}

TEST(RequestCopy, CopyOfAFinishedRequestStartsAfreshAndRuns) {
  HTTPTestServer server;
  int served = 0;
  server.route("/count", [&served](const Request&) { return Response::text("served " + std::to_string(++served)); });
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/count")));
  original->setUseCookiePersistence(false);
  ASSERT_TRUE(runUntilReported(original));
  ASSERT_EQ(original->responseString()->description(), "served 1");

  auto copy = original->copyWithZone();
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
  copy->setTimeOutSeconds(60);
  ASSERT_TRUE(runUntilReported(copy, 5));
  ASSERT_TRUE(copy->error());
  EXPECT_EQ(copy->error()->code(), RQInternalErrorWhileBuildingRequestType);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RequestCopy, HEADRequestOfARequestWithABodyHasNoBody) {
  auto original = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:9/x"));
  original->appendPostData(*NSData::dataWithString("payload"));
  original->addRequestHeader("X-Kind", "original");
  original->requestCookies()->addObject(cookie("c", "1"));
  original->setTimeOutSeconds(33);
  Receiver receiver;
  original->setDelegate(&receiver);

  auto head = original->HEADRequest();
  original->addRequestHeader("X-Later", "added");
  original->requestCookies()->addObject(cookie("later", "2"));

  EXPECT_EQ(head->requestMethod(), "HEAD");
  EXPECT_EQ(head->mainRequest(), original.get());
  EXPECT_EQ(head->postBody(), nullptr);
  EXPECT_EQ(head->delegate(), nullptr);
  EXPECT_EQ(head->timeOutSeconds(), 33);
  EXPECT_EQ(header(*head, "X-Kind"), "original");
  EXPECT_EQ(header(*head, "X-Later"), "<none>");
  EXPECT_EQ(head->requestCookies()->count(), 1u);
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

  auto copy = std::dynamic_pointer_cast<RQFormDataRequest>(form->copyWithZone());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->postFormat(), RQMultipartFormDataPostFormat);
  EXPECT_EQ(copy->stringEncoding(), NSISOLatin1StringEncoding);
  EXPECT_EQ(copy->requestMethod(), "PUT");
  ASSERT_TRUE(copy->postData());
  EXPECT_NE(copy->postData(), form->postData());
  copy->addPostValue(NSStr("2"), "b");
  EXPECT_EQ(form->postData()->count(), 1u);
  EXPECT_EQ(copy->postData()->count(), 2u);
  EXPECT_EQ(copy->fileData(), nullptr);

  EXPECT_TRUE(std::dynamic_pointer_cast<RQFormDataRequest>(form->HEADRequest()));
}
