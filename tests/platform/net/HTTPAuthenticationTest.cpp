#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/NSString.h"
#include "platform/net/HTTPAuthentication.h"
#include "platform/net/HTTPChallenge.h"
#include "platform/net/HTTPCredentialKeys.h"
#include "platform/net/HTTPDigest.h"
#include "platform/net/NTLMMessages.h"

namespace {

std::shared_ptr<HTTPMessage> challengeResponse(int status, const std::string& header) {
  HTTPHeaderFields fields;
  if (!header.empty()) fields.set(status == 407 ? "Proxy-Authenticate" : "WWW-Authenticate", header);
  return HTTPMessage::responseMessage(status, "HTTP/1.1 " + std::to_string(status) + " Challenge", kHTTPVersion1_1,
                                      fields);
}

std::shared_ptr<HTTPMessage> getMessage(const std::string& url) {
  return HTTPMessage::requestMessage("GET", NSURL::URLWithString(url));
}

std::shared_ptr<NSDictionary> credentials(const std::string& user, const std::string& password) {
  return NSDictionary::withStringKeys(
      {{kCFHTTPAuthenticationUsername, NSStr(user)}, {kCFHTTPAuthenticationPassword, NSStr(password)}});
}

// The parameters of a "Digest ..." answer, as a server reads them.
std::map<std::string, std::string> answerParameters(const std::string& answer) {
  auto parsed = parseHTTPChallenges(answer);
  return parsed.empty() ? std::map<std::string, std::string>{} : parsed.front().parameters;
}

}  // namespace

TEST(HTTPChallenge, ReadsSeveralChallengesWithQuotedEscapesAndToken68) {
  auto challenges = parseHTTPChallenges(
      "Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\", Basic realm=\"simple\","
      " Bearer abc-123==, Digest realm=\"d\", nonce=\"n,1\"");
  ASSERT_EQ(challenges.size(), 4u);
  EXPECT_EQ(challenges[0].scheme, "Newauth");
  EXPECT_EQ(challenges[0].parameter("title"), "Login to \"apps\"");
  EXPECT_EQ(challenges[0].parameter("type"), "1");
  EXPECT_EQ(challenges[1].parameter("realm"), "simple");
  EXPECT_EQ(challenges[2].token68, "abc-123==");
  EXPECT_EQ(challenges[3].parameter("nonce"), "n,1");
}

TEST(HTTPChallenge, StopsAtTheFirstMalformedChallenge) {
  struct Case {
    const char* header;
    std::size_t wellFormed;
  } cases[] = {
      {"Basic realm=\"never closed", 0},
      {"Basic realm=\"a\", Digest realm=\"b, nonce=1", 1},
      {"Basic realm=", 1},  // read as a token68, harmless: no realm
      {"Basic realm=\"a\" junk, Digest realm=\"b\"", 0},
      {"", 0},
      {", ,", 0},
      {"=broken", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseHTTPChallenges(c.header).size(), c.wellFormed) << c.header;
  }
}

TEST(HTTPAuthentication, TakesTheStrongestChallengeItCanAnswer) {
  struct Case {
    int status;
    const char* header;
    const char* method;  // nullptr: no usable challenge
    const char* realm;
  } cases[] = {
      {401, "Basic realm=\"r\"", "Basic", "r"},
      {401, "basic realm=\"r\"", "Basic", "r"},
      {407, "Basic realm=\"proxy\"", "Basic", "proxy"},
      {401, "Basic realm=\"b\", Digest realm=\"d\", nonce=\"1\"", "Digest", "d"},
      {401, "Digest realm=\"m\", nonce=\"1\", Digest realm=\"s\", nonce=\"2\", algorithm=SHA-256", "Digest", "s"},
      {401, "Negotiate, NTLM, Basic realm=\"b\"", "NTLM", ""},
      {407, "Basic realm=\"b\", NTLM", "NTLM", ""},
      {401, "Digest realm=\"d\", nonce=\"1\", algorithm=SHA-512-256, Basic realm=\"b\"", "Basic", "b"},
      {401, "Digest realm=\"d\", nonce=\"1\", qop=\"auth-int\"", nullptr, nullptr},
      {401, "Digest realm=\"no nonce\"", nullptr, nullptr},
      {401, "Negotiate", nullptr, nullptr},
      {401, "Basic realm=\"unterminated", nullptr, nullptr},
      {401, "", nullptr, nullptr},
      {200, "Basic realm=\"r\"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto authentication = HTTPAuthentication::authenticationFromResponse(*challengeResponse(c.status, c.header));
    if (!c.method) {
      EXPECT_FALSE(authentication) << c.header;
      continue;
    }
    ASSERT_TRUE(authentication) << c.header;
    EXPECT_EQ(authentication->method(), c.method) << c.header;
    EXPECT_EQ(authentication->realm(), c.realm) << c.header;
    EXPECT_TRUE(authentication->isValid());
    EXPECT_TRUE(authentication->requiresUserNameAndPassword());
    EXPECT_EQ(authentication->requiresAccountDomain(), std::string(c.method) == "NTLM") << c.header;
  }
}

TEST(HTTPAuthentication, BasicWritesTheHeaderOfItsSide) {
  auto server = HTTPAuthentication::authenticationFromResponse(*challengeResponse(401, "Basic realm=\"WallyWorld\""));
  auto proxy = HTTPAuthentication::authenticationFromResponse(*challengeResponse(407, "Basic realm=\"proxy\""));
  auto message = getMessage("http://127.0.0.1/");
  ASSERT_TRUE(server->applyCredentials(*message, *credentials("Aladdin", "open sesame")));
  ASSERT_TRUE(proxy->applyCredentials(*message, *credentials("p\xc3\xa9", "x")));
  EXPECT_EQ(message->headerFieldValue("Authorization"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
  EXPECT_EQ(message->headerFieldValue("Proxy-Authorization"), "Basic cMOpOng=");
}

TEST(HTTPAuthentication, RefusesCredentialsWithoutNameOrPassword) {
  auto server = HTTPAuthentication::authenticationFromResponse(*challengeResponse(401, "Basic realm=\"r\""));
  auto message = getMessage("http://127.0.0.1/");
  auto nameOnly = NSDictionary::withStringKeys({{kCFHTTPAuthenticationUsername, NSStr("a")}});
  EXPECT_FALSE(server->applyCredentials(*message, *nameOnly));
  EXPECT_FALSE(message->headerFieldValue("Authorization"));
}

TEST(HTTPDigest, ComputesTheStandardsExamples) {
  // RFC 2617, 3.5 and RFC 7616, 3.9.1.
  HTTPDigest::Inputs old{"Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                         "dcd98b7102dd2f0e8b11d0f600bfb0c093", "0a4f113b", "00000001", "auth"};
  EXPECT_EQ(HTTPDigest::response(*HTTPDigest::algorithmNamed(std::nullopt), old), "6629fae49393a05397450978507c4ef1");

  HTTPDigest::Inputs in{"Mufasa", "http-auth@example.org", "Circle of Life", "GET", "/dir/index.html",
                        "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v", "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ",
                        "00000001", "auth"};
  EXPECT_EQ(HTTPDigest::response(*HTTPDigest::algorithmNamed("MD5"), in), "8ca523f5e9506fed4657c9700eebdbec");
  EXPECT_EQ(HTTPDigest::response(*HTTPDigest::algorithmNamed("SHA-256"), in),
            "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
  EXPECT_FALSE(HTTPDigest::algorithmNamed("SHA-512-256"));
}

TEST(HTTPAuthentication, DigestAnswersWithEveryParameterAndCountsNonces) {
  auto digest = HTTPAuthentication::authenticationFromResponse(*challengeResponse(
      401, "Digest realm=\"r\", qop=\"auth, auth-int\", algorithm=MD5-sess, nonce=\"abc\", opaque=\"op\\\"q\""));
  auto message = getMessage("http://127.0.0.1:8080/dir/index.html?x=1#part");
  ASSERT_TRUE(digest->applyCredentials(*message, *credentials("Mu\"fasa", "pw")));
  auto p = answerParameters(*message->headerFieldValue("Authorization"));
  EXPECT_EQ(p["username"], "Mu\"fasa");
  EXPECT_EQ(p["realm"], "r");
  EXPECT_EQ(p["uri"], "/dir/index.html?x=1");
  EXPECT_EQ(p["algorithm"], "MD5-sess");
  EXPECT_EQ(p["qop"], "auth");
  EXPECT_EQ(p["nc"], "00000001");
  EXPECT_EQ(p["opaque"], "op\"q");
  EXPECT_EQ(p["cnonce"].size(), 32u);
  HTTPDigest::Inputs in{"Mu\"fasa", "r", "pw", "GET", "/dir/index.html?x=1", "abc", p["cnonce"], "00000001", "auth"};
  EXPECT_EQ(p["response"], HTTPDigest::response(*HTTPDigest::algorithmNamed("MD5-sess"), in));

  ASSERT_TRUE(digest->applyCredentials(*message, *credentials("Mu\"fasa", "pw")));
  EXPECT_EQ(answerParameters(*message->headerFieldValue("Authorization"))["nc"], "00000002");
}

TEST(HTTPAuthentication, DigestThroughAProxyNamesTheAbsoluteURL) {
  auto digest = HTTPAuthentication::authenticationFromResponse(
      *challengeResponse(407, "Digest realm=\"p\", nonce=\"n\", qop=auth"));
  auto message = getMessage("http://127.0.0.1:9/a?b#c");
  ASSERT_TRUE(digest->applyCredentials(*message, *credentials("u", "p")));
  EXPECT_EQ(answerParameters(*message->headerFieldValue("Proxy-Authorization"))["uri"], "http://127.0.0.1:9/a?b");
}

TEST(HTTPAuthentication, DigestWithoutQualityOfProtectionUsesTheOriginalExchange) {
  auto digest = HTTPAuthentication::authenticationFromResponse(
      *challengeResponse(401, "Digest realm=\"testrealm@host.com\", nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\""));
  auto message = getMessage("http://127.0.0.1/dir/index.html");
  ASSERT_TRUE(digest->applyCredentials(*message, *credentials("Mufasa", "Circle Of Life")));
  auto p = answerParameters(*message->headerFieldValue("Authorization"));
  EXPECT_EQ(p.count("qop"), 0u);
  EXPECT_EQ(p.count("nc"), 0u);
  HTTPDigest::Inputs in{"Mufasa", "testrealm@host.com", "Circle Of Life", "GET", "/dir/index.html",
                        "dcd98b7102dd2f0e8b11d0f600bfb0c093", "", "", ""};
  EXPECT_EQ(p["response"], HTTPDigest::response(*HTTPDigest::algorithmNamed(std::nullopt), in));
}

TEST(HTTPAuthentication, ARenewedChallengeAfterCredentialsMeansTheyWereRejected) {
  struct Case {
    const char* renewed;
    bool appliedBefore;
    bool valid;
    int error;
  } cases[] = {
      {"Digest realm=\"r\", nonce=\"2\"", true, false, kHTTPAuthenticationBadPassword},
      {"Digest realm=\"r\", nonce=\"2\", stale=TRUE", true, true, 0},
      {"Digest realm=\"r\", nonce=\"2\"", false, true, 0},
      {"Basic realm=\"r\"", false, false, kHTTPAuthenticationTypeUnsupported},
      {"", true, false, kHTTPAuthenticationTypeUnsupported},
  };
  for (const auto& c : cases) {
    auto digest = HTTPAuthentication::authenticationFromResponse(
        *challengeResponse(401, "Digest realm=\"r\", nonce=\"1\", qop=auth"));
    auto message = getMessage("http://127.0.0.1/");
    if (c.appliedBefore) {
      ASSERT_TRUE(digest->applyCredentials(*message, *credentials("u", "p")));
    }
    digest->updateFromResponse(*challengeResponse(401, c.renewed));
    int error = 0;
    EXPECT_EQ(digest->isValid(&error), c.valid) << c.renewed;
    EXPECT_EQ(error, c.error) << c.renewed;
    if (!c.valid) {
      EXPECT_FALSE(digest->applyCredentials(*message, *credentials("u", "p")));
      continue;
    }
    // A new nonce starts its count again.
    ASSERT_TRUE(digest->applyCredentials(*message, *credentials("u", "p")));
    auto p = answerParameters(*message->headerFieldValue("Authorization"));
    EXPECT_EQ(p["nonce"], "2");
    EXPECT_EQ(p.count("qop"), 0u) << "the renewed challenge offers no qop";
  }
}

TEST(HTTPAuthentication, BasicCredentialsMetByANewBasicChallengeWereRejected) {
  auto basic = HTTPAuthentication::authenticationFromResponse(*challengeResponse(401, "Basic realm=\"r\""));
  auto message = getMessage("http://127.0.0.1/");
  ASSERT_TRUE(basic->applyCredentials(*message, *credentials("u", "wrong")));
  basic->updateFromResponse(*challengeResponse(401, "Basic realm=\"r\""));
  int error = 0;
  EXPECT_FALSE(basic->isValid(&error));
  EXPECT_EQ(error, kHTTPAuthenticationBadPassword);
}

namespace {

std::shared_ptr<NSDictionary> domainCredentials(const std::string& user, const std::string& password,
                                                const std::string& domain) {
  return NSDictionary::withStringKeys({{kCFHTTPAuthenticationUsername, NSStr(user)},
                                       {kCFHTTPAuthenticationPassword, NSStr(password)},
                                       {kCFHTTPAuthenticationAccountDomain, NSStr(domain)}});
}

// The NTLM message an answer header carries, and its type.
NTLM::Bytes ntlmMessage(const std::optional<std::string>& header) {
  if (!header || header->rfind("NTLM ", 0) != 0) return {};
  auto data = NSData::dataWithBase64EncodedString(header->substr(5));
  return data ? data->vector() : NTLM::Bytes{};
}

int ntlmType(const NTLM::Bytes& message) { return message.size() > 8 ? message[8] : 0; }

std::string serverChallengeMessage() {
  NTLM::Bytes message = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0, 2, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                         0x01, 0x02, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  return NSData(message).base64EncodedString();
}

}  // namespace

TEST(HTTPAuthentication, NTLMNegotiatesThenAnswersTheServersChallengeThenTakesARefusalAsRejection) {
  for (int status : {401, 407}) {
    SCOPED_TRACE(status);
    const char* header = status == 401 ? "Authorization" : "Proxy-Authorization";
    auto ntlm = HTTPAuthentication::authenticationFromResponse(*challengeResponse(status, "NTLM"));
    ASSERT_TRUE(ntlm);
    auto message = getMessage("http://127.0.0.1/");
    auto account = domainCredentials("User", "Password", "Domain");
    ASSERT_TRUE(ntlm->applyCredentials(*message, *account));
    EXPECT_EQ(ntlmType(ntlmMessage(message->headerFieldValue(header))), 1);

    ntlm->updateFromResponse(*challengeResponse(status, "NTLM " + serverChallengeMessage()));
    EXPECT_TRUE(ntlm->isValid()) << "the challenge message is the handshake's next step";
    ASSERT_TRUE(ntlm->applyCredentials(*message, *account));
    auto answer = ntlmMessage(message->headerFieldValue(header));
    EXPECT_EQ(ntlmType(answer), 3);

    ntlm->updateFromResponse(*challengeResponse(status, "NTLM"));
    int error = 0;
    EXPECT_FALSE(ntlm->isValid(&error));
    EXPECT_EQ(error, kHTTPAuthenticationBadPassword);
  }
}

TEST(HTTPAuthentication, AnObjectUsedAgainAfterItsHandshakeStartsANewOne) {
  auto ntlm = HTTPAuthentication::authenticationFromResponse(
      *challengeResponse(401, "NTLM " + serverChallengeMessage()));
  ASSERT_TRUE(ntlm);
  auto account = domainCredentials("User", "Password", "Domain");
  auto first = getMessage("http://127.0.0.1/a");
  ASSERT_TRUE(ntlm->applyCredentials(*first, *account));
  EXPECT_EQ(ntlmType(ntlmMessage(first->headerFieldValue("Authorization"))), 3);
  auto second = getMessage("http://127.0.0.1/b");
  ASSERT_TRUE(ntlm->applyCredentials(*second, *account));
  EXPECT_EQ(ntlmType(ntlmMessage(second->headerFieldValue("Authorization"))), 1);
}

TEST(HTTPAuthentication, AnotherRequestStartsItsOwnNTLMHandshakeAndLeavesTheFirstOnesAlone) {
  auto ntlm = HTTPAuthentication::authenticationFromResponse(*challengeResponse(401, "NTLM"));
  ASSERT_TRUE(ntlm);
  auto account = domainCredentials("User", "Password", "Domain");
  auto first = getMessage("http://127.0.0.1/a");
  ASSERT_TRUE(ntlm->applyCredentials(*first, *account));
  ntlm->updateFromResponse(*challengeResponse(401, "NTLM " + serverChallengeMessage()));

  // Between the first request's challenge and its answer, a second one
  // starts from the same account.
  auto other = ntlm->authenticationForAnotherRequest();
  ASSERT_NE(other, ntlm);
  auto second = getMessage("http://127.0.0.1/b");
  ASSERT_TRUE(other->applyCredentials(*second, *account));
  EXPECT_EQ(ntlmType(ntlmMessage(second->headerFieldValue("Authorization"))), 1);
  EXPECT_EQ(other->method(), "NTLM");

  ASSERT_TRUE(ntlm->applyCredentials(*first, *account));
  EXPECT_EQ(ntlmType(ntlmMessage(first->headerFieldValue("Authorization"))), 3) << "the first still answers";

  // A Digest nonce's count runs across requests: they share the object.
  auto digest = HTTPAuthentication::authenticationFromResponse(
      *challengeResponse(401, "Digest realm=\"r\", nonce=\"n\", qop=\"auth\""));
  ASSERT_TRUE(digest);
  EXPECT_EQ(digest->authenticationForAnotherRequest(), digest);
}

TEST(HTTPAuthentication, NTLMStepsAreBoundToTheirConnection) {
  auto message = getMessage("http://127.0.0.1/");
  EXPECT_FALSE(HTTPAuthentication::carriesConnectionBoundStep(*message));
  message->setHeaderFieldValue("Authorization", "Basic VXNlcjpQYXNzd29yZA==");
  EXPECT_FALSE(HTTPAuthentication::carriesConnectionBoundStep(*message));
  for (const char* header : {"Authorization", "Proxy-Authorization"}) {
    auto step = getMessage("http://127.0.0.1/");
    step->setHeaderFieldValue(header, "NTLM TlRMTVNTUAABAAAAB4IIogAAAAAAAAAAAAAAAAAAAAA=");
    EXPECT_TRUE(HTTPAuthentication::carriesConnectionBoundStep(*step)) << header;
  }

  EXPECT_TRUE(HTTPAuthentication::continuesConnectionBoundHandshake(
      *challengeResponse(401, "NTLM " + serverChallengeMessage())));
  EXPECT_TRUE(HTTPAuthentication::continuesConnectionBoundHandshake(
      *challengeResponse(407, "Basic realm=\"r\", NTLM " + serverChallengeMessage())));
  EXPECT_FALSE(HTTPAuthentication::continuesConnectionBoundHandshake(*challengeResponse(401, "NTLM")))
      << "a bare challenge starts a handshake or refuses an answer";
  EXPECT_FALSE(HTTPAuthentication::continuesConnectionBoundHandshake(*challengeResponse(401, "Basic realm=\"r\"")));
}

TEST(HTTPAuthentication, ProxyCredentialsForATunnelGoToTheTransportNotIntoAHeader) {
  for (const char* challenge : {"Basic realm=\"p\"", "Digest realm=\"p\", nonce=\"1\"", "NTLM"}) {
    SCOPED_TRACE(challenge);
    auto proxy = HTTPAuthentication::authenticationFromResponse(*challengeResponse(407, challenge));
    ASSERT_TRUE(proxy);
    auto secure = getMessage("https://127.0.0.1/");
    ASSERT_TRUE(proxy->applyCredentials(*secure, *domainCredentials("u", "p", "d")));
    EXPECT_FALSE(secure->headerFieldValue("Proxy-Authorization"));
    ASSERT_TRUE(secure->proxyTunnelCredentials());
    EXPECT_EQ(secure->proxyTunnelCredentials()->scheme, proxy->method());
    EXPECT_EQ(secure->proxyTunnelCredentials()->username, "u");
    EXPECT_EQ(secure->proxyTunnelCredentials()->password, "p");
    EXPECT_EQ(secure->proxyTunnelCredentials()->domain, "d");

    auto plain = getMessage("http://127.0.0.1/");
    ASSERT_TRUE(proxy->applyCredentials(*plain, *domainCredentials("u", "p", "d")));
    EXPECT_TRUE(plain->headerFieldValue("Proxy-Authorization"));
    EXPECT_FALSE(plain->proxyTunnelCredentials());
  }
}
