// Proxy auto-configuration scripts run by the script engine in the
// evaluator beside the test program.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/net/ProxyAutoConfiguration.h"
#include "platform/net/ProxyKeys.h"

namespace {

struct Proxy {
  std::string type;
  std::string host;
  int port = 0;
  bool operator==(const Proxy&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Proxy& proxy) {
  return out << proxy.type << " " << proxy.host << ":" << proxy.port;
}

std::vector<Proxy> proxiesOf(const std::shared_ptr<NSArray>& list) {
  std::vector<Proxy> proxies;
  if (!list) return proxies;
  for (const auto& entry : *list) {
    auto description = as<NSDictionary>(entry);
    auto host = description->objectForKey(kCFProxyHostNameKey);
    auto port = as<NSNumber>(description->objectForKey(kCFProxyPortNumberKey));
    proxies.push_back({description->objectForKey(kCFProxyTypeKey)->description(), host ? host->description() : "",
                       port ? port->intValue() : 0});
  }
  return proxies;
}

std::shared_ptr<NSArray> run(const std::string& script, const std::string& url = "http://a.proxied.test/page",
                             NSErrorPtr* error = nullptr, double timeLimit = 10) {
  return ProxyAutoConfiguration::copyProxiesForAutoConfigurationScript(script, NSURL::URLWithString(url), timeLimit,
                                                                        error);
}

TEST(ProxyAutoConfiguration, AnswerEntriesBecomeDescriptionsInOrder) {
  struct Case {
    std::string answer;
    std::vector<Proxy> proxies;
  };
  const std::vector<Case> cases = {
      {"PROXY 127.0.0.1:8080; SOCKS 127.0.0.2:1080; DIRECT",
       {{kCFProxyTypeHTTP, "127.0.0.1", 8080}, {kCFProxyTypeSOCKS, "127.0.0.2", 1080}, {kCFProxyTypeNone, "", 0}}},
      {"  direct  ", {{kCFProxyTypeNone, "", 0}}},
      {"HTTPS proxy.test:443;SOCKS5 [::1]:9050", {{kCFProxyTypeHTTPS, "proxy.test", 443}, {kCFProxyTypeSOCKS, "::1", 9050}}},
      // Entries that cannot be read are passed over.
      {"PROXY nowhere; PROXY host:0; PROXY host:99999; FTP host:21; PROXY 127.0.0.1:3128",
       {{kCFProxyTypeHTTP, "127.0.0.1", 3128}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proxiesOf(ProxyAutoConfiguration::proxiesForScriptAnswer(c.answer)), c.proxies) << c.answer;
  }
}

TEST(ProxyAutoConfiguration, ScriptPicksByHostAndURL) {
  const std::string script = R"(
    function FindProxyForURL(url, host) {
      if (shExpMatch(host, "*.proxied.test") && url.indexOf("/page") > 0) return "PROXY 127.0.0.1:3128; DIRECT";
      return "DIRECT";
    })";
  EXPECT_EQ(proxiesOf(run(script, "http://a.proxied.test/page")),
            (std::vector<Proxy>{{kCFProxyTypeHTTP, "127.0.0.1", 3128}, {kCFProxyTypeNone, "", 0}}));
  EXPECT_EQ(proxiesOf(run(script, "http://127.0.0.1/page")), (std::vector<Proxy>{{kCFProxyTypeNone, "", 0}}));
}

TEST(ProxyAutoConfiguration, HelperFunctionsAnswerAsScriptsExpect) {
  const std::vector<std::pair<std::string, bool>> expressions = {
      {R"(shExpMatch("a.proxied.test", "*.proxied.test"))", true},
      {R"(shExpMatch("proxied.test", "*.proxied.test"))", false},
      {R"(shExpMatch("http://x.test/a.b", "http://?.test/a.b"))", true},
      {R"(shExpMatch("http://x.test/axb", "http://x.test/a.b"))", false},
      {R"(isPlainHostName("www"))", true},
      {R"(isPlainHostName("www.example.test"))", false},
      {R"(dnsDomainIs("www.example.test", ".example.test"))", true},
      {R"(dnsDomainIs("www.other.test", ".example.test"))", false},
      {R"(localHostOrDomainIs("www", "www.example.test"))", true},
      {R"(localHostOrDomainIs("www.example.test", "www.example.test"))", true},
      {R"(localHostOrDomainIs("www.other.test", "www.example.test"))", false},
      {R"(dnsDomainLevels("a.b.c") === 2 && dnsDomainLevels("www") === 0)", true},
      {R"(isInNet("127.0.0.1", "127.0.0.0", "255.0.0.0"))", true},
      {R"(isInNet("10.1.2.3", "127.0.0.0", "255.0.0.0"))", false},
      {R"(isInNet("localhost", "127.0.0.0", "255.0.0.0"))", true},
      {R"(dnsResolve("localhost") === "127.0.0.1")", true},
      {R"(isResolvable("localhost"))", true},
      {R"(typeof myIpAddress() === "string" && myIpAddress().split(".").length === 4)", true},
      {R"(weekdayRange("SUN", "SAT") && weekdayRange("MON", "SUN", "GMT"))", true},
      {R"(timeRange(0, 24) && dateRange("JAN", "DEC") && dateRange(1, 31))", true},
      {R"(dateRange(1995) || dateRange(1990, 1995))", false},
  };
  for (const auto& [expression, expected] : expressions) {
    std::string script = "function FindProxyForURL(url, host) { return (" + expression +
                         ") ? 'PROXY yes.test:1' : 'PROXY no.test:2'; }";
    NSErrorPtr error;
    auto proxies = proxiesOf(run(script, "http://a.proxied.test/", &error));
    ASSERT_EQ(proxies.size(), 1u) << expression << (error ? error->localizedDescription() : "");
    EXPECT_EQ(proxies[0].host, expected ? "yes.test" : "no.test") << expression;
  }
}

TEST(ProxyAutoConfiguration, ScriptsThatGiveNoAnswerFail) {
  struct Case {
    const char* name;
    std::string script;
    int code;
  };
  const std::vector<Case> cases = {
      {"throws", "function FindProxyForURL(url, host) { throw new Error('no'); }", ProxyAutoConfigurationScriptFailed},
      {"returns nothing", "function FindProxyForURL(url, host) { }", ProxyAutoConfigurationScriptFailed},
      {"syntax error", "function FindProxyForURL(url, host) { return 'DIRECT'; ", ProxyAutoConfigurationScriptFailed},
      {"no function", "var answer = 'DIRECT';", ProxyAutoConfigurationScriptFailed},
      {"throws while loading", "throw 1;", ProxyAutoConfigurationScriptFailed},
      {"loops for ever", "function FindProxyForURL(url, host) { for (;;) {} }", ProxyAutoConfigurationTimedOut},
      {"loops while loading", "while (true) {}", ProxyAutoConfigurationTimedOut},
  };
  for (const auto& c : cases) {
    NSErrorPtr error;
    // Scripts that end get time to spare on a slow or loaded machine; the
    // endless ones are stopped after a second.
    const double limit = c.code == ProxyAutoConfigurationTimedOut ? 1.0 : 30.0;
    EXPECT_EQ(run(c.script, "http://a.proxied.test/", &error, limit), nullptr) << c.name;
    ASSERT_NE(error, nullptr) << c.name;
    EXPECT_EQ(error->domain(), ProxyAutoConfigurationErrorDomain) << c.name;
    EXPECT_EQ(error->code(), c.code) << c.name;
  }
}

TEST(ProxyAutoConfiguration, MissingEvaluatorIsAnErrorNotACrash) {
  ProxyAutoConfiguration::setEvaluatorPath("/nonexistent/quorlin-pac-evaluator");
  NSErrorPtr error;
  auto proxies = run("function FindProxyForURL(url, host) { return 'DIRECT'; }", "http://a.test/", &error);
  ProxyAutoConfiguration::setEvaluatorPath("");
  EXPECT_EQ(proxies, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code(), ProxyAutoConfigurationEvaluatorMissing);
}

// The script names what it was given in its error, which the evaluator
// reports as the failure's description.
TEST(ProxyAutoConfiguration, ScriptIsToldNoPasswordAndOfHTTPSOnlyWhereItGoes) {
  struct Case {
    const char* url;
    const char* told;
  } cases[] = {
      {"http://user:s3cret@a.test/open?token=SESSION-TOKEN-42", "http://a.test/open?token=SESSION-TOKEN-42"},
      {"https://user:s3cret@a.test/open?token=SESSION-TOKEN-42", "https://a.test/"},
      {"https://a.test:8443/account/42#top", "https://a.test:8443/"},
      {"https://[::1]/private", "https://[::1]/"},
  };
  const std::string script = "function FindProxyForURL(url, host) { throw new Error('told <' + url + '>'); }";
  for (const auto& c : cases) {
    NSErrorPtr error;
    EXPECT_EQ(run(script, c.url, &error, 30), nullptr) << c.url;
    ASSERT_NE(error, nullptr) << c.url;
    EXPECT_NE(error->localizedDescription().find(std::string("told <") + c.told + ">"), std::string::npos)
        << c.url << ": " << error->localizedDescription();
  }
}

// A file of /proc whole, or what was read before it failed. The read of a
// process that ends meanwhile fails (ESRCH), and on a busy machine some
// process always does; read through a streambuf iterator, that failure
// would be thrown rather than end the text.
std::string procFileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The evaluator this process started, once it runs: every local user can
// read its command line in /proc.
std::optional<pid_t> runningEvaluator() {
  std::optional<pid_t> found;
  DIR* processes = opendir("/proc");
  while (dirent* entry = processes ? readdir(processes) : nullptr) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string text = procFileText("/proc/" + std::string(entry->d_name) + "/stat");
    const auto close = text.rfind(')');
    if (close == std::string::npos || text.find("(quorlin-pac-ev") == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    if (parent == getpid()) found = static_cast<pid_t>(pid);
  }
  if (processes) closedir(processes);
  return found;
}

TEST(ProxyAutoConfiguration, EvaluatorCommandLineHoldsNoURL) {
  // Joined however the test ends, so that a failure ends this test only.
  std::jthread evaluation([] {
    run("function FindProxyForURL(url, host) { for (;;) {} }",
        "http://user:s3cret@a.test/open?token=SESSION-TOKEN-42", nullptr, 60);
  });
  std::optional<pid_t> evaluator;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(evaluator = runningEvaluator()) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string commandLine;
  if (evaluator) {
    commandLine = procFileText("/proc/" + std::to_string(*evaluator) + "/cmdline");
    kill(*evaluator, SIGKILL);
  }
  evaluation.join();
  ASSERT_TRUE(evaluator) << "the evaluator was never seen running";
  EXPECT_EQ(commandLine.find("a.test"), std::string::npos) << commandLine;
  EXPECT_EQ(commandLine.find("s3cret"), std::string::npos) << commandLine;
  EXPECT_EQ(commandLine.find("SESSION-TOKEN-42"), std::string::npos) << commandLine;
}

TEST(ProxyAutoConfiguration, ScriptPastTheMemoryBoundFails) {
  // A gigabyte, written through so that it is really taken.
  const std::string script = R"(
    function FindProxyForURL(url, host) {
      var kept = [];
      for (var i = 0; i < 8; ++i) kept.push(new Uint8Array(128 * 1024 * 1024).fill(i + 1));
      return 'PROXY hoarded.test:' + kept.length;
    })";
  NSErrorPtr error;
  EXPECT_EQ(run(script, "http://a.test/", &error, 120), nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->code(), ProxyAutoConfigurationOutOfMemory) << error->localizedDescription();
  EXPECT_NE(error->localizedDescription().find("512 MB"), std::string::npos) << error->localizedDescription();

  // A script within the bound still answers after it.
  EXPECT_EQ(proxiesOf(run("function FindProxyForURL(url, host) { return 'PROXY kept.test:1'; }")),
            (std::vector<Proxy>{{kCFProxyTypeHTTP, "kept.test", 1}}));
}

}  // namespace
