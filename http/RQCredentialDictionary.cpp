/*
 * Turns a user name, password and possible account domain into the dictionary applied to a
 * challenge, splitting the user name only when a domain is needed and none was given.
 */
#include "http/RQCredentialDictionary.h"

#include <algorithm>

#include "platform/foundation/NSString.h"
#include "platform/net/HTTPCredentialKeys.h"

std::optional<std::pair<std::string, std::string>> splitDomainUserName(const std::string& username) {
  // A name with more backslashes is taken whole.
  if (std::count(username.begin(), username.end(), '\\') != 1) return std::nullopt;
  // For "CORP\ann" the slash is at 4, giving "CORP" and "ann"; "\ann" gives an empty domain.
  std::size_t slash = username.find('\\');
  return std::make_pair(username.substr(0, slash), username.substr(slash + 1));
}

std::shared_ptr<NSDictionary> makeCredentialDictionary(std::string username, const std::string& password,
                                                       bool needsAccountDomain, const std::string& domain,
                                                       const std::string& domainWhenUnsplit) {
  if (username.empty() || password.empty()) return nullptr;
  auto credentials = NSMutableDictionary::dictionary();
  if (needsAccountDomain) {
    std::string accountDomain = domain;
    // A given domain wins and leaves the user name whole, backslash included.
    if (accountDomain.empty()) {
      if (auto split = splitDomainUserName(username)) {
        accountDomain = split->first;
        username = split->second;
      } else {
        accountDomain = domainWhenUnsplit;
      }
    }
    // The entry is set even when the domain ends up empty.
    credentials->setObjectForKey(NSStr(accountDomain), kCFHTTPAuthenticationAccountDomain);
  }
  credentials->setObjectForKey(NSStr(username), kCFHTTPAuthenticationUsername);
  credentials->setObjectForKey(NSStr(password), kCFHTTPAuthenticationPassword);
  return credentials;
}
