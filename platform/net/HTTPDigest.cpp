/*
 * Computes the hash values of a Digest answer with OpenSSL. algorithmNamed turns the challenge's
 * algorithm into a Choice, and response passes that and the exchange's values through hexHash in
 * nested steps. Each hash enters the next as lower-case hex text, not as raw bytes. No state is
 * kept between calls, so the caller supplies the nonce count and client nonce.
 */
#include "platform/net/HTTPDigest.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/foundation/CaseMapping.h"

namespace HTTPDigest {

namespace {

std::string hex(const unsigned char* bytes, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xf];
  }
  return text;
}

}  // namespace

std::optional<Choice> algorithmNamed(const std::optional<std::string>& name) {
  if (!name) return Choice{Algorithm::MD5, false, ""};
  // Letter case is ignored for the match, but the name is kept as the server spelled it.
  std::string upper = asciiUppercased(*name);
  if (upper == "MD5") return Choice{Algorithm::MD5, false, *name};
  if (upper == "MD5-SESS") return Choice{Algorithm::MD5, true, *name};
  if (upper == "SHA-256") return Choice{Algorithm::SHA256, false, *name};
  if (upper == "SHA-256-SESS") return Choice{Algorithm::SHA256, true, *name};
  return std::nullopt;
}

std::string hexHash(Algorithm algorithm, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const EVP_MD* type = algorithm == Algorithm::SHA256 ? EVP_sha256() : EVP_md5();
  if (EVP_Digest(text.data(), text.size(), digest, &length, type, nullptr) != 1) return "";
  return hex(digest, length);
}

std::string response(const Choice& choice, const Inputs& in) {
  std::string ha1 = hexHash(choice.algorithm, in.username + ":" + in.realm + ":" + in.password);
  // The session variant hashes the first hash again with both nonces, so it needs the client nonce
  // even when qop is empty.
  if (choice.session) ha1 = hexHash(choice.algorithm, ha1 + ":" + in.nonce + ":" + in.cnonce);
  std::string ha2 = hexHash(choice.algorithm, in.method + ":" + in.uri);
  if (in.qop.empty()) return hexHash(choice.algorithm, ha1 + ":" + in.nonce + ":" + ha2);
  // The count and client nonce go in as given, so they must be the same text the answer carries.
  return hexHash(choice.algorithm,
                 ha1 + ":" + in.nonce + ":" + in.nonceCount + ":" + in.cnonce + ":" + in.qop + ":" + ha2);
}

std::string makeClientNonce() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  return hex(bytes, sizeof bytes);
}

}  // namespace HTTPDigest
