/*
 * Builds the dictionaries that say how a URL is reached. Each carries its kind under
 * kCFProxyTypeKey, which tells a reader whether to expect a host or a script URL beside it.
 */
#include "platform/net/ProxyDescription.h"

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

std::shared_ptr<NSDictionary> proxyDescription(const char* type, const std::string& host, int port) {
  auto description = NSMutableDictionary::dictionaryWithCapacity(3);
  description->setObjectForKey(NSStr(type), kCFProxyTypeKey);
  description->setObjectForKey(NSStr(host), kCFProxyHostNameKey);
  // Without a port the key is absent, not zero, so readers must allow for a missing number.
  if (port != 0) description->setObjectForKey(NSNumber::numberWithInt(port), kCFProxyPortNumberKey);
  return description;
}

std::shared_ptr<NSDictionary> directProxyDescription() {
  return NSDictionary::withStringKeys({{kCFProxyTypeKey, NSStr(kCFProxyTypeNone)}});
}

std::shared_ptr<NSDictionary> autoConfigurationProxyDescription(const NSURLPtr& scriptURL) {
  return NSDictionary::withStringKeys(
      {{kCFProxyTypeKey, NSStr(kCFProxyTypeAutoConfigurationURL)}, {kCFProxyAutoConfigurationURLKey, scriptURL}});
}
