// Requests that find their proxy through a proxy auto-configuration script
// served by the loopback server (or read from a file): the script sends
// hosts under the proxied domain through the same loopback server acting as
// a proxy, and everything else directly.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "http/RQHTTPRequest.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/UniqueNames.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "tests/http/RequestTestSupport.h"

namespace {

// Sets the desktop's automatic proxy configuration for its lifetime.
class DesktopAutoConfiguration {
 public:
  // Writes the settings the proxy lookup reads. Tests that use it first assert the memory backend,
  // so the user's real settings are not touched.
  explicit DesktopAutoConfiguration(const std::string& scriptURL) : settings_(g_settings_new("org.gnome.system.proxy")) {
    g_settings_set_string(settings_, "mode", "auto");
    g_settings_set_string(settings_, "autoconfig-url", scriptURL.c_str());
  }
  ~DesktopAutoConfiguration() {
    // Back to the schema's defaults, so that requests made afterwards find no automatic
    // configuration.
    g_settings_reset(settings_, "mode");
    g_settings_reset(settings_, "autoconfig-url");
    g_object_unref(settings_);
  }
  static bool isInstalled() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // g_settings_new ends the process when the schema is not installed, so tests ask here first
    // and skip. The source itself is null where no schemas exist at all.
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
    // The lookup returned a reference that has to be given back; after that only the pointer's
    // value is compared.
    if (schema) g_settings_schema_unref(schema);
    return schema != nullptr;
  }

 private:
  GSettings* settings_;
};

// Configuration of the tests: a domain no resolver knows, so a request
// for it can only succeed through the proxy.
constexpr const char kProxiedDomain[] = "proxied.test";

class ProxyConfiguration : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/proxy.pac", [this](const Request&) {
      // Counts on a server thread while the test reads on its own, hence an atomic.
      ++scriptFetches;
      Response response = Response::text(script(), "application/x-ns-proxy-autoconfig");
      response.delayMs = scriptDelayMs;
      return response;
    });
    server.route("/page", [](const Request&) { return Response::text("page"); });
    server.route("/redirect", [this](const Request&) {
      Response response = Response::text("moved");
      response.status = 302;
      response.reason = "Found";
      // Leads to host "b" and not back to "a", so the second step is a request for another host
      // under the proxied domain.
      response.headers.emplace_back("Location", proxiedURL("/page", "b"));
      return response;
    });
  }

  void TearDown() override {
    for (const auto& path : files) std::remove(path.c_str());
  }

  // Proxied hosts go through the loopback server; the rest go directly.
  std::string script(const std::string& extra = "") const {
    return "function FindProxyForURL(url, host) {\n" + extra + "  if (shExpMatch(host, '*." + kProxiedDomain +
           "')) return 'PROXY 127.0.0.1:" + std::to_string(server.port()) + "; DIRECT';\n  return 'DIRECT';\n}\n";
  }

  std::string proxiedURL(const std::string& path, const std::string& host = "a") const {
    return "http://" + host + "." + kProxiedDomain + ":" + std::to_string(server.port()) + path;
  }

  NSURLPtr scriptFile(const std::string& contents) {
    std::string path = uniqueTemporaryFilePath();
    // Binary mode keeps the bytes as given, which matters for the script in ISO Latin-1.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    // Noted for TearDown, which removes the file even when the test ends early.
    files.push_back(path);
    return NSURL::fileURLWithPath(path);
  }

  std::shared_ptr<RQHTTPRequest> request(const std::string& url, NSURLPtr PACurl) {
    auto made = RQHTTPRequest::requestWithURL(NSURL::URLWithString(url));
    made->setPACurl(std::move(PACurl));
    return made;
  }

  NSURLPtr served(const std::string& scheme = "http") const {
    return NSURL::URLWithString(scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/proxy.pac");
  }

  // The target the server was sent for the path: an absolute URL when the
  // request came through the proxy.
  std::vector<std::string> targetsOf(const std::string& path) const {
    std::vector<std::string> targets;
    // Targets come out in the order in which the server lists its requests, which lets tests
    // compare routes step by step.
    for (const auto& sent : server.requests()) {
      if (sent.path == path) targets.push_back(sent.target);
    }
    return targets;
  }

  static void expectFinishedWith(const std::shared_ptr<RQHTTPRequest>& finished, const std::string& body) {
    // The description is read only when there is an error. A response without text counts as an
    // empty body, so the comparison fails instead of dereferencing null.
    EXPECT_EQ(finished->error(), nullptr) << (finished->error() ? finished->error()->localizedDescription() : "");
    auto text = finished->responseString();
    EXPECT_EQ(text ? text->str() : "", body);
  }

  HTTPTestServer server;
  std::atomic<int> scriptFetches{0};
  std::atomic<int> scriptDelayMs{0};
  std::vector<std::string> files;
};

TEST_F(ProxyConfiguration, ServedScriptSendsProxiedHostsThroughTheProxyAndOthersDirectly) {
  auto proxied = request(proxiedURL("/page"), served());
  ASSERT_TRUE(runUntilReported(proxied));
  expectFinishedWith(proxied, "page");
  // The script's answer is written into the request itself, where the test can read it.
  EXPECT_EQ(proxied->proxyHost(), "127.0.0.1");
  EXPECT_EQ(proxied->proxyPort(), server.port());
  EXPECT_EQ(proxied->proxyType(), RQProxyTypeHTTP);

  auto direct = request(server.url("/page"), served());
  ASSERT_TRUE(runUntilReported(direct));
  expectFinishedWith(direct, "page");
  EXPECT_EQ(direct->proxyHost(), "");
  EXPECT_EQ(direct->proxyPort(), 0);

  // The form of the target tells the route: an absolute URL came through the proxy, a bare path
  // came directly.
  EXPECT_EQ(targetsOf("/page"), (std::vector<std::string>{proxiedURL("/page"), "/page"}));
  // Nothing is kept between requests: each fetched the script.
  EXPECT_EQ(scriptFetches, 2);
}

TEST_F(ProxyConfiguration, ScriptURLsOfEveryFormThatIsRead) {
  // The padding is one long comment after the script. If reading stopped early the comment would
  // stay open, the script would not parse, and the proxied host could not be reached.
  std::string padded = script() + "/*" + std::string(40000, 'p') + "*/\n";
  // Not valid UTF-8: read as ISO Latin-1.
  std::string latin1 = "// caf\xe9 \xe0 la carte\n" + script();
  struct Case {
    const char* name;
    NSURLPtr PACurl;
  };
  const std::vector<Case> cases = {
      {"served, scheme in capitals", served("HTTP")},
      {"file of 40000 bytes", scriptFile(padded)},
      {"file in ISO Latin-1", scriptFile(latin1)},
  };
  for (const auto& c : cases) {
    auto proxied = request(proxiedURL("/page"), c.PACurl);
    ASSERT_TRUE(runUntilReported(proxied)) << c.name;
    expectFinishedWith(proxied, "page");
    EXPECT_EQ(proxied->proxyPort(), server.port()) << c.name;
  }
  EXPECT_EQ(targetsOf("/page").size(), cases.size());
  // A proxied host has no address of its own, so success already implies the proxy; the targets
  // confirm it for each form.
  for (const auto& target : targetsOf("/page")) EXPECT_EQ(target, proxiedURL("/page"));
}

TEST_F(ProxyConfiguration, ScriptsThatCannotBeUsedLeaveTheRequestDirect) {
  struct Case {
    const char* name;
    NSURLPtr PACurl;
  };
  const std::vector<Case> cases = {
      {"throws", scriptFile("function FindProxyForURL(url, host) { throw new Error('broken'); }")},
      {"returns nothing", scriptFile("function FindProxyForURL(url, host) { }")},
      {"loops for ever", scriptFile("function FindProxyForURL(url, host) { for (;;) {} }")},
      {"missing file", NSURL::fileURLWithPath(uniqueTemporaryFilePath())},
      {"not a script", scriptFile("\x01\x02 <html>")},
      {"ftp URL", NSURL::URLWithString("ftp://127.0.0.1:" + std::to_string(server.port()) + "/proxy.pac")},
  };
  for (const auto& c : cases) {
    auto direct = request(server.url("/page"), c.PACurl);
    direct->setTimeOutSeconds(2);
    // A longer wait than the request's own time-out, as the script may use up its time before the
    // page is fetched.
    ASSERT_TRUE(runUntilReported(direct, 20)) << c.name;
    expectFinishedWith(direct, "page");
    EXPECT_EQ(direct->proxyHost(), "") << c.name;
  }
  for (const auto& target : targetsOf("/page")) EXPECT_EQ(target, "/page");
  // The ftp URL names the path and port of the script that is served, so a count of 0 shows that
  // it was not fetched over HTTP instead.
  EXPECT_EQ(scriptFetches, 0);
}

TEST_F(ProxyConfiguration, WithoutTheEvaluatorScriptsAreIgnoredAndTheLogSaysWhyOnce) {
  std::string missing = uniqueTemporaryFilePath();
  // A path at which nothing exists. The setting is static, shared by the whole process, and is set
  // again before the checks below.
  ProxyAutoConfiguration::setEvaluatorPath(missing);
  LogCapture log;
  std::vector<std::shared_ptr<RQHTTPRequest>> requests;
  // One script from a file and one from the server, to show that neither source gets round the
  // need for an evaluator.
  for (const auto& PACurl : {scriptFile(script()), served()}) {
    auto direct = request(server.url("/page"), PACurl);
    ASSERT_TRUE(runUntilReported(direct));
    requests.push_back(direct);
  }
  ProxyAutoConfiguration::setEvaluatorPath("");

  for (const auto& direct : requests) {
    expectFinishedWith(direct, "page");
    EXPECT_EQ(direct->proxyHost(), "");
  }
  int reasons = 0;
  // A comparison adds 1 for a line that has the text and 0 for another, so the sum is the number
  // of such lines.
  for (const auto& line : log.lines()) reasons += line.find("No proxy script evaluator at " + missing) != std::string::npos;
  EXPECT_EQ(reasons, 1) << "one line says why the scripts are ignored";
}

TEST_F(ProxyConfiguration, ScriptPastItsMemoryBoundLeavesRequestsDirectAndTheLogSaysWhyOnce) {
  // Would send every request through the proxy, after taking a gigabyte.
  const std::string hoarding = script(
      "  var kept = [];\n"
      "  for (var i = 0; i < 8; ++i) kept.push(new Uint8Array(128 * 1024 * 1024).fill(i + 1));\n"
      "  return 'PROXY 127.0.0.1:" + std::to_string(server.port()) + "';\n");
  LogCapture log;
  auto PACurl = scriptFile(hoarding);
  // Run twice with the same script: the second request must go directly as well, but must not log
  // the reason again.
  for (int i = 0; i < 2; ++i) {
    auto direct = request(server.url("/page"), PACurl);
    // A generous time-out, so that the memory bound and not the clock stops the script.
    direct->setTimeOutSeconds(60);
    ASSERT_TRUE(runUntilReported(direct, 120));
    expectFinishedWith(direct, "page");
    EXPECT_EQ(direct->proxyHost(), "");
  }
  for (const auto& target : targetsOf("/page")) EXPECT_EQ(target, "/page");
  int reasons = 0;
  for (const auto& line : log.lines()) reasons += line.find("more than its 512 MB of memory") != std::string::npos;
  EXPECT_EQ(reasons, 1) << "one line says why the script was stopped";
}

TEST_F(ProxyConfiguration, RequestWithoutATimeOutStillRunsItsScript) {
  struct Case {
    const char* name;
    NSURLPtr PACurl;
  };
  const std::vector<Case> cases = {{"served", served()}, {"file", scriptFile(script())}};
  for (const auto& c : cases) {
    auto proxied = request(proxiedURL("/page"), c.PACurl);
    // Zero stands for no time-out. It must not be passed on as zero time for fetching and running
    // the script, or the proxied host would not be found.
    proxied->setTimeOutSeconds(0);
    ASSERT_TRUE(runUntilReported(proxied)) << c.name;
    expectFinishedWith(proxied, "page");
    EXPECT_EQ(proxied->proxyPort(), server.port()) << c.name;
  }
  EXPECT_EQ(targetsOf("/page"), std::vector<std::string>(cases.size(), proxiedURL("/page")));
}

TEST_F(ProxyConfiguration, CallersProxyIsKeptEvenWithoutAPort) {
  auto direct = request(server.url("/page"), served());
  // A host alone already counts as the caller's choice, so the script is not fetched. Without a
  // port the request does not use that proxy either and goes directly.
  direct->setProxyHost("127.0.0.1");
  ASSERT_TRUE(runUntilReported(direct));
  expectFinishedWith(direct, "page");
  EXPECT_EQ(scriptFetches, 0);
  EXPECT_EQ(targetsOf("/page"), std::vector<std::string>{"/page"});
}

TEST_F(ProxyConfiguration, SynchronousRequestFetchesItsScriptFirst) {
  auto proxied = request(proxiedURL("/page"), served());
  // Returns only when the script has been fetched and run and the page has arrived, with no main
  // loop turned by the test.
  proxied->startSynchronous();
  expectFinishedWith(proxied, "page");
  EXPECT_EQ(scriptFetches, 1);
  EXPECT_EQ(targetsOf("/page"), std::vector<std::string>{proxiedURL("/page")});
}

TEST_F(ProxyConfiguration, RedirectGoesThroughTheSameProxy) {
  auto proxied = request(proxiedURL("/redirect"), served());
  ASSERT_TRUE(runUntilReported(proxied));
  expectFinishedWith(proxied, "page");
  EXPECT_EQ(targetsOf("/page"), std::vector<std::string>{proxiedURL("/page", "b")});
  // One fetch serves both steps: the redirected request keeps the proxy found for the first.
  EXPECT_EQ(scriptFetches, 1);
}

TEST_F(ProxyConfiguration, RequestsWaitingForScriptsDoNotStarveTheirDownloads) {
  auto queue = RQHTTPRequest::sharedQueue();
  const long width = queue->maxConcurrentOperationCount();
  ASSERT_GT(width, 0);
  scriptDelayMs = 200;
  std::vector<std::shared_ptr<RQHTTPRequest>> waiting;
  auto reported = std::make_shared<std::atomic<int>>(0);
  // Fills every place of the shared queue with requests waiting for a script. If the downloads
  // needed places in the same queue, none could start and the requests would wait for each other.
  for (long i = 0; i < width; ++i) {
    auto made = request(proxiedURL("/page"), served());
    // The blocks share ownership of the counter, so one that runs after the test has returned
    // still writes to live memory. Either outcome counts as reported.
    made->setCompletionBlock([reported] { ++*reported; });
    made->setFailedBlock([reported] { ++*reported; });
    waiting.push_back(made);
    made->startAsynchronous();
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return *reported == static_cast<int>(width); }, 20));
  for (const auto& finished : waiting) expectFinishedWith(finished, "page");
  EXPECT_EQ(scriptFetches, width);
  // The width may differ while requests wait for their scripts, but must end where it began, or
  // later requests would run too many or too few at once.
  EXPECT_EQ(queue->maxConcurrentOperationCount(), width);
}

TEST_F(ProxyConfiguration, CancellingWhileTheScriptDownloadsGivesBackTheQueueSlot) {
  auto queue = RQHTTPRequest::sharedQueue();
  const long width = queue->maxConcurrentOperationCount();
  // One second of delay leaves room to cancel while the script is still on its way.
  scriptDelayMs = 1000;
  auto cancelled = request(proxiedURL("/page"), served());
  auto reported = std::make_shared<bool>(false);
  cancelled->setFailedBlock([reported] { *reported = true; });
  cancelled->startAsynchronous();
  // The count rises when the server receives the request for the script, so from here the download
  // is under way.
  ASSERT_TRUE(runMainLoopUntil([&] { return scriptFetches == 1; }));
  cancelled->cancel();
  ASSERT_TRUE(runMainLoopUntil([&] { return *reported; }));
  EXPECT_EQ(cancelled->error()->code(), RQRequestCancelledErrorType);
  EXPECT_TRUE(runMainLoopUntil([&] { return queue->maxConcurrentOperationCount() == width; }));
  // Outlasts the delayed answer of 1000 ms. A script that arrives after the cancellation must
  // neither send the page request nor change the width a second time.
  runMainLoopFor(1.2);
  EXPECT_TRUE(targetsOf("/page").empty());
  EXPECT_EQ(queue->maxConcurrentOperationCount(), width);
}

TEST_F(ProxyConfiguration, DesktopScriptIsFetchedAndRunForRequestsWithoutAProxy) {
  // Checked before any setting is written: with another backend the test would change the desktop
  // of whoever runs it.
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  if (!DesktopAutoConfiguration::isInstalled()) GTEST_SKIP() << "the desktop's proxy settings are not installed";
  DesktopAutoConfiguration desktop(served()->absoluteString());
  auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString(proxiedURL("/page")));
  ASSERT_TRUE(runUntilReported(proxied));
  auto direct = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/page")));
  ASSERT_TRUE(runUntilReported(direct));

  expectFinishedWith(proxied, "page");
  expectFinishedWith(direct, "page");
  // The script's URL from the desktop settings is stored in the request, as if the caller had set
  // it.
  EXPECT_EQ(proxied->PACurl()->absoluteString(), served()->absoluteString());
  EXPECT_EQ(targetsOf("/page"), (std::vector<std::string>{proxiedURL("/page"), "/page"}));
  EXPECT_EQ(scriptFetches, 2);
}

// The session's proxies are kept per host: a change of the desktop's
// settings must still reach the very next request to a host already asked.
TEST_F(ProxyConfiguration, DesktopSettingsChangeReachesTheNextRequestToTheSameHost) {
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  if (!DesktopAutoConfiguration::isInstalled()) GTEST_SKIP() << "the desktop's proxy settings are not installed";
  const std::string proxy = "PROXY 127.0.0.1:" + std::to_string(server.port());
  server.route("/loopback.pac", [proxy](const Request&) {
    return Response::text("function FindProxyForURL(url, host) { return '" + proxy + "'; }");
  });
  std::vector<std::shared_ptr<RQHTTPRequest>> requests;
  // Sends the same URL each time and keeps the request, so that the three results can be checked
  // together at the end.
  auto send = [&] {
    requests.push_back(RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/page"))));
    return runUntilReported(requests.back());
  };
  ASSERT_TRUE(send());
  {
    // The settings last for this block; leaving it resets them before the third request.
    DesktopAutoConfiguration desktop(server.url("/loopback.pac"));
    ASSERT_TRUE(send());
  }
  ASSERT_TRUE(send());

  for (const auto& finished : requests) expectFinishedWith(finished, "page");
  // Directly, through the proxy, directly again: a proxy list remembered for the host would show
  // as a wrong second or third target.
  EXPECT_EQ(targetsOf("/page"), (std::vector<std::string>{"/page", server.url("/page"), "/page"}));
}

TEST_F(ProxyConfiguration, SettingsThatGiveNoProxyListFailTheRequest) {
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  if (!DesktopAutoConfiguration::isInstalled()) GTEST_SKIP() << "the desktop's proxy settings are not installed";
  // A malformed script URL makes the lookup itself fail. Unlike a script that cannot be used,
  // which leaves the request direct, this ends the request with an error before anything is sent.
  DesktopAutoConfiguration desktop("http://[not a URL");
  auto failed = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/page")));
  ASSERT_TRUE(runUntilReported(failed));

  ASSERT_NE(failed->error(), nullptr);
  EXPECT_EQ(failed->error()->code(), RQInternalErrorWhileBuildingRequestType);
  EXPECT_EQ(failed->error()->localizedDescription(), "Unable to obtain information on proxy servers needed for request");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ProxyConfiguration, EnvironmentProxyIsUsedForRequestsWithoutOne) {
  // The environment belongs to the whole process, so the results are kept in variables and the
  // settings removed before the first ASSERT, which could leave the test early.
  setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString(proxiedURL("/page")));
  bool ran = runUntilReported(proxied);
  // With exclusions the resolver looks the URL's host up: an address keeps
  // that on the loopback.
  setenv("no_proxy", "127.0.0.1", 1);
  auto direct = RQHTTPRequest::requestWithURL(NSURL::URLWithString(server.url("/page")));
  bool ranDirect = runUntilReported(direct);
  unsetenv("http_proxy");
  unsetenv("no_proxy");

  ASSERT_TRUE(ran);
  ASSERT_TRUE(ranDirect);
  expectFinishedWith(proxied, "page");
  expectFinishedWith(direct, "page");
  EXPECT_EQ(proxied->proxyHost(), "127.0.0.1");
  // The proxied domain went through the proxy; the server's own address, excluded by no_proxy,
  // went directly.
  EXPECT_EQ(targetsOf("/page"), (std::vector<std::string>{proxiedURL("/page"), "/page"}));
}

TEST_F(ProxyConfiguration, AllProxyServesWhatNoOtherSettingSendsThroughAProxy) {
  // Given without a scheme, as bare host and port; both must still be found in the request
  // afterwards.
  setenv("all_proxy", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
  auto proxied = RQHTTPRequest::requestWithURL(NSURL::URLWithString(proxiedURL("/page")));
  bool ran = runUntilReported(proxied);
  // Removed before the checks, so that a failed ASSERT cannot leave the proxy set for other tests.
  unsetenv("all_proxy");

  ASSERT_TRUE(ran);
  expectFinishedWith(proxied, "page");
  EXPECT_EQ(proxied->proxyHost(), "127.0.0.1");
  EXPECT_EQ(proxied->proxyPort(), server.port());
  EXPECT_EQ(targetsOf("/page"), (std::vector<std::string>{proxiedURL("/page")}));
}

}  // namespace
