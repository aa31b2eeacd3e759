// The session's proxies, taken from the environment through GLib's
// resolver and from the desktop's settings, kept in memory here so the
// user's own settings are neither read nor changed.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSNumber.h"
#include "platform/net/ProxyKeys.h"
#include "platform/net/ProxySettings.h"

namespace {

// Sets environment variables for the test's duration.
class Environment {
 public:
  void set(const char* name, const std::string& value) {
    saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    g_setenv(name, value.c_str(), TRUE);
  }
  void unset(const char* name) {
    saved_.emplace_back(name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    g_unsetenv(name);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        g_setenv(it->first.c_str(), it->second->c_str(), TRUE);
      } else {
        g_unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::shared_ptr<NSDictionary> firstProxyFor(const std::string& url) {
  auto proxies = ProxySettings::copyProxiesForURL(NSURL::URLWithString(url), ProxySettings::copySystemProxySettings());
  return proxies ? as<NSDictionary>(proxies->firstObject()) : nullptr;
}

TEST(ProxySettings, EnvironmentProxyIsTakenThroughTheResolver) {
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  Environment environment;
  environment.set("http_proxy", "http://127.0.0.1:3128");

  auto proxied = firstProxyFor("http://a.proxied.test/page");
  ASSERT_NE(proxied, nullptr);
  EXPECT_EQ(proxied->objectForKey(kCFProxyTypeKey)->description(), kCFProxyTypeHTTP);
  EXPECT_EQ(proxied->objectForKey(kCFProxyHostNameKey)->description(), "127.0.0.1");
  EXPECT_EQ(as<NSNumber>(proxied->objectForKey(kCFProxyPortNumberKey))->intValue(), 3128);

  // With exclusions the resolver looks the URL's host up: an address
  // keeps that on the loopback.
  environment.set("no_proxy", "127.0.0.1");
  auto excluded = firstProxyFor("http://127.0.0.1:8080/page");
  ASSERT_NE(excluded, nullptr);
  EXPECT_EQ(excluded->objectForKey(kCFProxyTypeKey)->description(), kCFProxyTypeNone);
  EXPECT_EQ(excluded->objectForKey(kCFProxyHostNameKey), nullptr);
}

TEST(ProxySettings, AllProxyIsTheLowestPriorityAsForCurl) {
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variables;
    const char* url;
    const char* type;  // of the first description
    const char* host;
    int port;
  } cases[] = {
      {"all_proxy alone", {{"all_proxy", "socks5://127.0.0.1:1080"}}, "http://a.proxied.test/", kCFProxyTypeSOCKS,
       "127.0.0.1", 1080},
      {"ALL_PROXY alone", {{"ALL_PROXY", "http://127.0.0.2:3128"}}, "https://a.proxied.test/", kCFProxyTypeHTTP,
       "127.0.0.2", 3128},
      {"all_proxy without a port", {{"all_proxy", "http://127.0.0.3"}}, "http://a.proxied.test/", kCFProxyTypeHTTP,
       "127.0.0.3", 80},
      {"the scheme's own proxy first",
       {{"all_proxy", "socks5://127.0.0.1:1080"}, {"http_proxy", "http://127.0.0.4:8080"}},
       "http://a.proxied.test/",
       kCFProxyTypeHTTP,
       "127.0.0.4",
       8080},
      // With exclusions the resolver looks the host up, so these stay on
      // loopback names.
      {"no_proxy names the host",
       {{"all_proxy", "socks5://127.0.0.1:1080"}, {"no_proxy", "127.0.0.1"}},
       "http://127.0.0.1:9/",
       kCFProxyTypeNone,
       nullptr,
       0},
      {"no_proxy names the domain",
       {{"ALL_PROXY", "socks5://127.0.0.1:1080"}, {"NO_PROXY", " localhost"}},
       "http://www.localhost:9/",
       kCFProxyTypeNone,
       nullptr,
       0},
      {"no_proxy names another host",
       {{"all_proxy", "127.0.0.5:3128"}, {"no_proxy", "127.0.0.1,localhost"}},
       "http://127.0.0.2:9/",
       kCFProxyTypeHTTP,
       "127.0.0.5",
       3128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Environment environment;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY"}) {
      environment.unset(name);
    }
    for (const auto& [name, value] : c.variables) environment.set(name, value);
    auto first = firstProxyFor(c.url);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectForKey(kCFProxyTypeKey)->description(), c.type);
    auto host = first->objectForKey(kCFProxyHostNameKey);
    EXPECT_EQ(host ? host->description() : "", c.host ? c.host : "");
    auto port = as<NSNumber>(first->objectForKey(kCFProxyPortNumberKey));
    EXPECT_EQ(port ? port->intValue() : 0, c.port);
  }
}

TEST(ProxySettings, DesktopAutoConfigurationNamesTheScript) {
  ASSERT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.system.proxy", TRUE) : nullptr;
  if (!schema) GTEST_SKIP() << "the desktop's proxy settings are not installed";
  g_settings_schema_unref(schema);
  GSettings* settings = g_settings_new("org.gnome.system.proxy");
  g_settings_set_string(settings, "mode", "auto");
  g_settings_set_string(settings, "autoconfig-url", "http://127.0.0.1:8080/proxy.pac");

  auto first = firstProxyFor("http://a.proxied.test/page");
  g_settings_reset(settings, "mode");
  g_settings_reset(settings, "autoconfig-url");
  g_object_unref(settings);

  ASSERT_NE(first, nullptr);
  auto scriptURL = as<NSURL>(first->objectForKey(kCFProxyAutoConfigurationURLKey));
  ASSERT_NE(scriptURL, nullptr);
  EXPECT_EQ(scriptURL->absoluteString(), "http://127.0.0.1:8080/proxy.pac");
}

TEST(ProxySettings, NoSettingsGiveNoList) {
  EXPECT_EQ(ProxySettings::copyProxiesForURL(NSURL::URLWithString("http://a.test/"), nullptr), nullptr);
}

}  // namespace
