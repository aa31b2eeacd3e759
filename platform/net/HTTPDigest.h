#pragma once
// The digest computations of HTTP Digest access authentication: hashes in
// lower-case hex with the challenge's algorithm, and the response value.

#include <optional>
#include <string>

namespace HTTPDigest {

enum class Algorithm { MD5, SHA256 };

struct Choice {
  Algorithm algorithm = Algorithm::MD5;
  bool session = false;  // the "-sess" variant
  std::string name;      // as it goes back in the answer
};

// Nothing for an algorithm the client does not compute; an absent
// algorithm parameter means MD5.
std::optional<Choice> algorithmNamed(const std::optional<std::string>& name);

std::string hexHash(Algorithm algorithm, const std::string& text);

struct Inputs {
  std::string username, realm, password, method, uri, nonce, cnonce, nonceCount;
  // Empty: the original exchange without quality of protection.
  std::string qop;
};

std::string response(const Choice& choice, const Inputs& in);

// A fresh client nonce, 16 random bytes in hex.
std::string makeClientNonce();

}  // namespace HTTPDigest
