// NTLM handshakes of real requests against loopback servers and proxies
// that check the final message from the account's password: the account
// domain and where it comes from, the handshake kept on one connection,
// the credentials applied at most twice, the session record shared by
// several threads, bodies sent again with the answer, a Turkish desktop,
// and a queue's delegate answering for its request.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <thread>

#include "http/RQHTTPRequest.h"
#include "http/RQNetworkQueue.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSString.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/http/TestBodies.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/servers/NTLMRoutes.h"

namespace {

// The body a protected route is expected to return after a successful sign-in, except in the
// upload test, which passes its own responder.
constexpr const char kNTLMWelcome[] = "welcome";

// Each test gets a new fixture, with its own account, servers and request log. Tests register a
// protected route on the server, send requests, then read the log to see which handshake messages
// arrived and on which connections. Account changes have to come before the route is registered,
// so both sides use the same values.
class NTLMAuthentication : public ::testing::Test {
 protected:
  // Session credentials belong to the class, not to a request, and would outlive the test. Left in
  // place, they would let the next test start with a negotiate message and change the steps it
  // expects.
  void TearDown() override { RQHTTPRequest::clearSession(); }

  // Only builds the request; the caller adds credentials and starts it.
  std::shared_ptr<RQHTTPRequest> request(const std::string& path) {
    return RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url(path)));
  }

  // The URL names the origin, but the request goes to the server acting as the proxy. Routes and
  // the request log for these tests are therefore on the server.
  std::shared_ptr<RQHTTPRequest> proxiedRequest(const std::string& path) {
    auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString(origin.url(path)));
    proxied->setProxyHost("127.0.0.1");
    proxied->setProxyPort(server.port());
    return proxied;
  }

  // The NTLM header each request for `path` carried ("" without one,
  // else "negotiate", "answer" or "other").
  std::vector<std::string> stepsSentTo(const std::string& path, bool proxy = false) const {
    std::vector<std::string> steps;
    for (const auto& received : server.requests()) {
      if (received.path != path) continue;
      // Header names are looked up in lower case. The two message prefixes compared below differ
      // in a single letter, B against D, so a shorter comparison could not tell a negotiate
      // message from an answer.
      auto header = received.headers.find(proxy ? "proxy-authorization" : "authorization");
      if (header == received.headers.end()) {
        steps.push_back("");
      } else if (header->second.rfind("NTLM TlRMTVNTUAABAAAA", 0) == 0) {
        steps.push_back("negotiate");
      } else if (header->second.rfind("NTLM TlRMTVNTUAADAAAA", 0) == 0) {
        steps.push_back("answer");
      } else {
        steps.push_back("other");
      }
    }
    return steps;
  }

  // Filters the log just as stepsSentTo does, so the same index in both lists means the same
  // request: with the steps "", "negotiate", "answer", entries 1 and 2 are the connections that
  // carried the handshake.
  std::vector<int> connectionsOf(const std::string& path) const {
    std::vector<int> connections;
    for (const auto& received : server.requests()) {
      if (received.path == path) connections.push_back(received.connection);
    }
    return connections;
  }

  // Reads the account at the time of the call, so a user name changed earlier in the test is the
  // one sent.
  void giveTheAccount(RQHTTPRequest& sent) const {
    sent.setUsername(account.username);
    sent.setPassword(account.password);
    sent.setDomain(account.domain);
  }

  // Sent at once, with the server account's credentials.
  std::shared_ptr<RQHTTPRequest> sentWithTheAccount(const std::string& path) {
    auto sent = request(path);
    giveTheAccount(*sent);
    sent->startSynchronous();
    return sent;
  }

  // Together these make 8 * 15 = 120 requests, the total the threaded tests count against.
  static constexpr int kThreads = 8;
  static constexpr int kRequestsOnEachThread = 15;

  // Sends kRequestsOnEachThread requests (numbered from 0) on each of
  // kThreads threads that start together, and waits for all of them.
  void onEightThreads(const std::function<void(int)>& sendOne) {
    // Atomic because the workers raise it while the main thread polls it. sendOne also runs on all
    // the threads at once, so whatever it shares needs its own protection.
    std::atomic<int> threadsDone{0};
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        // Holds each thread until all eight have arrived, so that their first handshakes overlap.
        start.arrive_and_wait();
        for (int i = 0; i < kRequestsOnEachThread; ++i) sendOne(i);
        ++threadsDone;
      });
    }
    // Every request ends by its own time limit, so the threads end too.
    runMainLoopUntil([&] { return threadsDone == kThreads; }, 120);
    // The workers use this function's locals by reference, so they have to end before it returns.
    // Joining is also needed when the wait above runs out, since destroying a joinable thread
    // terminates the program.
    for (auto& thread : threads) thread.join();
  }

  static void expectAuthenticationNeeded(const std::shared_ptr<RQHTTPRequest>& failed) {
    // ASSERT leaves only this helper, so the error is not dereferenced when null, but the calling
    // test carries on.
    ASSERT_TRUE(failed->error());
    EXPECT_EQ(failed->error()->code(), RQAuthenticationErrorType);
  }

  // A request without a response string gives "", which makes a failed request a plain mismatch in
  // the comparison.
  static std::string body(const std::shared_ptr<RQHTTPRequest>& finished) {
    auto text = finished->responseString();
    return text ? text->str() : "";
  }

  NTLMRoutes::Account account;
  HTTPTestServer server;
  HTTPTestServer origin;
};

// Gives the account's credentials when a queue forwards the question.
class NTLMQueueDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  // The credentials have to be set before the retry is asked for, because the retry uses what the
  // request holds. They are written out here, so this delegate fits only routes protected with the
  // same account.
  void authenticationNeededForRequest(RQHTTPRequest* request) override {
    ++questions;
    request->setUsername("User");
    request->setPassword("Password");
    request->setDomain("Domain");
    request->retryUsingSuppliedCredentials();
  }
  // Announces the authentication question in addition to whatever the base class reports, and
  // leaves other names to it.
  bool respondsToSelector(const std::string& name) const override {
    return name == kAuthenticationNeeded || RQHTTPRequestDelegate::respondsToSelector(name);
  }
  int questions = 0;
};

}  // namespace

TEST_F(NTLMAuthentication, TheHandshakeRunsOnOneConnectionWithTheAccountDomainFromEverySource) {
  struct Case {
    const char* username;
    const char* domain;
  } cases[] = {
      {"User", "Domain"},
      {"Domain\\User", nullptr},  // the domain written before the name
      {"user", "DOMAIN"},  // names in another letter case
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case has its own path because the server's log keeps growing; a shared path would mix
    // the steps of several cases.
    std::string path = "/ntlm/" + std::to_string(n++);
    NTLMRoutes::routeProtected(server, path, account);
    auto sent = request(path);
    // Keeps one case's account out of the next. Otherwise the second request could skip the
    // unauthenticated first step and the expected list would not match.
    sent->setUseSessionPersistence(false);
    sent->setUsername(c.username);
    sent->setPassword("Password");
    // Without a domain of its own, the case has to get it from the user name: the literal
    // "Domain\\User" is one backslash at run time, splitting into Domain and User.
    if (c.domain) sent->setDomain(c.domain);
    sent->startSynchronous();
    SCOPED_TRACE(path);
    EXPECT_FALSE(sent->error());
    EXPECT_EQ(body(sent), kNTLMWelcome);
    EXPECT_EQ(sent->authenticationScheme(), "NTLM");
    EXPECT_EQ(sent->authenticationRealm(), "");
    // The negotiate message and the answer count as one each; the first request, sent without
    // credentials, does not count.
    EXPECT_EQ(sent->authenticationRetryCount(), 2);
    EXPECT_EQ(stepsSentTo(path), (std::vector<std::string>{"", "negotiate", "answer"}));
    auto connections = connectionsOf(path);
    ASSERT_EQ(connections.size(), 3u);
    // NTLM authenticates a connection, so the answer is valid only where its challenge was given.
    // The first request is not compared, since the handshake has not begun there.
    EXPECT_EQ(connections[1], connections[2]);
  }
}

TEST_F(NTLMAuthentication, WrongAccountsAreRefusedAndFailWithAuthenticationNeeded) {
  struct Case {
    const char* username;
    const char* password;
    const char* domain;
  } cases[] = {
      {"User", "wrong", "Domain"},
      {"User", "Password", "Elsewhere"},
      {"Domain\\\\User", "Password", nullptr},  // two backslashes: not split, no domain
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string path = "/refused/" + std::to_string(n++);
    NTLMRoutes::routeProtected(server, path, account);
    auto sent = request(path);
    sent->setUsername(c.username);
    sent->setPassword(c.password);
    if (c.domain) sent->setDomain(c.domain);
    sent->startSynchronous();
    SCOPED_TRACE(path);
    expectAuthenticationNeeded(sent);
    // A refused answer ends the request: with no delegate to ask, the same credentials are not
    // tried in a second handshake.
    EXPECT_EQ(stepsSentTo(path), (std::vector<std::string>{"", "negotiate", "answer"}));
    // Session persistence is left on here, so an empty store shows that credentials are recorded
    // only after they succeed. A kept entry would also disturb the next case.
    EXPECT_TRUE(RQHTTPRequest::sessionCredentialsStore()->count() == 0) << "refused credentials are not kept";
  }
}

TEST_F(NTLMAuthentication, AnAnswerOnAnotherConnectionIsRefused) {
  auto handshake = NTLMRoutes::handshake(account);
  // The server drops the connection after its challenge message, so the
  // answer has to come on a new one.
  server.route("/dropping", [handshake](const Request& received) {
    auto response = handshake(received);
    if (response.status == 401) {
      for (const auto& [name, value] : response.headers) {
        // The bare scheme name NTLM has 4 characters, so a value longer than 5 marks the response
        // that carries a challenge message. Closing after the first, bare challenge would not
        // separate the negotiate message from its answer.
        if (value.size() > 5) response.closeAfter = true;
      }
    }
    return response;
  });
  auto sent = sentWithTheAccount("/dropping");
  expectAuthenticationNeeded(sent);
  auto connections = connectionsOf("/dropping");
  ASSERT_EQ(connections.size(), 3u);
  // Confirms that the answer really used a new connection; without this, the refusal could have
  // had another cause.
  EXPECT_NE(connections[1], connections[2]);
}

TEST_F(NTLMAuthentication, AServerThatKeepsChallengingGetsTheCredentialsTwiceAtMost) {
  // Every request gets a challenge message, as if the handshake never ended.
  auto handshake = NTLMRoutes::handshake(account);
  server.route("/endless", [handshake](const Request& received) {
    // A copy, since the received request is const. Its header is replaced by a fixed negotiate
    // message, so the handshake always replies with a challenge, even to a final answer.
    Request negotiation = received;
    negotiation.headers["authorization"] = "NTLM TlRMTVNTUAABAAAAB4IIogAAAAAAAAAAAAAAAAAAAAA=";
    return handshake(negotiation);
  });
  auto sent = sentWithTheAccount("/endless");
  expectAuthenticationNeeded(sent);
  EXPECT_EQ(sent->authenticationRetryCount(), 2);
  // One request without credentials, one negotiate message and one answer; the challenge that
  // follows the answer ends the attempt instead of starting a fourth request.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(NTLMAuthentication, AProxyTakesItsOwnAccountOrFallsBackToTheServers) {
  struct Case {
    bool ownAccount;
  } cases[] = {{true}, {false}};
  // Set before the routes are registered, so that they challenge as a proxy. The client then
  // replies in the proxy-authorization header, which is why the steps are read with true below.
  account.proxy = true;
  int n = 0;
  for (const auto& c : cases) {
    std::string path = "/through/" + std::to_string(n++);
    NTLMRoutes::routeProtected(server, path, account);
    auto sent = proxiedRequest(path);
    sent->setUseSessionPersistence(false);
    if (c.ownAccount) {
      sent->setProxyUsername("User");
      sent->setProxyPassword("Password");
      sent->setProxyDomain("Domain");
    } else {
      // Only the server's credentials are set here, so the proxy's challenge can be answered only
      // by falling back to them.
      sent->setUsername("User");
      sent->setPassword("Password");
      sent->setDomain("Domain");
    }
    sent->startSynchronous();
    SCOPED_TRACE(path);
    EXPECT_FALSE(sent->error());
    EXPECT_EQ(body(sent), kNTLMWelcome);
    EXPECT_EQ(sent->proxyAuthenticationScheme(), "NTLM");
    EXPECT_EQ(stepsSentTo(path, true), (std::vector<std::string>{"", "negotiate", "answer"}));
  }
}

TEST_F(NTLMAuthentication, TheSessionRecordStartsTheNextRequestsHandshakeBeforeAnyChallenge) {
  NTLMRoutes::routeProtected(server, "/kept", account);
  auto first = request("/kept");
  first->setUsername("Domain\\User");
  first->setPassword("Password");
  first->startSynchronous();
  // The rest depends on the record that this sign-in leaves behind, so the test stops if it
  // failed.
  ASSERT_FALSE(first->error());

  // Carries no credentials, so it can succeed only through the session record.
  auto second = request("/kept");
  second->startSynchronous();
  EXPECT_FALSE(second->error());
  EXPECT_EQ(body(second), kNTLMWelcome);
  // Three steps belong to the first request and two to the second. An empty step in fourth place
  // would mean the second had waited to be challenged.
  EXPECT_EQ(stepsSentTo("/kept"), (std::vector<std::string>{"", "negotiate", "answer", "negotiate", "answer"}));
}

// Here both requests carry credentials of their own, with the domain still inside the user name,
// and the lookup has to match the recorded account in spite of that spelling.
TEST_F(NTLMAuthentication, ARequestWithADomainInItsUserNameFindsTheSessionRecordBeforeAnyChallenge) {
  NTLMRoutes::routeProtected(server, "/signed", account);
  for (int i = 0; i < 2; ++i) {
    auto sent = request("/signed");
    sent->setUsername("Domain\\User");
    sent->setPassword("Password");
    sent->startSynchronous();
    ASSERT_FALSE(sent->error());
    EXPECT_EQ(body(sent), kNTLMWelcome);
  }
  EXPECT_EQ(stepsSentTo("/signed"), (std::vector<std::string>{"", "negotiate", "answer", "negotiate", "answer"}))
      << "the second request starts its handshake without waiting for a challenge";
}

TEST_F(NTLMAuthentication, AQueuesDelegateAnswersForItsRequest) {
  NTLMRoutes::routeProtected(server, "/queued", account);
  NTLMQueueDelegate delegate;
  auto queue = RQNetworkQueue::queue();
  queue->setDelegate(&delegate);
  // Has neither credentials nor a delegate of its own, so the question can be answered only
  // through the queue.
  auto sent = request("/queued");
  queue->addOperation(sent);
  queue->go();
  // The queue works asynchronously, so the main loop has to run until the request is finished
  // before the results are read.
  ASSERT_TRUE(runMainLoopUntil([&] { return sent->isFinished(); }));
  EXPECT_FALSE(sent->error());
  EXPECT_EQ(body(sent), kNTLMWelcome);
  EXPECT_EQ(delegate.questions, 1);
  EXPECT_EQ(sent->domain(), "Domain");
  // The delegate is a local object and the queue was given its address, so the link is cut before
  // the object goes away.
  queue->setDelegate(nullptr);
}

// NTLM puts the user name in upper case before hashing it. Under Turkish rules i becomes a dotted
// capital İ, so "admin" would not give ADMIN and the hash would differ from the server's. The
// conversion must therefore ignore the locale.
TEST_F(NTLMAuthentication, AUserNameWithAnISignsInOnATurkishDesktop) {
  account.username = "admin";
  NTLMRoutes::routeProtected(server, "/turkish", account);
  ScopedLocale turkish(kTurkishLocale);
  auto sent = sentWithTheAccount("/turkish");
  EXPECT_FALSE(sent->error()) << sent->error()->localizedDescription();
  EXPECT_EQ(body(sent), kNTLMWelcome);
  EXPECT_EQ(stepsSentTo("/turkish"), (std::vector<std::string>{"", "negotiate", "answer"}));
}

TEST_F(NTLMAuthentication, EightThreadsOfSynchronousRequestsShareTheSessionRecord) {
  NTLMRoutes::routeProtected(server, "/shared", account);
  std::atomic<int> failures{0};
  onEightThreads([&](int i) {
    // Each thread signs in once; its later requests have no credentials of
    // their own, and the session record signs them in, while other
    // threads' handshakes run.
    auto sent = request("/shared");
    // Eight requests carry the account, one on each thread; the other 112 depend on the session
    // record. As each request is synchronous, a thread's first sign-in has ended before its second
    // request starts.
    if (i == 0) giveTheAccount(*sent);
    sent->startSynchronous();
    if (sent->error() || sent->responseStatusCode() != 200) ++failures;
  });
  EXPECT_EQ(failures, 0) << "of " << kThreads * kRequestsOnEachThread;

  // Catches a record that was dropped while the handshakes overlapped, even if every request got
  // through.
  EXPECT_GT(RQHTTPRequest::sessionCredentialsStore()->count(), 0u) << "the session record is kept";
  auto later = request("/shared");
  later->startSynchronous();
  EXPECT_FALSE(later->error());
  EXPECT_EQ(body(later), kNTLMWelcome);
}

// The refusal must leave no handshake state behind: the delegate's password needs a new negotiate
// message and a new challenge, so two full handshakes follow the first request.
TEST_F(NTLMAuthentication, TheRightPasswordAfterARefusalRunsAHandshakeOfItsOwn) {
  NTLMRoutes::routeProtected(server, "/second-try", account);
  NTLMQueueDelegate delegate;
  auto sent = request("/second-try");
  sent->setUsername(account.username);
  sent->setPassword("mistyped");
  sent->setDomain(account.domain);
  sent->setDelegate(&delegate);
  ASSERT_TRUE(runUntilReported(sent));
  EXPECT_FALSE(sent->error()) << sent->error()->localizedDescription();
  EXPECT_EQ(body(sent), kNTLMWelcome);
  // The mistyped password is tried first without asking; the single question comes after its
  // refusal.
  EXPECT_EQ(delegate.questions, 1);
  EXPECT_EQ(stepsSentTo("/second-try"), (std::vector<std::string>{"", "negotiate", "answer", "negotiate", "answer"}));
}

TEST_F(NTLMAuthentication, AWrongPasswordOnEightThreadsAlwaysEndsAsAuthenticationNeeded) {
  NTLMRoutes::routeProtected(server, "/refusing", account);
  std::mutex codesLock;
  std::map<int, int> codes;
  onEightThreads([&](int) {
    auto sent = request("/refusing");
    sent->setUsername(account.username);
    sent->setPassword("mistyped");
    sent->setDomain(account.domain);
    sent->startSynchronous();
    // Taken only after the request has ended, so the map is protected while the handshakes
    // themselves still run in parallel.
    std::lock_guard<std::mutex> lock(codesLock);
    ++codes[sent->error() ? static_cast<int>(sent->error()->code()) : 0];
  });
  // Success is counted under 0 and other failures under their own codes, so a single stray outcome
  // adds a second entry and the comparison fails. The one entry allowed has the count 120.
  EXPECT_EQ(codes, (std::map<int, int>{{RQAuthenticationErrorType, kThreads * kRequestsOnEachThread}}));
}

TEST_F(NTLMAuthentication, APostOrPutSendsItsBodyWholeWithTheHandshakesAnswer) {
  const std::string sentBody = sampleBody(300000);
  const std::string bodyFile = NSTemporaryDirectory() + "ntlm-body";
  // The temporary stream closes at the end of this statement, so the whole body is on disk before
  // a request streams it.
  std::ofstream(bodyFile, std::ios::binary) << sentBody;
  // Returns what the server received with the accepted request, so a body that was cut short, or
  // already used up by an earlier step of the handshake, shows in the response.
  auto echo = [](const Request& received) { return Response::text(received.body); };
  struct Case {
    const char* method;
    bool fromFile;
  } cases[] = {{"POST", false}, {"PUT", true}, {"POST", true}};
  int n = 0;
  for (const auto& c : cases) {
    std::string path = "/upload/" + std::to_string(n++);
    NTLMRoutes::routeProtected(server, path, account, echo);
    // Each case starts its handshake from a challenge.
    RQHTTPRequest::clearSession();
    auto sent = request(path);
    sent->setRequestMethod(c.method);
    if (c.fromFile) {
      // The body is read from the file, so sending it again means reading from the beginning
      // again; in the other case it is held in memory.
      sent->setShouldStreamPostDataFromDisk(true);
      sent->setPostBodyFilePath(bodyFile);
    } else {
      sent->appendPostData(*NSData::dataWithString(sentBody));
    }
    giveTheAccount(*sent);
    sent->startSynchronous();
    SCOPED_TRACE(path);
    EXPECT_FALSE(sent->error());
    EXPECT_EQ(sent->responseStatusCode(), 200);
    EXPECT_TRUE(body(sent) == sentBody) << "the server received " << body(sent).size() << " bytes";
    EXPECT_EQ(stepsSentTo(path), (std::vector<std::string>{"", "negotiate", "answer"}));
    auto connections = connectionsOf(path);
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[1], connections[2]);
    // The last request logged is the one with the answer, and it must still use the original
    // method after the repeats.
    EXPECT_EQ(server.requests().back().method, c.method);
  }
}

// The refusals have response bodies too, and these must not reach the destination. The resumable
// round matters separately, because there an existing file could be taken for a partial download
// and extended.
TEST_F(NTLMAuthentication, AFailedSignInLeavesTheDownloadDestinationAsItWas) {
  NTLMRoutes::routeProtected(server, "/report", account);
  const std::string destination = NSTemporaryDirectory() + "ntlm-report";
  for (bool resumable : {false, true}) {
    SCOPED_TRACE(resumable ? "resumable" : "whole");
    // Written anew for each round, so damage done in the first cannot affect the second.
    std::ofstream(destination, std::ios::binary | std::ios::trunc) << "previous good content";
    auto sent = request("/report");
    sent->setUsername(account.username);
    sent->setPassword("mistyped");
    sent->setDomain(account.domain);
    sent->setDownloadDestinationPath(destination);
    sent->setAllowResumeForFileDownloads(resumable);
    sent->startSynchronous();
    expectAuthenticationNeeded(sent);
    std::ifstream kept(destination, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "previous good content");
  }
  std::remove(destination.c_str());
}
