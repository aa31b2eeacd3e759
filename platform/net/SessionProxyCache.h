#pragma once
// The session's proxies for a URL (ProxySettings.h), looked up once for each
// scheme, host and port and kept until the settings change: the desktop's
// proxy settings tell of their changes, and the environment's proxy
// variables are compared at each look-up. Asking the settings and the
// resolver anew for every request costs more than a small request itself.
// Any thread.

#include <memory>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSURL.h"

class SessionProxyCache {
 public:
  // As ProxySettings::copyProxiesForURL under the session's settings; nil
  // (not kept) when no list can be had.
  static std::shared_ptr<NSArray> copyProxiesForURL(const NSURLPtr& url);
};
