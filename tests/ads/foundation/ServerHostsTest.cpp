/*
 * Checks where the client gets its server hosts and its trusted certificate from: built-in
 * defaults, replaced by environment variables. ORVServerHosts reads the environment when it is
 * reset and keeps the values, so a test sets its variables first and then calls
 * resetToEnvironment. The last test goes through a real connection to local servers, to show that
 * the configured certificate decides whether a page loads.
 */
#include "ads/foundation/ORVServerHosts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ads/foundation/ORVURLAdditions.h"
#include "ads/foundation/ORVURLConnection.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"
#include "tools/adserver/AdServer.h"

namespace {

// Clears the variables before and after each test, so that neither the developer's shell nor an
// earlier test decides the hosts. The reset has to follow the unsetting, because it is the reset
// that reads the environment.
class ServerHostsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
    ORVServerHosts::resetToEnvironment();
  }
  void TearDown() override {
    for (const char* name : kVariables) unsetenv(name);
    ORVServerHosts::resetToEnvironment();
  }
  static constexpr const char* kVariables[] = {"QUORLIN_AD_SERVER_HOST", "QUORLIN_OPM_AD_SERVER_HOST",
                                               "QUORLIN_BAD_AD_REPORT_HOST", "QUORLIN_AD_EVENT_HOST",
                                               "QUORLIN_AD_SCRIPT_HOST", "QUORLIN_AD_EXCHANGE_HOST",
                                               "QUORLIN_AD_SERVER_CERTIFICATE"};
  TemporaryHome home;
};

TEST_F(ServerHostsTest, VendorHostsUnlessTheEnvironmentNamesOthers) {
  EXPECT_EQ(ORVServerHosts::adServerHost(), "mads.orvane.com");
  EXPECT_EQ(ORVServerHosts::OPMAdServerHost(), "pubads.orvane.com");
  EXPECT_EQ(ORVServerHosts::badAdReportHost(), "adreport.orvane.com");
  EXPECT_EQ(ORVServerHosts::adEventHost(), "events.orvane.com");
  EXPECT_EQ(ORVServerHosts::adScriptHost(), "media.orvane.com");
  EXPECT_EQ(ORVServerHosts::SDKCorePageURL(), "https://mads.orvane.com/mads/static/sdk/native/sdk-core-v40.html");
  EXPECT_EQ(ORVServerHosts::OPMControllerPageURL(), "http://media.orvane.com/mads/static/sdk/native/controller.html");
  EXPECT_EQ(ORVServerHosts::adExchangeHost(), "ad.exchange.orvane.com");
  EXPECT_EQ(ORVServerHosts::trustedCertificatePEM(), "");

  setenv("QUORLIN_AD_SERVER_HOST", "127.0.0.1:8443", 1);
  setenv("QUORLIN_OPM_AD_SERVER_HOST", "opm.test:81", 1);
  setenv("QUORLIN_BAD_AD_REPORT_HOST", "", 1);  // empty counts as unset
  setenv("QUORLIN_AD_EVENT_HOST", "127.0.0.1:8080", 1);
  setenv("QUORLIN_AD_SCRIPT_HOST", "127.0.0.1:8081", 1);
  setenv("QUORLIN_AD_EXCHANGE_HOST", "127.0.0.1:8082", 1);
  // Read once: the environment changing later does not move the hosts.
  ORVServerHosts::resetToEnvironment();
  EXPECT_EQ(ORVServerHosts::adServerHost(), "127.0.0.1:8443");
  setenv("QUORLIN_AD_SERVER_HOST", "elsewhere.test", 1);
  EXPECT_EQ(ORVServerHosts::adServerHost(), "127.0.0.1:8443");
  EXPECT_EQ(ORVServerHosts::badAdReportHost(), "adreport.orvane.com");
  EXPECT_EQ(ORVServerHosts::adEventHost(), "127.0.0.1:8080");
  EXPECT_EQ(ORVServerHosts::adScriptHost(), "127.0.0.1:8081");
  // The page address is built from the configured ad server, port included, and uses https. The
  // controller page below follows the script host and uses http.
  EXPECT_EQ(ORVServerHosts::SDKCorePageURL(), "https://127.0.0.1:8443/mads/static/sdk/native/sdk-core-v40.html");
  EXPECT_EQ(ORVServerHosts::OPMControllerPageURL(), "http://127.0.0.1:8081/mads/static/sdk/native/controller.html");
  EXPECT_EQ(ORVServerHosts::adExchangeHost(), "127.0.0.1:8082");

  // The client's own checks follow the configuration.
  EXPECT_TRUE(orv_isSDKJavaScriptURL(*NSURL::URLWithString(ORVServerHosts::SDKCorePageURL())));
  // Once another ad server is configured, the page on the default host no longer counts as the
  // SDK's own.
  EXPECT_FALSE(orv_isSDKJavaScriptURL(
      *NSURL::URLWithString("https://mads.orvane.com/mads/static/sdk/native/sdk-core-v40.html")));
  EXPECT_TRUE(orv_isXFPURL(*NSURL::URLWithString("http://opm.test:81/gampad/ads")));
}

TEST_F(ServerHostsTest, HostNamesDropThePort) {
  // "::1" contains colons but no port, so it has to stay whole: cutting at its last colon would
  // leave just ":".
  struct Case {
    const char* host;
    const char* name;
  } cases[] = {{"127.0.0.1:8443", "127.0.0.1"}, {"ads.test", "ads.test"}, {"::1", "::1"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(ORVServerHosts::hostName(c.host), c.name) << c.host;
}

// Loads one URL through the client's transport.
class Loader : public ORVURLConnectionDelegate {
 public:
  NSErrorPtr connectionShouldRedirectToURL(ORVURLConnection&, const NSURLPtr&) override { return nullptr; }
  void connectionLoadDidReceiveRedirectResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {}
  // Declining cached responses keeps an earlier load of the same page from hiding a refused
  // connection.
  bool connectionLoadShouldUseCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {
    return false;
  }
  void connectionLoadDidReceiveCachedResponse(ORVURLConnection&, const std::shared_ptr<NSURLResponse>&) override {}
  // Success and failure both set ended, because load waits for that flag whichever way the
  // connection finishes.
  void connectionLoadDidFinish(ORVURLConnection&, const std::optional<std::string>& text, const NSURLPtr&) override {
    body = text.value_or("");
    ended = true;
  }
  void connectionLoadDidFail(ORVURLConnection&, const NSErrorPtr& failure, long long) override {
    error = failure;
    ended = true;
  }
  std::string body;
  NSErrorPtr error;
  bool ended = false;
};

// Starts the connection and runs the main loop until a delegate call has ended it. The local
// connection pointer keeps the connection alive during the wait, and the returned loader holds
// either the body or the error.
std::shared_ptr<Loader> load(const std::string& url) {
  auto loader = std::make_shared<Loader>();
  auto connection = std::make_shared<ORVURLConnection>();
  EXPECT_TRUE(connection->startWithURL(NSURL::URLWithString(url), loader));
  EXPECT_TRUE(runMainLoopUntil([&] { return loader->ended; }));
  return loader;
}

TEST_F(ServerHostsTest, TheTransportTrustsTheConfiguredCertificateAndNoOther) {
  // "localhost" keeps the trust given here away from other tests' servers.
  AdServer server, impostor;
  auto pageOn = [](const AdServer& s) {
    return "https://localhost:" + s.host().substr(s.host().rfind(':') + 1) + AdServer::kSDKCorePagePath;
  };
  // Loading has to fail before anything is configured. Otherwise the later success would not prove
  // that the certificate made the difference.
  auto untrusted = load(pageOn(server));
  ASSERT_TRUE(untrusted->error);

  std::string certificateFile = home.path() + "/certificate.pem";
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the reset below reads it.
  std::ofstream(certificateFile) << server.certificatePEM();
  setenv("QUORLIN_AD_SERVER_HOST", ("localhost:" + server.host().substr(server.host().rfind(':') + 1)).c_str(), 1);
  setenv("QUORLIN_AD_SERVER_CERTIFICATE", certificateFile.c_str(), 1);
  ORVServerHosts::resetToEnvironment();
  // The variable holds a path, while the accessor returns the contents of the file.
  EXPECT_EQ(ORVServerHosts::trustedCertificatePEM(), server.certificatePEM());

  auto trusted = load(pageOn(server));
  EXPECT_FALSE(trusted->error) << (trusted->error ? trusted->error->description() : "");
  // Looks for text from the page itself, since a missing error alone would not show that the right
  // content arrived.
  EXPECT_NE(trusted->body.find("ORMA_buildAdURL"), std::string::npos);

  // Another server on the same host with a certificate of its own is refused.
  auto other = load(pageOn(impostor));
  EXPECT_TRUE(other->error);
}

}  // namespace
