#pragma once
// The challenges of one WWW-Authenticate or Proxy-Authenticate value: a
// server may offer several schemes in one field (or in repeated fields,
// which arrive joined with ", "), each with its parameters or a token68.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HTTPChallenge {
  std::string scheme;
  // Names in lower case; quoted values unescaped.
  std::map<std::string, std::string> parameters;
  std::string token68;

  std::optional<std::string> parameter(const std::string& lowerCaseName) const;
};

// Every well-formed challenge up to the first malformed one: what follows
// a broken quote or a parameter without a value cannot be told apart from
// the broken part, so it is not trusted.
std::vector<HTTPChallenge> parseHTTPChallenges(std::string_view header);
