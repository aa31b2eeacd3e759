// Server and proxy challenges answered by real requests against loopback
// servers that ask for Basic or Digest credentials: where the credentials
// come from, what is sent before any challenge, what is kept for the
// session, who is asked, and what ends a request that cannot answer.

#include <gtest/gtest.h>

#include <atomic>

#include "http/RQHTTPRequest.h"
#include "http/RQNetworkQueue.h"
#include "platform/foundation/NSString.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/AuthenticationRoutes.h"
#include "tests/support/servers/RedirectRoutes.h"

using AuthenticationRoutes::Account;
using AuthenticationRoutes::Scheme;

namespace {

constexpr const char kWelcome[] = "welcome";

// The same account is given to the route that asks and to the request that answers, so both sides
// agree on the credentials. The realm differs by role, so a check on the proxy's realm cannot pass
// on the server's.
Account account(Scheme scheme, const std::string& algorithm = "MD5", bool proxy = false) {
  Account result;
  result.scheme = scheme;
  result.username = "aladdin";
  result.password = "open sesame";
  result.algorithm = algorithm;
  result.proxy = proxy;
  result.realm = proxy ? "proxy realm" : "server realm";
  return result;
}

// gtest builds a new fixture, and so new servers, for each test, but the session's credentials
// belong to the request class and outlive it; hence the cleaning in TearDown. `server` asks for
// credentials, as the addressed server or as the proxy, and `origin` is the other server, named by
// proxied URLs or reached through a redirect.
class Authentication : public ::testing::Test {
 protected:
  // Clearing the session leaves the proxies' records: they go too, so that
  // no test meets a proxy record an earlier one left.
  void TearDown() override {
    RQHTTPRequest::clearSession();
    RQHTTPRequest::sessionProxyCredentialsStore()->removeAllObjects();
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& path, const std::string& prefix = "") {
    std::string url = server.url(path);
    if (!prefix.empty()) url.insert(url.find("://") + 3, prefix);
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(url));
  }

  // A request for another server's URL, sent through `server` as its proxy.
  std::shared_ptr<RQHTTPRequest> proxiedRequest(const std::string& path) {
    auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString(origin.url(path)));
    proxied->setProxyHost("127.0.0.1");
    proxied->setProxyPort(server.port());
    return proxied;
  }

  // Gives one entry for each request the server received on the path, in the order of its log,
  // with an empty string where no credentials came. The size therefore counts the round trips, and
  // the entries show which of them carried an answer. Requests of the whole test are included, so
  // cases that share a path add up.
  std::vector<std::string> headersSentTo(const std::string& path, const Account& sent) const {
    std::vector<std::string> headers;
    for (const auto& received : server.requests()) {
      if (received.path == path) headers.push_back(AuthenticationRoutes::credentialsHeader(received, sent));
    }
    return headers;
  }

  // A request without a response string yields "", so a failed request shows up as a mismatch in
  // the caller's comparison and not as a null dereference.
  static std::string body(const std::shared_ptr<RQHTTPRequest>& finished) {
    auto text = finished->responseString();
    return text ? text->str() : "";
  }

  // The ASSERT protects the dereferences below it, but it leaves only this helper: the calling
  // test goes on after a failure here. An empty description skips the check of the text.
  static void expectError(const std::shared_ptr<RQHTTPRequest>& failed, int code, const std::string& description) {
    ASSERT_TRUE(failed->error());
    EXPECT_EQ(failed->error()->code(), code);
    if (!description.empty()) {
      EXPECT_EQ(failed->error()->localizedDescription(), description);
    }
  }

  HTTPTestServer server;
  HTTPTestServer origin;
};

// Answers a challenge the way an application would: sets the credentials it
// was given and retries, or cancels when it has none; counts the questions.
class AnsweringDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  // An empty username is the signal to cancel; the password alone is never looked at to decide.
  AnsweringDelegate(std::string username, std::string password)
      : username_(std::move(username)), password_(std::move(password)) {}

  void authenticationNeededForRequest(RQHTTPRequest* request) override {
    ++serverQuestions;
    // The flag starts true and can only fall: a single server question off the main thread leaves
    // it false for good. Proxy questions do not touch it.
    onMainThread = onMainThread && NSThread::isMainThread();
    answer(request, false);
  }
  void proxyAuthenticationNeededForRequest(RQHTTPRequest* request) override {
    ++proxyQuestions;
    answer(request, true);
  }
  // Adds the two authentication callbacks to the names the base class reports; every other name is
  // left to the base.
  bool respondsToSelector(const std::string& name) const override {
    return name == kAuthenticationNeeded || name == kProxyAuthenticationNeeded ||
           RQHTTPRequestDelegate::respondsToSelector(name);
  }

  // Atomic, so the test's thread can read the counts whichever thread the callbacks ran on.
  std::atomic<int> serverQuestions{0};
  std::atomic<int> proxyQuestions{0};
  bool onMainThread = true;

 private:
  // Each question gets exactly one reply, a cancel or a retry. The credentials must be set before
  // the retry, which is what puts them to use.
  void answer(RQHTTPRequest* request, bool proxy) {
    if (username_.empty()) {
      request->cancelAuthentication();
      return;
    }
    if (proxy) {
      request->setProxyUsername(username_);
      request->setProxyPassword(password_);
    } else {
      request->setUsername(username_);
      request->setPassword(password_);
    }
    request->retryUsingSuppliedCredentials();
  }

  std::string username_;
  std::string password_;
};

}  // namespace

// Each case makes two round trips: a bare request that is challenged, then the answer. For Basic
// the algorithm is only a filler, as that scheme has none.
TEST_F(Authentication, AnswersServerAndProxyChallengesOfEveryScheme) {
  struct Case {
    Scheme scheme;
    const char* algorithm;
    bool proxy;
  } cases[] = {
      {Scheme::Basic, "MD5", false},   {Scheme::Digest, "MD5", false}, {Scheme::Digest, "MD5-sess", false},
      {Scheme::Digest, "SHA-256", false}, {Scheme::Basic, "MD5", true}, {Scheme::Digest, "MD5", true},
      {Scheme::Digest, "SHA-256", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A path of its own for each case, "/protected/0" to "/protected/6", keeps the header count
    // below to the requests of that case.
    std::string path = "/protected/" + std::to_string(n++);
    auto asked = account(c.scheme, c.algorithm, c.proxy);
    // The route is set on `server` for proxy cases too: the URL then names `origin`, but the
    // request is sent to `server` under the same path.
    AuthenticationRoutes::routeProtected(server, path, asked);
    auto sent = c.proxy ? proxiedRequest(path) : request(path);
    // Each case meets its challenge first: no proxy record of an earlier
    // case goes ahead of it.
    sent->setUseSessionPersistence(false);
    if (c.proxy) {
      sent->setProxyUsername(asked.username);
      sent->setProxyPassword(asked.password);
    } else {
      sent->setUsername(asked.username);
      sent->setPassword(asked.password);
    }
    sent->startSynchronous();
    SCOPED_TRACE(path + " " + c.algorithm + (c.proxy ? " proxy" : " server"));
    EXPECT_FALSE(sent->error());
    EXPECT_EQ(sent->responseStatusCode(), 200);
    EXPECT_EQ(body(sent), kWelcome);
    auto headers = headersSentTo(path, asked);
    // An ASSERT, because the next check reads the first entry and would be out of bounds on an
    // empty list.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], "") << "nothing is sent before the first challenge";
    EXPECT_EQ((c.proxy ? sent->proxyAuthenticationScheme() : sent->authenticationScheme()),
              c.scheme == Scheme::Basic ? "Basic" : "Digest");
    EXPECT_EQ((c.proxy ? sent->proxyAuthenticationRealm() : sent->authenticationRealm()), asked.realm);
    EXPECT_EQ((c.proxy ? sent->proxyAuthenticationRetryCount() : sent->authenticationRetryCount()), 1);
  }
}

// Four headers in both roles make eight runs: no challenge header at all, a scheme other than
// Basic and Digest, a quoted realm that is never closed, and a Digest challenge without the nonce
// it needs. All must end in the same error.
TEST_F(Authentication, AChallengeNobodyCanAnswerFailsWithTheAuthenticationObjectError) {
  const char* headers[] = {"", "Negotiate", "Basic realm=\"never closed", "Digest realm=\"no nonce\""};
  for (int proxy = 0; proxy < 2; ++proxy) {
    for (const char* header : headers) {
      std::string path = "/unanswerable";
      // The lambda outlives this turn of the loop, so it copies its captures; the copied pointer
      // stays valid because it points at a string literal.
      server.route(path, [header, proxy](const Request&) {
        auto response = Response::text("no");
        response.status = proxy ? 407 : 401;
        if (*header) response.headers.push_back({proxy ? "Proxy-Authenticate" : "WWW-Authenticate", header});
        return response;
      });
      auto sent = proxy ? proxiedRequest(path) : request(path);
      sent->setUsername("u");
      sent->setPassword("p");
      sent->startSynchronous();
      SCOPED_TRACE(header);
      expectError(sent, RQInternalErrorWhileApplyingCredentialsType,
                  "Failed to get authentication object from response headers");
    }
  }
}

TEST_F(Authentication, CredentialsComeFromTheURLThenTheMainRequestThenTheRequest) {
  auto asked = account(Scheme::Basic);
  AuthenticationRoutes::routeProtected(server, "/order", asked);

  // The two sources disagree and only the URL holds the right password, so a welcome proves that
  // the URL won. It also proves that "%20" was decoded, since the account's password contains a
  // space.
  auto fromURL = request("/order", "aladdin:open%20sesame@");
  fromURL->setUsername("aladdin");
  fromURL->setPassword("wrong");
  fromURL->startSynchronous();
  EXPECT_EQ(body(fromURL), kWelcome);

  auto main = request("/order");
  main->setUsername(asked.username);
  main->setPassword(asked.password);
  // The HEAD request is made after the main request has its credentials, and its own password is
  // wrong. With none in the URL, a 200 can only come from those of the main request.
  auto head = main->HEADRequest();
  head->setUsername("aladdin");
  head->setPassword("wrong");
  head->startSynchronous();
  EXPECT_FALSE(head->error());
  // The answer to a HEAD request has no body, so the status is compared here and not the welcome
  // text.
  EXPECT_EQ(head->responseStatusCode(), 200);
}

TEST_F(Authentication, APasswordInTheURLWaitsForAChallenge) {
  struct Case {
    const char* path;
    Scheme scheme;
    bool earlyCredentials;
  } cases[] = {
      {"/basic", Scheme::Basic, false},
      {"/digest", Scheme::Digest, false},
      {"/basic-early", Scheme::Basic, true},
  };
  for (const auto& c : cases) {
    // Credentials an earlier case had accepted would go first by right.
    RQHTTPRequest::clearSession();
    auto asked = account(c.scheme);
    AuthenticationRoutes::routeProtected(server, c.path, asked);
    auto withPassword = request(c.path, "aladdin:open%20sesame@");
    // Even with early credentials allowed, the third case expects a bare first request: no scheme
    // has been set, unlike in the test for Basic credentials below.
    withPassword->setShouldPresentCredentialsBeforeChallenge(c.earlyCredentials);
    withPassword->startSynchronous();
    EXPECT_EQ(body(withPassword), kWelcome) << c.path;
    auto sent = headersSentTo(c.path, asked);
    // Two entries are the challenged request and its answer; a password sent at once would have
    // left just one.
    ASSERT_EQ(sent.size(), 2u) << c.path;
    EXPECT_EQ(sent[0], "") << c.path << ": sent before the challenge";
    EXPECT_NE(sent[1], "") << c.path;
  }

  // A server that never asks never learns the password.
  server.route("/open", [](const HTTPTestServer::Request&) { return HTTPTestServer::Response::text(kWelcome); });
  auto unasked = request("/open", "aladdin:open%20sesame@");
  unasked->setShouldPresentCredentialsBeforeChallenge(false);
  unasked->startSynchronous();
  EXPECT_EQ(body(unasked), kWelcome);
  // A list holding one empty string says two things: the path was requested once, and that request
  // carried no credentials.
  EXPECT_EQ(headersSentTo("/open", account(Scheme::Basic)), std::vector<std::string>{""});
}

TEST_F(Authentication, BasicCredentialsGoBeforeAnyChallengeWhenTheSchemeIsKnown) {
  auto asked = account(Scheme::Basic);
  AuthenticationRoutes::routeProtected(server, "/early", asked);

  auto early = request("/early");
  early->setUsername(asked.username);
  early->setPassword(asked.password);
  // Naming the scheme is what lets the credentials go out with the first request; otherwise they
  // would wait for a challenge to name it.
  early->setAuthenticationScheme("Basic");
  early->startSynchronous();
  EXPECT_EQ(body(early), kWelcome);
  // Basic credentials are the Base64 form of username, colon and password, with nothing from the
  // server in them, so the whole header can be written down here. The single entry shows that no
  // challenge was met.
  EXPECT_EQ(headersSentTo("/early", asked), std::vector<std::string>{"Basic YWxhZGRpbjpvcGVuIHNlc2FtZQ=="});

  // A header the caller set is left as it is.
  auto own = request("/early");
  own->setUsername(asked.username);
  own->setPassword(asked.password);
  own->setAuthenticationScheme("Basic");
  // The request before this one had its credentials accepted; without the session they cannot take
  // part here.
  own->setUseSessionPersistence(false);
  own->addRequestHeader("Authorization", "Basic b3duOmhlYWRlcg==");
  own->startSynchronous();
  // Entry 0 belongs to the request above, so entry 1 is the first one sent by `own`. Only the
  // header is checked, not how the server answered it.
  EXPECT_EQ(headersSentTo("/early", asked).at(1), "Basic b3duOmhlYWRlcg==");
}

TEST_F(Authentication, AcceptedCredentialsAreSentBeforeTheChallengeOfTheNextRequest) {
  for (Scheme scheme : {Scheme::Basic, Scheme::Digest}) {
    std::string path = scheme == Scheme::Basic ? "/session/basic" : "/session/digest";
    auto asked = account(scheme);
    AuthenticationRoutes::routeProtected(server, path, asked);
    auto first = request(path);
    first->setUsername(asked.username);
    first->setPassword(asked.password);
    first->startSynchronous();
    ASSERT_EQ(body(first), kWelcome);

    // This request is given no credentials of its own, so what it sends must come from the session
    // that the first one filled.
    auto second = request(path);
    second->startSynchronous();
    EXPECT_EQ(body(second), kWelcome);
    auto headers = headersSentTo(path, asked);
    ASSERT_EQ(headers.size(), 3u) << "challenge, answer, and the second request answered at once";
    EXPECT_NE(headers[2], "");
  }
}

TEST_F(Authentication, RejectedCredentialsFailASynchronousRequestAndLeaveTheSession) {
  auto asked = account(Scheme::Digest);
  AuthenticationRoutes::routeProtected(server, "/rejecting", asked);
  auto rejected = request("/rejecting");
  rejected->setUsername(asked.username);
  rejected->setPassword("wrong");
  // Allowing the dialog changes nothing for a synchronous request: it still fails with the error
  // and does not wait for someone to answer.
  rejected->setShouldPresentAuthenticationDialog(true);
  rejected->startSynchronous();
  expectError(rejected, RQAuthenticationErrorType, "Authentication needed");
  EXPECT_EQ(headersSentTo("/rejecting", asked).size(), 2u) << "the rejected answer is not sent again";

  auto later = request("/rejecting");
  later->startSynchronous();
  expectError(later, RQAuthenticationErrorType, "Authentication needed");
  auto headers = headersSentTo("/rejecting", asked);
  // The log now holds the bare request, the rejected answer and the one request of `later`; the
  // size is asserted because entry 2 is read next.
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers[2], "") << "rejected credentials were not kept for the session";
}

TEST_F(Authentication, ARequestWithoutCredentialsThatMayNotAskFailsAtOnce) {
  auto asked = account(Scheme::Basic);
  AuthenticationRoutes::routeProtected(server, "/nobody", asked);
  // No credentials, delegate or block are set, so the challenge has nobody to go to. The request
  // must still report its end, or the run below would not succeed.
  auto alone = request("/nobody");
  ASSERT_TRUE(runUntilReported(alone));
  expectError(alone, RQAuthenticationErrorType, "Authentication needed");
}

TEST_F(Authentication, TheDelegateIsAskedOnTheMainThreadAndItsAnswerResumes) {
  auto asked = account(Scheme::Digest, "SHA-256");
  AuthenticationRoutes::routeProtected(server, "/ask", asked);
  auto delegate = std::make_shared<AnsweringDelegate>(asked.username, asked.password);
  auto sent = request("/ask");
  // The request is handed a raw pointer; the shared pointer in this scope keeps the delegate alive
  // until the request has reported.
  sent->setDelegate(delegate.get());
  ASSERT_TRUE(runUntilReported(sent));
  EXPECT_FALSE(sent->error());
  EXPECT_EQ(body(sent), kWelcome);
  // One question is enough: the request starts without credentials, is challenged, asks, and the
  // delegate's answer is accepted.
  EXPECT_EQ(delegate->serverQuestions, 1);
  EXPECT_TRUE(delegate->onMainThread);
}

TEST_F(Authentication, TheDelegateIsAskedAgainAfterRejectedCredentialsAndMayCancel) {
  for (bool proxy : {false, true}) {
    auto asked = account(Scheme::Basic, "MD5", proxy);
    std::string path = proxy ? "/again/proxy" : "/again/server";
    AuthenticationRoutes::routeProtected(server, path, asked);
    // An empty username makes this delegate cancel when asked, which ends the request with the
    // authentication error.
    auto delegate = std::make_shared<AnsweringDelegate>("", "");
    auto sent = proxy ? proxiedRequest(path) : request(path);
    sent->setDelegate(delegate.get());
    sent->setUsername("aladdin");
    sent->setPassword("wrong");
    // Both pairs are set in both turns, so the same lines serve either role; only the pair that
    // matches the challenge is rejected.
    sent->setProxyUsername("aladdin");
    sent->setProxyPassword("wrong");
    ASSERT_TRUE(runUntilReported(sent));
    SCOPED_TRACE(path);
    expectError(sent, RQAuthenticationErrorType, "Authentication needed");
    // The wrong credentials are tried first without a question. Only their rejection leads to one,
    // so the count is 1 although there were two challenges.
    EXPECT_EQ((proxy ? delegate->proxyQuestions : delegate->serverQuestions), 1);
    EXPECT_EQ(headersSentTo(path, asked).size(), 2u) << "the rejected credentials are not sent again";
  }
}

TEST_F(Authentication, TheBlockIsRunWhenTheDelegateDoesNotAnswer) {
  auto asked = account(Scheme::Basic, "MD5", true);
  AuthenticationRoutes::routeProtected(server, "/block", asked);
  auto sent = proxiedRequest("/block");
  std::weak_ptr<RQHTTPRequest> weak = sent;
  auto ran = std::make_shared<int>(0);
  // The request holds this block, so a strong pointer captured in it would form a cycle and keep
  // the request alive for ever. The counter is shared, so block and test can each outlive the
  // other.
  sent->setProxyAuthenticationNeededBlock([weak, ran, asked] {
    ++*ran;
    if (auto request = weak.lock()) {
      request->setProxyUsername(asked.username);
      request->setProxyPassword(asked.password);
      request->retryUsingSuppliedCredentials();
    }
  });
  ASSERT_TRUE(runUntilReported(sent));
  EXPECT_EQ(body(sent), kWelcome);
  EXPECT_EQ(*ran, 1);
}

TEST_F(Authentication, ARequestInAQueueNobodyAnswersForFailsInsteadOfWaiting) {
  auto asked = account(Scheme::Basic);
  AuthenticationRoutes::routeProtected(server, "/queued", asked);
  auto queue = RQNetworkQueue::queue();
  auto sent = request("/queued");
  auto reported = std::make_shared<bool>(false);
  sent->setFailedBlock([reported] { *reported = true; });
  queue->addOperation(sent);
  queue->go();
  // A request that waited for an answer would never set the flag, so the failure would appear here
  // as a loop that did not get its condition.
  ASSERT_TRUE(runMainLoopUntil([reported] { return *reported; }));
  expectError(sent, RQAuthenticationErrorType, "Authentication needed");
}

TEST_F(Authentication, CredentialsDoNotFollowARedirectToAnotherServer) {
  auto asked = account(Scheme::Basic);
  RedirectRoutes::routeEcho(origin, "/echo");
  for (int status : {302, 307}) {
    std::string path = "/moving/" + std::to_string(status);
    // The handler takes the place of the welcome and runs once the credentials are accepted, so
    // the redirect is met by a request that has already used them.
    AuthenticationRoutes::routeProtected(server, path, asked, [this, status](const Request&) {
      return RedirectRoutes::redirect(status, origin.url("/echo"));
    });
    for (bool early : {false, true}) {
      auto sent = request(path);
      sent->setUsername(asked.username);
      sent->setPassword(asked.password);
      sent->setUseSessionPersistence(false);
      // Covers both ways the header can get onto the request: set before the first send, or added
      // after a challenge. Neither may survive the redirect.
      if (early) sent->setAuthenticationScheme("Basic");
      sent->startSynchronous();
      SCOPED_TRACE(path + (early ? " sent early" : " after a challenge"));
      EXPECT_FALSE(sent->error());
      auto echo = RedirectRoutes::parseEcho(body(sent));
      EXPECT_EQ(echo.path, "/echo");
      // The echo lists the headers that `origin` received, so this looks at what really went over
      // the wire.
      EXPECT_FALSE(echo.hasHeader("authorization")) << echo.header("authorization");
    }
  }
}

TEST_F(Authentication, AServerRedirectedToThatAsksGetsNoneOfTheCredentials) {
  auto asked = account(Scheme::Basic);
  // The second server accepts the very same account, so any credentials passed on would succeed;
  // the error expected below shows that none were.
  AuthenticationRoutes::routeProtected(origin, "/guarded", asked);
  AuthenticationRoutes::routeProtected(server, "/leaving", asked, [this](const Request&) {
    return RedirectRoutes::redirect(302, origin.url("/guarded"));
  });
  auto sent = request("/leaving");
  sent->setUsername(asked.username);
  sent->setPassword(asked.password);
  sent->setUseSessionPersistence(false);
  sent->startSynchronous();
  expectError(sent, RQAuthenticationErrorType, "Authentication needed");
  // The request itself must have dropped them as well, so nothing is left to answer a later
  // challenge with.
  EXPECT_TRUE(sent->username().empty());
  EXPECT_TRUE(sent->password().empty());
}

// A server that calls every nonce it is answered with stale: a request
// renews a few times and then gives up, on the asynchronous road and on
// the synchronous one.
TEST_F(Authentication, ADigestServerThatCallsEveryNonceStaleEndsInFailure) {
  Account digest = account(Scheme::Digest);
  // A bare request gets a plain challenge, and one with credentials gets the same challenge marked
  // stale. Stale means that the nonce is too old but the credentials are not refused, so the
  // client may answer again with the new nonce; without a limit this would go round for ever.
  server.route("/stale", [digest](const Request& received) {
    auto response = AuthenticationRoutes::challenge(digest);
    if (!AuthenticationRoutes::credentialsHeader(received, digest).empty()) {
      for (auto& [name, value] : response.headers) {
        if (name == "WWW-Authenticate") value += ", stale=true";
      }
    }
    return response;
  });
  for (bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
    // The log keeps growing over both runs, so only the difference belongs to this one.
    std::size_t before = server.requests().size();
    auto renewing = request("/stale");
    renewing->setUsername(digest.username);
    renewing->setPassword(digest.password);
    renewing->setTimeOutSeconds(5);
    if (synchronous) {
      ASSERT_TRUE(runSynchronouslyOnAnotherThread(renewing));
    } else {
      ASSERT_TRUE(runUntilReported(renewing));
    }
    expectError(renewing, RQAuthenticationErrorType, "Authentication needed");
    std::size_t sent = server.requests().size() - before;
    // The first request, the one with the credentials, and a few renewals.
    EXPECT_GE(sent, 3u);
    // Six requests are the bare one, the first answer and at most four renewals; the lower bound
    // of three asks for at least one renewal.
    EXPECT_LE(sent, 6u);
  }
}
