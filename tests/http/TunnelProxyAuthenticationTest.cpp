// https requests through an HTTP proxy that asks for credentials before it
// opens the tunnel: the proxy's challenge to CONNECT is answered through
// the same road as any other (request fields, session records, the
// delegate), the credentials go to the proxy on CONNECT, and the origin
// server, which records every header it receives, never sees them.

#include <gtest/gtest.h>

#include <memory>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/NSString.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/AuthenticationRoutes.h"
#include "tests/support/servers/ConnectTestProxy.h"
#include "tests/support/servers/NTLMRoutes.h"

namespace {

// Served by the origin alone, so a response with this body shows that the request got through the
// tunnel.
constexpr const char kOriginPage[] = "origin page";

enum class ProxyScheme { Basic, Digest, NTLM };

// The spelling has to equal what proxyAuthenticationScheme() reports, because the first test
// compares the two. The return after the switch covers a value outside the enumerators.
const char* nameOf(ProxyScheme scheme) {
  switch (scheme) {
    case ProxyScheme::Basic:
      return "Basic";
    case ProxyScheme::Digest:
      return "Digest";
    case ProxyScheme::NTLM:
      return "NTLM";
  }
  return "";
}

// Sets only the reason and leaves the status at the default of Response.
Response openTunnel() {
  Response response;
  response.reason = "Connection established";
  return response;
}

// Opens the tunnel only for a CONNECT that carries the proxy account's
// credentials in the scheme.
HTTPTestServer::Handler guardedTunnel(ProxyScheme scheme) {
  // NTLM takes several messages to authenticate, so its route is a handshake that calls the inner
  // handler once it is complete. Basic and Digest can be judged from one request, which the
  // handler below does.
  if (scheme == ProxyScheme::NTLM) {
    NTLMRoutes::Account account;
    account.proxy = true;
    return NTLMRoutes::handshake(account, [](const Request&) { return openTunnel(); });
  }
  AuthenticationRoutes::Account account;
  account.scheme = scheme == ProxyScheme::Basic ? AuthenticationRoutes::Scheme::Basic
                                                : AuthenticationRoutes::Scheme::Digest;
  account.username = "User";
  account.password = "Password";
  account.realm = "proxy realm";
  // Makes this a proxy's account: the client is to see status 407 and to answer in
  // Proxy-Authorization.
  account.proxy = true;
  // The account is captured by value because the handler outlives this function.
  return [account](const Request& request) {
    return AuthenticationRoutes::authorizes(request, account) ? openTunnel() : AuthenticationRoutes::challenge(account);
  };
}

class TunnelProxyAuthentication : public ::testing::Test {
 protected:
  void SetUp() override {
    origin.route("/page", [](const Request&) { return Response::text(kOriginPage); });
  }
  void TearDown() override {
    RQHTTPRequest::clearSession();
    // clearSession() keeps proxy records, so they are removed here; otherwise a later test could
    // find credentials it never supplied.
    RQHTTPRequest::sessionProxyCredentialsStore()->removeAllObjects();
  }

  // Gives the request no proxy credentials. A test adds them with giveProxyAccount(), or leaves
  // them out to see whether a session record or the delegate supplies them.
  std::shared_ptr<RQHTTPRequest> secureRequest(const ConnectTestProxy& proxy) {
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(origin.url("/page")));
    request->setValidatesSecureCertificate(false);
    request->setProxyHost("127.0.0.1");
    request->setProxyPort(proxy.port());
    return request;
  }

  // The domain is set for every scheme, but only NTLM has a use for it; Basic and Digest send no
  // domain.
  static void giveProxyAccount(const std::shared_ptr<RQHTTPRequest>& request, const std::string& password) {
    request->setProxyUsername("User");
    request->setProxyPassword(password);
    request->setProxyDomain("Domain");
  }

  // Every header field the origin received, of every request.
  bool originSawProxyCredentials() const {
    // The origin lives as long as the test, so in a loop over schemes this also looks at the
    // requests of the earlier rounds. The name is looked up in lower case, the form in which the
    // received headers are keyed.
    for (const auto& received : origin.requests()) {
      if (received.headers.count("proxy-authorization")) return true;
    }
    return false;
  }

  static std::string body(const std::shared_ptr<RQHTTPRequest>& finished) {
    auto text = finished->responseString();
    return text ? text->str() : "";
  }

  // Has to speak TLS: an https URL is what makes the request ask the proxy for a tunnel with
  // CONNECT.
  HTTPTestServer origin{HTTPTestServer::Security::TLS};
};

// Answers the proxy's question with the account.
class ProxyAccountDelegate : public NSObject, public RQHTTPRequestDelegate {
 public:
  void proxyAuthenticationNeededForRequest(RQHTTPRequest* request) override {
    ++questions;
    // The domain travels inside the user name here, as Domain\User, and setProxyDomain() is not
    // called. The request waits for an answer to its question, so the retry call must come after
    // both fields are set.
    request->setProxyUsername("Domain\\User");
    request->setProxyPassword("Password");
    request->retryUsingSuppliedCredentials();
  }
  // Adds the proxy question to the selectors the base class reports.
  bool respondsToSelector(const std::string& name) const override {
    return name == kProxyAuthenticationNeeded || RQHTTPRequestDelegate::respondsToSelector(name);
  }
  int questions = 0;
};

}  // namespace

TEST_F(TunnelProxyAuthentication, CredentialsGoToTheProxyOnConnectWithAndWithoutASessionRecord) {
  for (auto scheme : {ProxyScheme::Basic, ProxyScheme::Digest, ProxyScheme::NTLM}) {
    SCOPED_TRACE(nameOf(scheme));
    ConnectTestProxy proxy(origin.port(), guardedTunnel(scheme));

    auto first = secureRequest(proxy);
    giveProxyAccount(first, "Password");
    first->startSynchronous();
    EXPECT_FALSE(first->error()) << (first->error() ? first->error()->localizedDescription() : "");
    EXPECT_EQ(body(first), kOriginPage);
    EXPECT_EQ(first->proxyAuthenticationScheme(), nameOf(scheme));

    // The record kept for the proxy answers the CONNECT of the next
    // request, on a connection of its own.
    std::size_t connectsBefore = proxy.requests().size();
    auto second = secureRequest(proxy);
    // Keeps this request off the first one's tunnel. Reusing it would need no new CONNECT, and the
    // session record would go untested.
    second->setShouldAttemptPersistentConnection(false);
    second->startSynchronous();
    EXPECT_FALSE(second->error()) << (second->error() ? second->error()->localizedDescription() : "");
    EXPECT_EQ(body(second), kOriginPage);
    EXPECT_EQ(second->proxyAuthenticationRetryCount(), 0) << "no challenge reached the request";

    auto connects = proxy.requests();
    // Guards the comparisons below: without a new CONNECT, back() would still be one from the
    // first request.
    ASSERT_GT(connects.size(), connectsBefore);
    for (const auto& connect : connects) EXPECT_EQ(connect.method, "CONNECT");
    EXPECT_TRUE(connects.back().headers.count("proxy-authorization"));
    // Index connectsBefore - 1 is the last CONNECT of the first request. If that request had sent
    // none, at() would throw instead of reading out of range.
    EXPECT_NE(connects.back().connection, connects.at(connectsBefore - 1).connection);
    EXPECT_FALSE(originSawProxyCredentials());
    // Drops this scheme's records before the next round, so that its first request has to meet a
    // challenge. The framework calls TearDown() again at the end, which is harmless on empty
    // stores.
    TearDown();
  }
}

TEST_F(TunnelProxyAuthentication, WrongCredentialsForTheTunnelFailWithAuthenticationNeeded) {
  for (auto scheme : {ProxyScheme::Basic, ProxyScheme::Digest, ProxyScheme::NTLM}) {
    SCOPED_TRACE(nameOf(scheme));
    ConnectTestProxy proxy(origin.port(), guardedTunnel(scheme));
    auto sent = secureRequest(proxy);
    giveProxyAccount(sent, "wrong");
    sent->startSynchronous();
    ASSERT_TRUE(sent->error());
    EXPECT_EQ(sent->error()->code(), RQAuthenticationErrorType);
    EXPECT_EQ(sent->responseStatusCode(), 407);
    // A refused CONNECT opens no tunnel, so the origin must not have received anything, and the
    // 407 above can only be the proxy's.
    EXPECT_TRUE(origin.requests().empty());
    // Credentials the proxy turned down must not be kept for later requests.
    EXPECT_TRUE(RQHTTPRequest::sessionProxyCredentialsStore()->count() == 0);
  }
}

TEST_F(TunnelProxyAuthentication, TheProxysChallengeToConnectAsksTheDelegate) {
  ConnectTestProxy proxy(origin.port(), guardedTunnel(ProxyScheme::NTLM));
  ProxyAccountDelegate delegate;
  auto sent = secureRequest(proxy);
  sent->setDelegate(&delegate);
  ASSERT_TRUE(runUntilReported(sent));
  EXPECT_FALSE(sent->error());
  EXPECT_EQ(body(sent), kOriginPage);
  // The NTLM handshake takes more than one round, yet the delegate is to be asked only once.
  EXPECT_EQ(delegate.questions, 1);
  EXPECT_FALSE(originSawProxyCredentials());
}

TEST_F(TunnelProxyAuthentication, AProxyRecordFromAPlainRequestNeverReachesAnHttpsOrigin) {
  // A proxy that asks plain requests for Basic credentials and lets every
  // CONNECT through.
  AuthenticationRoutes::Account account;
  account.username = "u";
  account.password = "p";
  account.proxy = true;
  // The proxy answers the plain request itself with "forwarded", so that request never gets to the
  // origin, whose port merely completes the URL.
  ConnectTestProxy proxy(origin.port(), [account](const Request& request) {
    if (request.method == "CONNECT") return openTunnel();
    if (!AuthenticationRoutes::authorizes(request, account)) return AuthenticationRoutes::challenge(account);
    return Response::text("forwarded");
  });
  auto plain = RQHTTPRequest::requestWithURL(NSURL::URLWithString("http://127.0.0.1:" +
                                                                  std::to_string(origin.port()) + "/plain"));
  plain->setProxyHost("127.0.0.1");
  plain->setProxyPort(proxy.port());
  plain->setProxyUsername("u");
  plain->setProxyPassword("p");
  plain->startSynchronous();
  // The rest depends on this: the accepted credentials are now in the session store under the
  // proxy's host and port, where the https request will find them.
  ASSERT_EQ(body(plain), "forwarded");

  auto secure = secureRequest(proxy);
  secure->startSynchronous();
  EXPECT_EQ(body(secure), kOriginPage);
  EXPECT_FALSE(originSawProxyCredentials());
  auto received = proxy.requests();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().method, "CONNECT");
  // The proxy let this CONNECT through without asking, so the header came from the session record.
  // The text after "Basic " is the Base64 form of "u:p".
  EXPECT_EQ(received.back().headers["proxy-authorization"], "Basic dTpw");
}
