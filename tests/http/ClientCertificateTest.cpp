// A TLS loopback server that refuses clients without a certificate: a
// request gets through only while it holds a client identity.

#include <gtest/gtest.h>

#include "http/RQHTTPRequest.h"
#include "platform/net/HTTPClientIdentity.h"
#include "platform/net/HTTPTrustedCertificates.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/servers/ClientIdentityFiles.h"

namespace {

class ClientCertificate : public ::testing::Test {
 protected:
  void SetUp() override {
    server.requireClientCertificate();
    server.route("/hello", [](const Request&) { return Response::text("hello"); });
    // Trusting the server's own certificate leaves the client identity as the thing that decides
    // whether a request succeeds.
    HTTPTrustCertificateForHost(server.certificatePEM(), "127.0.0.1");
    auto files = writeClientIdentityFiles(folder.path());
    identity = HTTPClientIdentity::identityWithFiles(files.certificateFile, files.privateKeyFile);
  }

  std::shared_ptr<RQHTTPRequest> request() {
    auto r = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/hello")));
    // Each request opens a connection of its own. On a reused one the handshake would be that of
    // an earlier request, and a request without an identity could get through on another's.
    r->setShouldAttemptPersistentConnection(false);
    return r;
  }

  TemporaryHome folder;
  HTTPTestServer server{HTTPTestServer::Security::TLS};
  std::shared_ptr<HTTPClientIdentity> identity;
};

TEST_F(ClientCertificate, OnlyARequestHoldingAnIdentityIsLetIn) {
  auto without = request();
  without->startSynchronous();
  EXPECT_TRUE(without->error());

  auto with = request();
  with->setClientCertificateIdentity(identity);
  with->startSynchronous();
  ASSERT_FALSE(with->error()) << with->error()->localizedDescription();
  EXPECT_EQ(with->responseString()->description(), "hello");

  // Setting null takes the identity back, so this request must end like the one that never had
  // any.
  auto dropped = request();
  dropped->setClientCertificateIdentity(identity);
  dropped->setClientCertificateIdentity(nullptr);
  dropped->startSynchronous();
  EXPECT_TRUE(dropped->error());
}

TEST_F(ClientCertificate, CopiesAndHEADRequestsPresentTheSameIdentity) {
  auto original = request();
  original->setClientCertificateIdentity(identity);
  // Both are derived before either runs and the original is never started, so the identity has to
  // travel with the copying. A HEAD answer has no body, which is why only the status is compared.
  for (const auto& derived : {original->copyWithZone(), original->HEADRequest()}) {
    derived->startSynchronous();
    ASSERT_FALSE(derived->error()) << derived->error()->localizedDescription();
    EXPECT_EQ(derived->responseStatusCode(), 200);
  }
}

TEST_F(ClientCertificate, TheIdentityIsPresentedWhenTheServersCertificateIsNotChecked) {
  auto r = request();
  // Leaving the server's certificate unchecked must not change what the client presents for itself
  // in the same handshake.
  r->setValidatesSecureCertificate(false);
  r->setClientCertificateIdentity(identity);
  r->startSynchronous();
  ASSERT_FALSE(r->error()) << r->error()->localizedDescription();
  EXPECT_EQ(r->responseString()->description(), "hello");
}

}  // namespace
