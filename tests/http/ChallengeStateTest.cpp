// What a request keeps of the challenges it met: the scheme under its
// registered name whatever letter case the server wrote, and nothing of a
// challenge once the request's URL changes.

#include <gtest/gtest.h>

#include <string>

#include "http/RQHTTPRequest.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/AuthenticationRoutes.h"

using AuthenticationRoutes::Account;
using AuthenticationRoutes::Scheme;

namespace {

constexpr const char kUser[] = "ann";
constexpr const char kPassword[] = "secret";
// "ann:secret" in Base64.
constexpr const char kBasicAnswer[] = "Basic YW5uOnNlY3JldA==";

// Session credentials belong to the RQHTTPRequest class rather than to one request, so they are
// cleared after each test; otherwise a later test could send an answer kept from an earlier one
// and never meet its challenge. The second server gives a request another URL to move to, with a
// challenge of its own.
class ChallengeState : public ::testing::Test {
 protected:
  void TearDown() override { RQHTTPRequest::clearSession(); }

  // Lets in the Basic answer for ann; challenges anything else with the
  // scheme spelled as given.
  void routeChallengingAs(const std::string& path, const std::string& spelling) {
    // The lambda holds its own copy of the spelling because the route is called after this method
    // has returned.
    server.route(path, [spelling](const Request& request) {
      auto sent = request.headers.find("authorization");
      if (sent != request.headers.end() && sent->second == kBasicAnswer) return Response::text("in");
      auto challenge = Response::text("credentials needed");
      challenge.status = 401;
      challenge.reason = "Unauthorized";
      challenge.headers.push_back({"WWW-Authenticate", spelling + " realm=\"loopback\""});
      return challenge;
    });
  }

  std::shared_ptr<RQHTTPRequest> request(const HTTPTestServer& at, const std::string& path) {
    auto made = RQHTTPRequest::requestWithURL(NSURL::URLWithString(at.url(path)));
    made->setUseCookiePersistence(false);
    return made;
  }

  // Counts what reached the first server only, requests answered with a 401 included.
  int requestsTo(const std::string& path) const {
    int count = 0;
    for (const auto& sent : server.requests()) count += sent.path == path;
    return count;
  }

  HTTPTestServer server;
  HTTPTestServer other;
};

}  // namespace

TEST_F(ChallengeState, SchemeKeepsItsRegisteredNameWhateverTheServersLetterCase) {
  for (const std::string spelling : {"basic", "BASIC", "bAsIc"}) {
    SCOPED_TRACE(spelling);
    // A path for each spelling keeps the counts apart: /basic, /BASIC and /bAsIc each start from
    // zero.
    std::string path = "/" + spelling;
    routeChallengingAs(path, spelling);
    auto challenged = request(server, path);
    // With session persistence on, a later spelling could send the answer kept from an earlier one
    // and skip the 401, and the count of two below would not hold.
    challenged->setUseSessionPersistence(false);
    challenged->setUsername(kUser);
    challenged->setPassword(kPassword);
    challenged->startSynchronous();
    ASSERT_EQ(challenged->responseStatusCode(), 200);
    EXPECT_EQ(challenged->authenticationScheme(), "Basic");
    // One request drew the 401 and a second carried the answer.
    ASSERT_EQ(requestsTo(path), 2);

    // Known to be Basic, a copy sends its credentials before any challenge.
    auto copy = challenged->copyWithZone();
    copy->startSynchronous();
    EXPECT_EQ(copy->responseStatusCode(), 200);
    EXPECT_EQ(requestsTo(path), 3);
  }
}

TEST_F(ChallengeState, NewURLDropsTheChallengeTheRequestWasWaitingOn) {
  Account basic;
  basic.username = kUser;
  basic.password = kPassword;
  AuthenticationRoutes::routeProtected(server, "/basic", basic);
  Account digest = basic;
  digest.scheme = Scheme::Digest;
  AuthenticationRoutes::routeProtected(other, "/digest", digest);

  auto waiting = request(server, "/basic");
  SilentCredentialsDelegate delegate;
  waiting->setDelegate(&delegate);
  // Both blocks set the same flag, so the wait below ends on failure too and the error check after
  // it can show the reason.
  bool reported = false;
  waiting->setCompletionBlock([&] { reported = true; });
  waiting->setFailedBlock([&] { reported = true; });
  waiting->startAsynchronous();
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.asked == 1; }));
  // Kept to compare by identity: after an equal URL the request must still hold this very object.
  auto challenge = waiting->requestAuthentication();
  ASSERT_TRUE(challenge);

  waiting->setURL(NSURL::URLWithString(server.url("/basic")));
  EXPECT_EQ(waiting->requestAuthentication(), challenge) << "an equal URL changes nothing";
  waiting->setURL(NSURL::URLWithString(other.url("/digest")));
  EXPECT_FALSE(waiting->requestAuthentication());
  EXPECT_FALSE(waiting->proxyAuthentication());

  // Answered now, the request meets the new server's own challenge.
  waiting->setUsername(kUser);
  waiting->setPassword(kPassword);
  waiting->retryUsingSuppliedCredentials();
  ASSERT_TRUE(runMainLoopUntil([&] { return reported; }));
  ASSERT_FALSE(waiting->error()) << waiting->error()->localizedDescription();
  EXPECT_EQ(waiting->responseString()->str(), "welcome");
  EXPECT_EQ(waiting->authenticationScheme(), "Digest");
  // The delegate is a local declared after the request, so it is destroyed first; the pointer to
  // it is taken back before that.
  waiting->setDelegate(nullptr);
}
