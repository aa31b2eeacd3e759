#include "platform/net/ProxySettings.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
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

// The first of the environment variables that is set, or nothing.
const char* firstVariableSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = g_getenv(name);
    if (value && *value) return value;
  }
  return nullptr;
}

// Whether a "no_proxy" list names the host: "*", the host itself, or a
// domain the host lies in (with or without a leading dot).
bool excludedByNoProxy(const std::string& host, const char* list) {
  std::string name = asciiLowercased(host);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  std::string entries = list;
  std::size_t start = 0;
  while (start <= entries.size()) {
    std::size_t end = entries.find(',', start);
    if (end == std::string::npos) end = entries.size();
    std::string entry = asciiLowercased(entries.substr(start, end - start));
    entry.erase(0, entry.find_first_not_of(" \t"));
    entry.erase(entry.find_last_not_of(" \t") + 1);
    if (entry == "*") return true;
    if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    if (!entry.empty() && (name == entry || (name.size() > entry.size() && name.ends_with("." + entry)))) return true;
    start = end + 1;
  }
  return false;
}

// The proxy of "all_proxy" for a URL the resolver sends directly, taken as
// curl takes it: only when no variable of the URL's own scheme is set (a
// scheme's own proxy that is not used was left out by "no_proxy") and the
// host is not in "no_proxy".
std::shared_ptr<NSDictionary> allProxyDescriptionForURL(const NSURL& url) {
  const char* proxy = firstVariableSet({"all_proxy", "ALL_PROXY"});
  if (!proxy) return nullptr;
  // As curl reads them: "http_proxy" in lower case only, the others in
  // either case.
  std::string ownVariable = asciiLowercased(url.scheme().value_or("")) + "_proxy";
  std::string ownVariableInCapitals = asciiUppercased(ownVariable);
  const char* ownProxy = ownVariable == "http_proxy"
                             ? firstVariableSet({"http_proxy"})
                             : firstVariableSet({ownVariable.c_str(), ownVariableInCapitals.c_str()});
  if (ownProxy) return nullptr;
  const char* noProxy = firstVariableSet({"no_proxy", "NO_PROXY"});
  if (noProxy && excludedByNoProxy(url.host().value_or(""), noProxy)) return nullptr;
  std::string address = proxy;
  // Without a scheme the proxy speaks HTTP.
  if (address.find("://") == std::string::npos) address = "http://" + address;
  return descriptionForResolverAnswer(address.c_str());
}

bool sendsDirectly(const NSArray& proxies) {
  auto first = as<NSDictionary>(proxies.firstObject());
  auto type = first ? first->objectForKey(kCFProxyTypeKey) : nullptr;
  return !first || (type && type->description() == kCFProxyTypeNone);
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
  gchar** answers = g_proxy_resolver_lookup(g_proxy_resolver_get_default(), url->absoluteStringWithoutUserInfo().c_str(), nullptr,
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
  // GLib's resolver leaves "all_proxy" out; it comes after every other
  // setting.
  if (sendsDirectly(*proxies)) {
    if (auto fallback = allProxyDescriptionForURL(*url)) return NSArray::arrayWithObjects({fallback});
  }
  return proxies;
}
