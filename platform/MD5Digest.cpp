/*
 * Computes MD5 digests through OpenSSL's one-shot call and spells them as lowercase hex text.
 */
#include "platform/MD5Digest.h"

#include <openssl/evp.h>

std::array<std::uint8_t, kMD5DigestLength> md5Digest(const void* bytes, std::size_t length) {
  std::array<std::uint8_t, kMD5DigestLength> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes, length, digest.data(), &size, EVP_md5(), nullptr);
  return digest;
}

std::string md5HexString(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kMD5DigestLength);
  for (std::uint8_t byte : md5Digest(bytes.data(), bytes.size())) {
    // The high four bits come first, so the byte 0x3A becomes "3a" and a leading zero is kept.
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}
