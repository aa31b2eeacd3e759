#pragma once
// MD5 digests, for cache keys and identifiers (not for security).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t kMD5DigestLength = 16;

std::array<std::uint8_t, kMD5DigestLength> md5Digest(const void* bytes, std::size_t length);
// The digest of the bytes as 32 lower-case hexadecimal digits.
std::string md5HexString(std::string_view bytes);
