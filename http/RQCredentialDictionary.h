#pragma once
// The credential dictionary a request applies against a challenge.

#include <memory>
#include <string>

#include "platform/foundation/NSDictionary.h"

// Nothing unless both a user name and a password are given. When the
// challenge needs an account domain the dictionary carries one: `domain`
// when set; else the part before the one backslash of a "DOMAIN\name" user
// name (the name then being the part after it); else `domainWhenUnsplit`.
std::shared_ptr<NSDictionary> makeCredentialDictionary(std::string username, const std::string& password,
                                                       bool needsAccountDomain, const std::string& domain,
                                                       const std::string& domainWhenUnsplit);
