#pragma once
// The credential dictionary a request applies against a challenge.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/NSDictionary.h"

// Nothing unless both a user name and a password are given. When the
// challenge needs an account domain the dictionary carries one: `domain`
// when set; else the part before the one backslash of a "DOMAIN\name" user
// name (the name then being the part after it); else `domainWhenUnsplit`.
// The account domain and the name of a "DOMAIN\name" user name: one
// backslash, and the name after it; nothing for any other user name.
std::optional<std::pair<std::string, std::string>> splitDomainUserName(const std::string& username);

std::shared_ptr<NSDictionary> makeCredentialDictionary(std::string username, const std::string& password,
                                                       bool needsAccountDomain, const std::string& domain,
                                                       const std::string& domainWhenUnsplit);
