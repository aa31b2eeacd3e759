#pragma once
// Proxy descriptions as the platform hands them out (keys in ProxyKeys.h).

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/ProxyKeys.h"

// A proxy of the type at host:port; a port of 0 is left out.
std::shared_ptr<NSDictionary> proxyDescription(const char* type, const std::string& host, int port);
std::shared_ptr<NSDictionary> directProxyDescription();
// Points to the auto-configuration script that picks the proxy.
std::shared_ptr<NSDictionary> autoConfigurationProxyDescription(const NSURLPtr& scriptURL);
