#include "http/RQCredentialDictionary.h"

#include <algorithm>

#include "platform/foundation/NSString.h"
#include "platform/net/HTTPCredentialKeys.h"

std::shared_ptr<NSDictionary> makeCredentialDictionary(std::string username, const std::string& password,
                                                       bool needsAccountDomain, const std::string& domain,
                                                       const std::string& domainWhenUnsplit) {
  if (username.empty() || password.empty()) return nullptr;
  auto credentials = NSMutableDictionary::dictionary();
  if (needsAccountDomain) {
    std::string accountDomain = domain;
    if (accountDomain.empty()) {
      // Only "DOMAIN\name" splits; a name with more backslashes is taken whole.
      if (std::count(username.begin(), username.end(), '\\') == 1) {
        std::size_t slash = username.find('\\');
        accountDomain = username.substr(0, slash);
        username = username.substr(slash + 1);
      } else {
        accountDomain = domainWhenUnsplit;
      }
    }
    credentials->setObjectForKey(NSStr(accountDomain), kCFHTTPAuthenticationAccountDomain);
  }
  credentials->setObjectForKey(NSStr(username), kCFHTTPAuthenticationUsername);
  credentials->setObjectForKey(NSStr(password), kCFHTTPAuthenticationPassword);
  return credentials;
}
