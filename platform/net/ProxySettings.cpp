#include "platform/net/ProxySettings.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/net/ProxyDescription.h"

namespace {

constexpr const char kDesktopProxySchema[] = "org.gnome.system.proxy";

std::string takeString(gchar* text) {
  std::string value = text ? text : "";
  g_free(text);
  return value;
}

// The script URL of a desktop set to configure proxies automatically.
std::string desktopAutoConfigurationURL() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, kDesktopProxySchema, TRUE) : nullptr;
  if (!schema) return {};
  g_settings_schema_unref(schema);
  GSettings* settings = g_settings_new(kDesktopProxySchema);
  std::string url;
  if (takeString(g_settings_get_string(settings, "mode")) == "auto") {
    url = takeString(g_settings_get_string(settings, "autoconfig-url"));
  }
  g_object_unref(settings);
  return url;
}

// One of the resolver's answers ("direct://", "http://host:port",
// "socks5://host:port"...); nil for a kind no transfer can use.
std::shared_ptr<NSDictionary> descriptionForResolverAnswer(const char* answer) {
  GUri* uri = g_uri_parse(answer, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return nullptr;
  std::string scheme = asciiLowercased(g_uri_get_scheme(uri));
  std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  int port = std::max(g_uri_get_port(uri), 0);
  g_uri_unref(uri);
  if (scheme == "direct") return directProxyDescription();
  if (host.empty()) return nullptr;
  if (scheme == "http") return proxyDescription(kCFProxyTypeHTTP, host, port ? port : 80);
  if (scheme == "https") return proxyDescription(kCFProxyTypeHTTPS, host, port ? port : 443);
  if (scheme.rfind("socks", 0) == 0) return proxyDescription(kCFProxyTypeSOCKS, host, port ? port : 1080);
  return nullptr;
}

}  // namespace

std::shared_ptr<NSDictionary> ProxySettings::copySystemProxySettings() {
  std::string scriptURL = desktopAutoConfigurationURL();
  if (scriptURL.empty()) return NSDictionary::withStringKeys({});
  return NSDictionary::withStringKeys(
      {{kProxyAutoConfigEnable, NSNumber::numberWithInt(1)}, {kProxyAutoConfigURLString, NSStr(scriptURL)}});
}

std::shared_ptr<NSArray> ProxySettings::copyProxiesForURL(const NSURLPtr& url,
                                                           const std::shared_ptr<NSDictionary>& settings) {
  if (!url || !settings) return nullptr;
  auto enabled = as<NSNumber>(settings->objectForKey(kProxyAutoConfigEnable));
  auto scriptText = settings->objectForKey(kProxyAutoConfigURLString);
  if (enabled && enabled->intValue() != 0 && scriptText) {
    auto scriptURL = NSURL::URLWithString(scriptText->description());
    if (!scriptURL) return nullptr;
    return NSArray::arrayWithObjects({autoConfigurationProxyDescription(scriptURL)});
  }

  GError* error = nullptr;
  gchar** answers = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url->absoluteString().c_str(), nullptr,
                                            &error);
  if (!answers) {
    g_clear_error(&error);
    return nullptr;
  }
  auto proxies = NSMutableArray::array();
  for (gchar** answer = answers; *answer; ++answer) {
    if (auto description = descriptionForResolverAnswer(*answer)) proxies->addObject(description);
  }
  g_strfreev(answers);
  return proxies;
}
