#include "platform/net/SessionProxyCache.h"

#include <gio/gio.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/CaseMapping.h"
#include "platform/net/ProxySettings.h"

namespace {

// The desktop's proxy settings and those of each kind of proxy.
constexpr const char* kDesktopProxySchemas[] = {"org.gnome.system.proxy", "org.gnome.system.proxy.http",
                                                "org.gnome.system.proxy.https", "org.gnome.system.proxy.ftp",
                                                "org.gnome.system.proxy.socks"};
// What the resolver and the fallback for "all_proxy" read of the environment.
constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "ftp_proxy",   "FTP_PROXY",  "all_proxy",   "ALL_PROXY",
                                           "socks_proxy", "no_proxy",   "NO_PROXY"};
// A process talks to few hosts; one that talks to very many starts over.
constexpr std::size_t kMostOrigins = 1024;

std::string proxyEnvironment() {
  std::string snapshot;
  for (const char* name : kProxyVariables) {
    const char* value = g_getenv(name);
    snapshot += value ? "=" + std::string(value) : "-";
    snapshot += '\n';
  }
  return snapshot;
}

std::string originOf(const NSURL& url) {
  auto port = url.port();
  return asciiLowercased(url.scheme().value_or("")) + "://" + asciiLowercased(url.host().value_or("")) + ":" +
         (port ? std::to_string(*port) : "");
}

class ProxyListCache {
 public:
  ProxyListCache() : watchContext_(g_main_context_new()) {
    // The change signals are dispatched into a context of the cache's own,
    // run at each look-up, so that a change is seen by the next look-up on
    // any thread, whichever loop runs.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    g_main_context_push_thread_default(watchContext_);
    for (const char* id : kDesktopProxySchemas) {
      GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
      if (!schema) continue;
      // Kept for the whole process: they are the watch.
      GSettings* settings = g_settings_new(id);
      g_signal_connect(settings, "changed", G_CALLBACK(&ProxyListCache::settingsChanged), this);
      // Settings tell only of changes to keys read since they were watched.
      gchar** keys = g_settings_schema_list_keys(schema);
      for (gchar** key = keys; *key; ++key) g_variant_unref(g_settings_get_value(settings, *key));
      g_strfreev(keys);
      g_settings_schema_unref(schema);
    }
    g_main_context_pop_thread_default(watchContext_);
  }

  std::shared_ptr<NSArray> proxiesFor(const NSURLPtr& url) {
    std::lock_guard guard(lock_);
    while (g_main_context_iteration(watchContext_, FALSE)) {
    }
    std::string environment = proxyEnvironment();
    if (environment != environment_ || byOrigin_.size() >= kMostOrigins) {
      byOrigin_.clear();
      environment_ = std::move(environment);
    }
    std::string origin = originOf(*url);
    if (auto found = byOrigin_.find(origin); found != byOrigin_.end()) return found->second;
    auto proxies = ProxySettings::copyProxiesForURL(url, ProxySettings::copySystemProxySettings());
    if (proxies) byOrigin_[origin] = proxies;
    return proxies;
  }

 private:
  // Runs inside the look-up, under the lock.
  static void settingsChanged(GSettings*, const char*, gpointer cache) {
    static_cast<ProxyListCache*>(cache)->byOrigin_.clear();
  }

  std::mutex lock_;
  GMainContext* watchContext_;
  std::string environment_;
  std::unordered_map<std::string, std::shared_ptr<NSArray>> byOrigin_;
};

}  // namespace

std::shared_ptr<NSArray> SessionProxyCache::copyProxiesForURL(const NSURLPtr& url) {
  if (!url) return nullptr;
  static ProxyListCache* cache = new ProxyListCache();
  return cache->proxiesFor(url);
}
