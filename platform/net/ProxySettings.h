#pragma once
// The proxies of the user's session. The settings come from the desktop
// (GSettings "org.gnome.system.proxy", when its schema is installed: in
// mode "auto" its "autoconfig-url" names a script the caller fetches and
// runs itself) and otherwise from GLib's proxy resolver, which follows the
// desktop's manual settings or the environment (http_proxy, https_proxy,
// no_proxy); "all_proxy" (or "ALL_PROXY") serves, as in curl, a URL that
// nothing else sends through a proxy and that "no_proxy" does not name.

#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"

// Keys of the settings dictionary.
inline constexpr const char kProxyAutoConfigEnable[] = "ProxyAutoConfigEnable";
inline constexpr const char kProxyAutoConfigURLString[] = "ProxyAutoConfigURLString";

class ProxySettings {
 public:
  // The session's settings; an empty dictionary leaves the choice to GLib's
  // resolver.
  static std::shared_ptr<NSDictionary> copySystemProxySettings();
  // The proxy descriptions to try for the URL, in order (ProxyDescription.h);
  // nil when none can be had (no settings, or the resolver failed).
  static std::shared_ptr<NSArray> copyProxiesForURL(const NSURLPtr& url, const std::shared_ptr<NSDictionary>& settings);
};
