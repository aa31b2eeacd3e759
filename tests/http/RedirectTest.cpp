// Redirects followed by real requests against a loopback server: what the
// next attempt sends, where it goes, how many are followed, who is told, and
// what is kept of the redirect's own answer.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "tests/http/AnsweringCacheBase.h"
#include "tests/http/CacheTestSupport.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/RedirectRoutes.h"

using RedirectRoutes::Echo;

namespace {

// Each test gets its own server, whose request log grows for the whole test. Tests that count
// requests over several cases therefore give the cases separate paths or add up the total at the
// end.
class Redirects : public ::testing::Test {
 protected:
  void SetUp() override { RedirectRoutes::routeEcho(server, "/echo"); }

  void TearDown() override {
    auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    auto stored = storage->cookiesForURL(NSURL::URLWithString(server.url("/")));
    for (const auto& cookie : stored->objects()) storage->deleteCookie(*as<NSHTTPCookie>(cookie));
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // Reads what the final request looked like to the server from the echo route's answer. A missing
  // response string is parsed as empty text instead of being dereferenced.
  static Echo echoOf(const std::shared_ptr<RQHTTPRequest>& finished) {
    auto text = finished->responseString();
    return RedirectRoutes::parseEcho(text ? text->str() : "");
  }

  // Counts exact path matches since the test began, over all its cases and not just the latest
  // request.
  int requestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& sent : server.requests()) count += sent.path == path;
    return count;
  }

  HTTPTestServer server;
};

// Takes the decision on every redirect: records the URL it is offered and
// whether it was asked on the main thread.
class ConfirmingReceiver : public NSObject, public RQHTTPRequestDelegate {
 public:
  // Records the offer and does not answer it, so the request stays waiting until the test calls
  // redirectToURL() or cancels.
  void requestWillRedirectToURL(RQHTTPRequest*, NSURLPtr url) override {
    offered.push_back(url->absoluteString());
    askedOnMainThread = askedOnMainThread && NSThread::isMainThread();
  }
  bool respondsToSelector(const std::string& name) const override {
    return name == kWillRedirectToURL || RQHTTPRequestDelegate::respondsToSelector(name);
  }
  std::vector<std::string> offered;
  // Starts true and stays false after one call off the main thread. It would also be true had
  // nobody asked, so tests check the number of offers as well.
  bool askedOnMainThread = true;
};

// Confirms each redirect it is asked about at once, or never answers.
class ImmediateConfirmingReceiver : public NSObject, public RQHTTPRequestDelegate {
 public:
  explicit ImmediateConfirmingReceiver(bool answers) : answers_(answers) {}
  // Answers from inside the callback, before returning. A synchronous request on the main thread
  // needs this, because the test cannot act while startSynchronous() has not returned.
  void requestWillRedirectToURL(RQHTTPRequest* request, NSURLPtr url) override {
    ++asked;
    if (answers_) request->redirectToURL(url);
  }
  bool respondsToSelector(const std::string& name) const override {
    return name == kWillRedirectToURL || RQHTTPRequestDelegate::respondsToSelector(name);
  }
  // Atomic because the cancel test reads it while the request runs on another thread.
  std::atomic<int> asked{0};

 private:
  bool answers_;
};

// Counts the redirects it is told of, and where it was told.
class RedirectCountingDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  void requestRedirected(RQHTTPRequest*) override {
    ++redirected;
    toldOnMainThread = toldOnMainThread && NSThread::isMainThread();
  }
  int redirected = 0;
  // One call off the main thread turns this false for good; the count beside it shows that calls
  // came at all.
  bool toldOnMainThread = true;
};

}  // namespace

// By default 301, 302 and 303 turn the POST into a GET without body, and 307 keeps it. With RFC
// 2616 behaviour 301 and 302 keep it too, while 303 still becomes a GET.
TEST_F(Redirects, MethodBodyAndHeadersOfTheNextAttemptFollowTheStatus) {
  struct Case {
    int status;
    bool rfc2616;
    bool keepsPost;
  };
  const Case cases[] = {
      {301, false, false}, {302, false, false}, {303, false, false}, {307, false, true},
      {301, true, true},   {302, true, true},   {303, true, false},  {307, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.rfc2616 ? " with RFC 2616 behaviour" : ""));
    std::string from = "/moved-" + std::to_string(c.status);
    RedirectRoutes::routeRedirect(server, from, c.status, "/echo");
    auto post = request(from);
    // No method is set: having a body is what makes this a POST.
    post->appendPostData(*NSData::dataWithString("name=value"));
    post->addRequestHeader("X-Token", "secret");
    post->addRequestHeader("Accept", "text/plain");
    post->setUserAgentString("RedirectTest/1");
    post->setShouldUseRFC2616RedirectBehaviour(c.rfc2616);
    ASSERT_TRUE(runUntilReported(post));
    ASSERT_FALSE(post->error());

    Echo arrived = echoOf(post);
    EXPECT_EQ(post->responseStatusCode(), 200);
    EXPECT_EQ(post->redirectCount(), 1);
    EXPECT_EQ(arrived.path, "/echo");
    // Accept and the user agent survive in both outcomes. X-Token, a header of the caller's own,
    // goes along only when the POST is kept.
    EXPECT_EQ(arrived.header("accept"), "text/plain");
    EXPECT_EQ(arrived.header("user-agent"), "RedirectTest/1");
    if (c.keepsPost) {
      EXPECT_EQ(arrived.method, "POST");
      EXPECT_EQ(arrived.body, "name=value");
      EXPECT_EQ(arrived.header("x-token"), "secret");
    } else {
      EXPECT_EQ(arrived.method, "GET");
      EXPECT_EQ(arrived.body, "");
      EXPECT_FALSE(arrived.hasHeader("x-token"));
      EXPECT_FALSE(arrived.hasHeader("content-length"));
      // The request object itself has dropped the body, so its length is zero and not merely left
      // unsent.
      EXPECT_EQ(post->postLength(), 0u);
    }
  }
}

// Crosses the two statuses with the two owners of the body file. A 303 must arrive as a GET with
// neither body nor content length, and a 307 must read the file a second time for the next
// attempt.
TEST_F(Redirects, BodyStreamedFromDiskGoesOnlyWhereTheMethodIsKept) {
  struct Case {
    int status;
    bool callersOwnFile;
    bool keepsPost;
  };
  const Case cases[] = {{303, false, false}, {303, true, false}, {307, false, true}, {307, true, true}};
  RedirectRoutes::routeRedirect(server, "/see-other", 303, "/echo");
  RedirectRoutes::routeRedirect(server, "/temporary", 307, "/echo");
  std::string callersFile = NSTemporaryDirectory() + "redirect-callers-body";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.callersOwnFile ? " from the caller's file" : " from a file made for it"));
    auto post = request(c.status == 303 ? "/see-other" : "/temporary");
    post->setShouldStreamPostDataFromDisk(true);
    if (c.callersOwnFile) {
      // Written anew for each case that uses it. The temporary stream closes at the end of the
      // statement, so the text is on disk before the request opens the file.
      std::ofstream(callersFile, std::ios::binary) << "from a file";
      post->setPostBodyFilePath(callersFile);
    } else {
      post->appendPostData(*NSData::dataWithString("from a file"));
    }
    // Taken before the run, because the check at the end needs the name of a file that the request
    // may have removed by then.
    std::string bodyFile = post->postBodyFilePath();
    ASSERT_TRUE(runUntilReported(post));
    ASSERT_FALSE(post->error());
    Echo arrived = echoOf(post);
    EXPECT_EQ(arrived.method, c.keepsPost ? "POST" : "GET");
    EXPECT_EQ(arrived.body, c.keepsPost ? "from a file" : "");
    EXPECT_EQ(arrived.hasHeader("content-length"), c.keepsPost);
    // The caller's file is the caller's to remove; one made for the body
    // goes with the request's end.
    EXPECT_EQ(std::filesystem::exists(bodyFile), c.callersOwnFile);
  }
  std::filesystem::remove(callersFile);
}

// Four answers that look like redirects but are handed over unchanged: the status, URL and body
// stay the redirect's own, the count stays at zero and no error is set.
TEST_F(Redirects, AnswersThatAreNotFollowedFinishAsTheyAre) {
  struct Case {
    const char* name;
    int status;
    bool shouldRedirect;
    bool withLocation;
  };
  const Case cases[] = {
      {"permanent redirect keeping the method", 308, true, true},
      {"redirects turned off", 302, false, true},
      {"no location", 302, true, false},
      {"multiple choices", 300, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Two cases share status 302, so the suffixes keep their routes apart: "/as-is-302-off" and
    // "/as-is-302-nowhere".
    std::string from = std::string("/as-is-") + std::to_string(c.status) + (c.shouldRedirect ? "" : "-off") +
                       (c.withLocation ? "" : "-nowhere");
    // The case is captured by value because the server keeps the handler beyond this turn of the
    // loop, and beyond the array when the test body ends.
    server.route(from, [c](const Request&) {
      auto answer = c.withLocation ? RedirectRoutes::redirect(c.status, "/echo") : Response::text("moved nowhere");
      // Needed for the answer without a location, which starts out as plain text and gets its
      // redirect status here.
      answer.status = c.status;
      return answer;
    });
    auto get = request(from);
    get->setShouldRedirect(c.shouldRedirect);
    ASSERT_TRUE(runUntilReported(get));
    EXPECT_FALSE(get->error());
    EXPECT_EQ(get->responseStatusCode(), c.status);
    EXPECT_EQ(get->redirectCount(), 0);
    EXPECT_EQ(get->url()->absoluteString(), server.url(from));
    std::string ownBody = c.withLocation ? "moved along to /echo" : "moved nowhere";
    EXPECT_EQ(get->responseString()->str(), ownBody);
  }
  // The log covers the whole test, so one check at the end shows that none of the four went on to
  // the target.
  EXPECT_EQ(requestsTo("/echo"), 0);
}

// Relative locations start from the directory of "/dir/sub/start": "../echo" gives "/dir/echo" and
// "echo" gives "/dir/sub/echo".
TEST_F(Redirects, LocationIsResolvedAgainstTheURLThatRedirected) {
  struct Case {
    const char* location;
    const char* arrivesAt;
  };
  const Case cases[] = {
      {"/echo", "/echo"},
      {"../echo", "/dir/echo"},
      {"echo", "/dir/sub/echo"},
      {"./echo?x=1", "/dir/sub/echo"},
  };
  RedirectRoutes::routeEcho(server, "/dir/echo");
  RedirectRoutes::routeEcho(server, "/dir/sub/echo");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // The same path is routed again for each case, so the latest route has to replace the one
    // before.
    server.route("/dir/sub/start", [c](const Request&) { return RedirectRoutes::redirect(302, c.location); });
    auto get = request("/dir/sub/start");
    ASSERT_TRUE(runUntilReported(get));
    ASSERT_FALSE(get->error());
    // The echoed path leaves out the query: "./echo?x=1" arrives at "/dir/sub/echo". The
    // comparison of whole URLs below covers the query.
    EXPECT_EQ(echoOf(get).path, c.arrivesAt);
    auto expected = NSURL::URLWithString(c.location, NSURL::URLWithString(server.url("/dir/sub/start")));
    EXPECT_EQ(get->url()->absoluteString(), expected->absoluteString());
    // A relative location names no port, so the server's own must be carried over.
    EXPECT_EQ(get->url()->port().value_or(0), server.port());
  }

  // An absolute URL is taken as it is.
  server.route("/to-absolute", [this](const Request&) { return RedirectRoutes::redirect(301, server.url("/echo")); });
  auto get = request("/to-absolute");
  ASSERT_TRUE(runUntilReported(get));
  EXPECT_EQ(get->url()->absoluteString(), server.url("/echo"));
  EXPECT_EQ(echoOf(get).path, "/echo");
}

// Servers put blanks and UTF-8 in "Location" as they are: those bytes are
// percent-encoded and the redirect followed; a target that is no URL even
// so fails the request instead of finishing with the redirect's page.
TEST_F(Redirects, LocationWithBytesAURLMayNotHoldIsEncodedAndFollowed) {
  struct Case {
    const char* location;
    const char* arrivesAt;  // as sent; nothing when the request fails
  };
  const Case cases[] = {
      {"/a b.txt", "/a%20b.txt"},
      {"/\xC3\xBC.txt", "/%C3%BC.txt"},
      {"/already%20encoded.txt", "/already%20encoded.txt"},
      {"http://127.0.0.1:port-of-nowhere/x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    // Routed under the encoded form, since the server sees the path as it was sent. The case that
    // is encoded already guards against encoding twice, which would turn "%20" into "%2520".
    if (c.arrivesAt) RedirectRoutes::routeEcho(server, c.arrivesAt);
    server.route("/odd-location", [c](const Request&) { return RedirectRoutes::redirect(302, c.location); });
    auto get = request("/odd-location");
    ASSERT_TRUE(runUntilReported(get));
    if (c.arrivesAt) {
      // The streamed message is evaluated only when the assertion fails, so error() is not
      // dereferenced while it is null.
      ASSERT_FALSE(get->error()) << get->error()->localizedDescription();
      EXPECT_EQ(get->redirectCount(), 1);
      EXPECT_EQ(echoOf(get).path, c.arrivesAt);
      EXPECT_EQ(get->url()->absoluteString(), server.url(c.arrivesAt));
    } else {
      ASSERT_TRUE(get->error());
      // A bad target shares its error code with too many redirects, so the message, which must
      // quote the location, tells them apart. The count stays zero because no redirect was
      // followed.
      EXPECT_EQ(get->error()->code(), RQTooMuchRedirectionErrorType);
      EXPECT_NE(get->error()->localizedDescription().find(c.location), std::string::npos);
      EXPECT_EQ(get->redirectCount(), 0);
    }
  }
}

// The limit holds for different statuses. A chain of five ends at the echo; in a chain of six the
// sixth answer is received and counted, but its target is not requested.
TEST_F(Redirects, FiveRedirectsAreFollowedAndTheSixthFails) {
  struct Case {
    int hops;
    int status;
    bool fails;
  };
  const Case cases[] = {{5, 302, false}, {5, 307, false}, {6, 302, true}, {6, 301, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hops) + " hops of " + std::to_string(c.status));
    std::string prefix = "/chain-" + std::to_string(c.hops) + "-" + std::to_string(c.status);
    std::string first = RedirectRoutes::routeChain(server, prefix, c.hops, c.status, "/echo");
    auto get = request(first);
    ASSERT_TRUE(runUntilReported(get));
    // The last link of the chain is reached once even in the failing cases: with six hops, the
    // request to link 6 is the fifth redirect followed, and its answer is the one too many.
    EXPECT_EQ(requestsTo(prefix + "/" + std::to_string(c.hops)), 1);
    EXPECT_EQ(get->originalURL()->absoluteString(), server.url(first));
    if (c.fails) {
      ASSERT_TRUE(get->error());
      EXPECT_EQ(get->error()->code(), RQTooMuchRedirectionErrorType);
      EXPECT_EQ(get->error()->localizedDescription(), "The request failed because it redirected too many times");
      // The count includes the redirect that broke the limit, so it reads 6 although five were
      // followed.
      EXPECT_EQ(get->redirectCount(), 6);
    } else {
      ASSERT_FALSE(get->error());
      EXPECT_EQ(get->redirectCount(), 5);
      EXPECT_EQ(get->responseStatusCode(), 200);
      EXPECT_EQ(echoOf(get).path, "/echo");
      EXPECT_EQ(get->url()->absoluteString(), server.url("/echo"));
    }
  }
  // One arrival for each of the two chains of five, and none for the chains of six.
  EXPECT_EQ(requestsTo("/echo"), 2);
}

TEST_F(Redirects, LoopFailsAfterItsSixthRedirect) {
  RedirectRoutes::routeLoop(server, "/round", 302);
  auto get = request("/round");
  ASSERT_TRUE(runUntilReported(get));
  ASSERT_TRUE(get->error());
  EXPECT_EQ(get->error()->code(), RQTooMuchRedirectionErrorType);
  // The first request and five followed redirects make six; the sixth answer causes the failure,
  // so a seventh request is not sent.
  EXPECT_EQ(requestsTo("/round"), 6);
  EXPECT_TRUE(get->isFinished());
}

// A cookie set by the redirect's own answer must already be in place for the next attempt, but
// only where its path matches: one for "/jar" goes to "/jar/echo" and not to "/echo". This holds
// whether the POST is kept or becomes a GET.
TEST_F(Redirects, CookiesGoToTheURLTheyBelongTo) {
  struct Case {
    const char* name;
    int status;
    const char* cookiePath;
    const char* location;
    bool sent;
  };
  RedirectRoutes::routeEcho(server, "/jar/echo");
  const Case cases[] = {
      {"see other, same path", 303, "/jar", "/jar/echo", true},
      {"found, same path", 302, "/jar", "/jar/echo", true},
      {"temporary, same path", 307, "/jar", "/jar/echo", true},
      {"see other, other path", 303, "/jar", "/echo", false},
      {"temporary, other path", 307, "/jar", "/echo", false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cookie storage is shared, so crumbs from earlier cases may be sent too. A fresh name for
    // each case lets the search below find just its own.
    std::string name = "crumb" + std::to_string(++n);
    server.route("/jar/set", [c, name](const Request&) {
      auto answer = RedirectRoutes::redirect(c.status, c.location);
      answer.headers.push_back({"Set-Cookie", name + "=baked; Path=" + c.cookiePath});
      return answer;
    });
    auto post = request("/jar/set");
    post->appendPostData(*NSData::dataWithString("dough"));
    ASSERT_TRUE(runUntilReported(post));
    ASSERT_FALSE(post->error());
    std::string cookies = echoOf(post).header("cookie");
    EXPECT_EQ(cookies.find(name + "=baked") != std::string::npos, c.sent) << cookies;
  }
}

// Walks a chain of two redirects, stopping at each one. The first offer is accepted as it is, and
// the second may be replaced by another URL. The receiver can be the delegate or the queue, and
// the answer can come from a thread other than the main one.
TEST_F(Redirects, ReceiverThatConfirmsRedirectsDecidesWhereEachOneGoes) {
  struct Case {
    const char* name;
    bool throughQueue;
    bool elsewhere;
    bool answersFromAnotherThread;
  };
  const Case cases[] = {
      {"delegate continues", false, false, false},
      {"delegate sends it elsewhere", false, true, false},
      {"queue continues", true, false, false},
      {"answer from another thread", false, false, true},
  };
  RedirectRoutes::routeEcho(server, "/elsewhere");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string prefix = "/asked-" + std::to_string(++n);
    std::string first = RedirectRoutes::routeChain(server, prefix, 2, 302, "/echo");
    auto receiver = std::make_shared<ConfirmingReceiver>();
    auto get = request(first);
    if (c.throughQueue) {
      get->setQueue(receiver);
    } else {
      get->setDelegate(receiver.get());
    }
    bool reported = false;
    // Both outcomes set the flag, so a failure ends the last wait and is then shown by the error
    // check instead of by a timeout.
    get->setCompletionBlock([&] { reported = true; });
    get->setFailedBlock([&] { reported = true; });
    // Started directly because the test has to look at the request, and answer it, while it is
    // still under way.
    get->startAsynchronous();
    auto answer = [&](const std::string& url) {
      if (!c.answersFromAnotherThread) return get->redirectToURL(NSURL::URLWithString(url));
      // The thread is joined at once, so the answer has been given before the test goes on. Only
      // the calling thread differs from the other cases.
      std::thread([get, url] { get->redirectToURL(NSURL::URLWithString(url)); }).join();
    };

    ASSERT_TRUE(runMainLoopUntil([&] { return receiver->offered.size() == 1; }));
    EXPECT_EQ(receiver->offered[0], server.url(prefix + "/2"));
    // Nothing moves until the answer comes.
    runMainLoopFor(0.3);
    EXPECT_FALSE(reported);
    EXPECT_FALSE(get->isFinished());
    // The offered URL must not have been requested while the answer is outstanding.
    EXPECT_EQ(requestsTo(prefix + "/2"), 0);

    answer(receiver->offered[0]);
    ASSERT_TRUE(runMainLoopUntil([&] { return receiver->offered.size() == 2; }));
    EXPECT_EQ(receiver->offered[1], server.url("/echo"));
    // The receiver's URL wins over the offered one: the server named "/echo", but "/elsewhere" is
    // what gets requested. It still counts as the second redirect.
    answer(server.url(c.elsewhere ? "/elsewhere" : "/echo"));
    ASSERT_TRUE(runMainLoopUntil([&] { return reported; }));

    ASSERT_FALSE(get->error());
    EXPECT_TRUE(receiver->askedOnMainThread);
    EXPECT_EQ(get->redirectCount(), 2);
    EXPECT_EQ(echoOf(get).path, c.elsewhere ? "/elsewhere" : "/echo");
    EXPECT_EQ(get->originalURL()->absoluteString(), server.url(first));
    // The delegate was passed as a bare pointer, so it is cleared before the receiver goes out of
    // scope.
    get->setDelegate(nullptr);
  }
}

// A synchronous call must still ask its receiver, even when it occupies the main thread itself.
// Two hops mean two questions, both answered inside the callback, and the call returns with the
// final answer.
TEST_F(Redirects, SynchronousRequestFollowsTheRedirectsItsReceiverConfirms) {
  struct Case {
    const char* name;
    bool throughQueue;
    bool onAnotherThread;
  };
  const Case cases[] = {
      {"delegate, on the main thread", false, false},
      {"queue, on the main thread", true, false},
      {"delegate, on another thread", false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string first = RedirectRoutes::routeChain(server, "/sync-" + std::to_string(++n), 2, 302, "/echo");
    auto receiver = std::make_shared<ImmediateConfirmingReceiver>(true);
    auto get = request(first);
    if (c.throughQueue) {
      get->setQueue(receiver);
    } else {
      get->setDelegate(receiver.get());
    }
    if (c.onAnotherThread) {
      ASSERT_TRUE(runSynchronouslyOnAnotherThread(get));
    } else {
      get->startSynchronous();
    }

    EXPECT_TRUE(get->isFinished());
    ASSERT_FALSE(get->error());
    EXPECT_EQ(get->responseStatusCode(), 200);
    EXPECT_EQ(receiver->asked, 2);
    EXPECT_EQ(get->redirectCount(), 2);
    EXPECT_EQ(echoOf(get).path, "/echo");
    get->setDelegate(nullptr);
  }
}

// The receiver never answers, so cancelling is what ends the wait.
TEST_F(Redirects, CancelEndsASynchronousRequestWaitingForItsReceiver) {
  std::string first = RedirectRoutes::routeChain(server, "/unanswered", 1, 302, "/echo");
  ImmediateConfirmingReceiver silent(false);
  auto get = request(first);
  get->setDelegate(&silent);
  bool cancelled = false;
  ASSERT_TRUE(runSynchronouslyOnAnotherThread(get, [&] {
    // False means not yet: cancelling before the receiver was asked would test a request in
    // transfer and not one that is waiting.
    if (silent.asked == 0) return false;
    get->cancel();
    return cancelled = true;
  }));

  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(get->isCancelled());
  EXPECT_TRUE(get->isFinished());
  ASSERT_TRUE(get->error());
  EXPECT_EQ(get->error()->code(), RQRequestCancelledErrorType);
  EXPECT_EQ(requestsTo("/echo"), 0);
  get->setDelegate(nullptr);
}

// The delegate and the block are both told, once for each of the three hops, and on the main
// thread.
TEST_F(Redirects, EachFollowedRedirectIsAnnouncedOnTheMainThread) {
  std::string first = RedirectRoutes::routeChain(server, "/told", 3, 301, "/echo");
  RedirectCountingDelegate delegate;
  auto get = request(first);
  get->setDelegate(&delegate);
  int blocks = 0;
  bool blocksOnMainThread = true;
  get->setRequestRedirectedBlock([&] {
    ++blocks;
    blocksOnMainThread = blocksOnMainThread && NSThread::isMainThread();
  });
  ASSERT_TRUE(runUntilReported(get));
  ASSERT_FALSE(get->error());
  EXPECT_EQ(delegate.redirected, 3);
  EXPECT_EQ(blocks, 3);
  EXPECT_TRUE(delegate.toldOnMainThread);
  EXPECT_TRUE(blocksOnMainThread);
  EXPECT_EQ(get->originalURL()->absoluteString(), server.url(first));
  get->setDelegate(nullptr);
}

// The redirect has a body of its own, which must not end up in the file or in the delegate's data
// ahead of the payload.
TEST_F(Redirects, OnlyTheFinalAnswerReachesTheFileOrTheCaller) {
  struct Case {
    const char* name;
    bool allowResume;
    bool callerTakesData;
  };
  const Case cases[] = {
      {"download", false, false},
      {"resumable download", true, false},
      {"caller takes the data", false, true},
  };
  server.route("/payload", [](const Request&) { return Response::text("the real thing"); });
  RedirectRoutes::routeRedirect(server, "/fetch", 302, "/payload");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string destination = NSTemporaryDirectory() + "redirect-download";
    // A file left by an earlier run could pass for a download, or be continued in the resumable
    // case.
    std::filesystem::remove(destination);
    DataTakingDelegate taker;
    auto get = request("/fetch");
    if (c.callerTakesData) {
      get->setDelegate(&taker);
    } else {
      get->setDownloadDestinationPath(destination);
      get->setAllowResumeForFileDownloads(c.allowResume);
    }
    ASSERT_TRUE(runUntilReported(get));
    ASSERT_FALSE(get->error());
    if (c.callerTakesData) {
      EXPECT_EQ(taker.received, "the real thing");
      get->setDelegate(nullptr);
    } else {
      EXPECT_EQ(fileContents(destination), "the real thing");
      std::filesystem::remove(destination);
    }
  }
}

namespace {

// Holds one cached answer, for any URL it is asked about.
class OneAnswerCache : public AnsweringCacheBase {
 public:
  int defaultCachePolicy() const override { return 0; }
  // Offers the stored answer for one URL only. The two getters below ignore the URL they are
  // given, so this check is what sends the redirect's target to the network.
  bool canUseCachedDataForRequest(RQHTTPRequest* request) override {
    return request->url()->absoluteString() == cachedURL;
  }
  std::shared_ptr<NSDictionary> cachedResponseHeadersForURL(const NSURLPtr&) override { return headers; }
  std::string pathToCachedResponseDataForURL(const NSURLPtr&) override { return bodyPath; }
  // Storing and refreshing do nothing, so the final answer cannot replace the stored redirect.
  void storeResponseForRequest(RQHTTPRequest*, double) override {}
  void updateExpiryForRequest(RQHTTPRequest*, double) override {}

  std::string cachedURL;
  std::shared_ptr<NSDictionary> headers;
  std::string bodyPath;
};

}  // namespace

// A redirect served from the cache must be followed just like one from the server: the old address
// gets no request at all, and the echo answers over the network.
TEST_F(Redirects, CachedRedirectIsFollowedOverTheNetwork) {
  OneAnswerCache cache;
  cache.cachedURL = server.url("/old-home");
  cache.bodyPath = NSTemporaryDirectory() + "redirect-cached-body";
  std::ofstream(cache.bodyPath) << "moved";
  // The stored answer is a 301 whose status travels in a header of its own. The content length of
  // 5 matches the body "moved" written above.
  cache.headers = NSDictionary::withStringKeys({{"Location", NSStr("/echo")},
                                                {"Content-Length", NSStr("5")},
                                                {RQCachedResponseStatusCodeHeader, NSStr("301")}});
  auto get = RQHTTPRequest::requestWithURL(NSURL::URLWithString(cache.cachedURL), &cache);
  ASSERT_TRUE(runUntilReported(get));
  ASSERT_FALSE(get->error());
  EXPECT_EQ(get->redirectCount(), 1);
  EXPECT_EQ(get->responseStatusCode(), 200);
  EXPECT_EQ(echoOf(get).path, "/echo");
  EXPECT_EQ(requestsTo("/old-home"), 0);
  std::filesystem::remove(cache.bodyPath);
}

TEST_F(Redirects, SynchronousRequestFollowsRedirectsInsideTheCall) {
  std::string first = RedirectRoutes::routeChain(server, "/sync", 2, 303, "/echo");
  auto get = request(first);
  // Nothing runs the main loop afterwards, so both redirects must have been followed by the time
  // the call returns.
  get->startSynchronous();
  ASSERT_FALSE(get->error());
  EXPECT_EQ(get->redirectCount(), 2);
  EXPECT_EQ(echoOf(get).path, "/echo");
}

// The asynchronous counterpart of cancelling a waiting request: the receiver has been asked and
// has not answered when cancel() is called from the main thread.
TEST_F(Redirects, RequestWaitingForItsDelegatesAnswerCanStillBeCancelled) {
  RedirectRoutes::routeRedirect(server, "/undecided", 302, "/echo");
  ConfirmingReceiver receiver;
  auto get = request("/undecided");
  get->setDelegate(&receiver);
  bool failed = false;
  get->setFailedBlock([&] { failed = true; });
  get->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return receiver.offered.size() == 1; }));

  get->cancel();
  // Waits for the failed block as well as the finished state, so neither order of the two can end
  // the wait early.
  ASSERT_TRUE(runMainLoopUntil([&] { return failed && get->isFinished(); }));
  ASSERT_TRUE(get->error());
  EXPECT_EQ(get->error()->code(), RQRequestCancelledErrorType);
  EXPECT_EQ(requestsTo("/echo"), 0);
  get->setDelegate(nullptr);
}

// Even a 303 keeps HEAD; turning it into a GET would fetch a body the caller did not ask for.
TEST_F(Redirects, HeadRequestStaysHeadWhereAPostWouldBecomeGet) {
  for (int status : {301, 302, 303, 307}) {
    SCOPED_TRACE(status);
    std::string from = "/head-" + std::to_string(status);
    RedirectRoutes::routeRedirect(server, from, status, "/echo");
    auto head = request(from);
    head->setRequestMethod("HEAD");
    ASSERT_TRUE(runUntilReported(head));
    ASSERT_FALSE(head->error());
    EXPECT_EQ(head->redirectCount(), 1);
    // An answer to HEAD carries no body, so there is no echo to parse. The last entry in the
    // server's log shows the path and method instead.
    EXPECT_EQ(server.requests().back().path, "/echo");
    EXPECT_EQ(server.requests().back().method, "HEAD");
  }
}
