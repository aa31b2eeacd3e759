// https requests through a proxy, whether the caller or a proxy script
// chose it: the TLS connection to the origin goes through the proxy, and
// the origin answers the request as sent to it directly.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/UniqueNames.h"
#include "platform/net/HTTPTrustedCertificates.h"
#include "tests/http/RequestTestSupport.h"
#include "tests/support/servers/SOCKSTestProxy.h"

namespace {

class HTTPSThroughProxy : public ::testing::Test {
 protected:
  void SetUp() override {
    HTTPTrustCertificateForHost(secure.certificatePEM(), "127.0.0.1");
    secure.route("/page", [](const Request&) { return Response::text("secret page"); });
  }
  void TearDown() override {
    for (const auto& path : files) std::remove(path.c_str());
  }

  NSURLPtr scriptChoosingTheProxy() {
    std::string path = uniqueTemporaryFilePath();
    std::string script = "function FindProxyForURL(url, host) { return 'SOCKS 127.0.0.1:" +
                         std::to_string(proxy.port()) + "'; }\n";
    NSData::dataWithString(script)->writeToFile(path, false);
    files.push_back(path);
    return NSURL::fileURLWithPath(path);
  }

  HTTPTestServer secure{HTTPTestServer::Security::TLS};
  SOCKSTestProxy proxy{secure.port()};
  std::vector<std::string> files;
};

}  // namespace

TEST_F(HTTPSThroughProxy, TheTLSConnectionGoesThroughTheProxy) {
  struct Case {
    const char* name;
    bool chosenByScript;
  };
  const Case cases[] = {{"the caller's proxy", false}, {"a proxy script's proxy", true}};
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = RQHTTPRequest::requestWithURL(NSURL::URLWithString(secure.url("/page")));
    // A connection of its own, so the proxy sees each request arrive.
    request->setShouldAttemptPersistentConnection(false);
    if (c.chosenByScript) {
      request->setPACurl(scriptChoosingTheProxy());
    } else {
      request->setProxyHost("127.0.0.1");
      request->setProxyPort(proxy.port());
      request->setProxyType(RQProxyTypeSOCKS);
    }
    ASSERT_TRUE(runUntilReported(request));
    ASSERT_FALSE(request->error()) << request->error()->localizedDescription();
    EXPECT_EQ(request->responseString()->str(), "secret page");
    EXPECT_EQ(request->proxyType(), RQProxyTypeSOCKS);

    ++sent;
    auto destinations = proxy.destinations();
    ASSERT_EQ(destinations.size(), sent);
    EXPECT_EQ(destinations.back(), "127.0.0.1:" + std::to_string(secure.port()));
    ASSERT_EQ(secure.requests().size(), sent);
    EXPECT_EQ(secure.requests().back().target, "/page");
  }
}
