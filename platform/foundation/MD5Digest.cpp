/*
 * Computes MD5 digests through GLib's checksum object, as raw bytes or as hexadecimal text.
 */
#include "platform/foundation/MD5Digest.h"

#include <glib.h>

std::array<std::uint8_t, kMD5DigestLength> md5Digest(const void* bytes, std::size_t length) {
  std::array<std::uint8_t, kMD5DigestLength> digest{};
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_MD5);
  g_checksum_update(checksum, static_cast<const guchar*>(bytes), static_cast<gssize>(length));
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  gsize size = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &size);
  g_checksum_free(checksum);
  return digest;
}

std::string md5HexString(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kMD5DigestLength);
  for (std::uint8_t byte : md5Digest(bytes.data(), bytes.size())) {
    // High half first, so the byte 0xAF becomes "af" and 0x05 keeps its zero as "05".
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}
