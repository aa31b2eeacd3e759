/*
 * Makes random identifiers, or reads them from text, and prints them; the sixteen bytes are the
 * whole state, and comparison, hash and text derive from them.
 */
#include "platform/foundation/NSUUID.h"

#include <cstdio>
#include <random>

namespace {

int uuidHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NSUUID::NSUUID() {
  // One engine for each thread, seeded on first use, so no lock is needed.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  for (std::size_t i = 0; i < bytes_.size(); i += 8) {
    std::uint64_t value = engine();
    for (std::size_t j = 0; j < 8; ++j) bytes_[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
  }
  // Fix the version and variant bits, leaving the rest random: 0xAB becomes 0x4B in byte 6, and
  // 0xFF becomes 0xBF in byte 8.
  bytes_[6] = static_cast<std::uint8_t>((bytes_[6] & 0x0f) | 0x40);
  bytes_[8] = static_cast<std::uint8_t>((bytes_[8] & 0x3f) | 0x80);
}

std::shared_ptr<NSUUID> NSUUID::UUIDWithString(std::string_view text) {
  if (text.size() != 36) return nullptr;
  Bytes bytes{};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return nullptr;
      ++i;
      continue;
    }
    int high = uuidHexValue(text[i]);
    // Each group has an even number of digits, so a pair never straddles a dash or the end, and
    // exactly sixteen bytes are filled.
    int low = uuidHexValue(text[i + 1]);
    if (high < 0 || low < 0) return nullptr;
    bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  return std::make_shared<NSUUID>(bytes);
}

bool NSUUID::isEqual(const NSObject* other) const {
  auto uuid = dynamic_cast<const NSUUID*>(other);
  return uuid && uuid->bytes_ == bytes_;
}

std::size_t NSUUID::hash() const { return std::hash<std::string>()(UUIDString()); }

std::string NSUUID::UUIDString() const {
  // 36 characters and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes_[0],
                bytes_[1], bytes_[2], bytes_[3], bytes_[4], bytes_[5], bytes_[6], bytes_[7], bytes_[8], bytes_[9],
                bytes_[10], bytes_[11], bytes_[12], bytes_[13], bytes_[14], bytes_[15]);
  return text;
}
