#pragma once
// An IPv4 socket address record as reachability targets take it: a length
// and a family byte, then the port and the address in network byte order,
// then eight zero bytes.

#include <array>
#include <cstdint>
#include <cstring>

inline constexpr std::uint8_t kIPv4AddressFamily = 2;

struct IPv4SocketAddress {
  std::uint8_t length = sizeof(IPv4SocketAddress);
  std::uint8_t family = kIPv4AddressFamily;
  std::uint16_t port = 0;
  std::uint32_t address = 0;
  std::array<std::uint8_t, 8> zero{};
};
static_assert(sizeof(IPv4SocketAddress) == 16);

// The address's bytes in network order, most significant first.
inline std::array<std::uint8_t, 4> bytesOfIPv4Address(std::uint32_t networkOrderAddress) {
  std::array<std::uint8_t, 4> bytes;
  static_assert(sizeof(bytes) == sizeof(networkOrderAddress));
  std::memcpy(bytes.data(), &networkOrderAddress, sizeof(bytes));
  return bytes;
}

inline std::uint32_t ipv4AddressFromBytes(std::array<std::uint8_t, 4> bytes) {
  std::uint32_t networkOrderAddress;
  std::memcpy(&networkOrderAddress, bytes.data(), sizeof(bytes));
  return networkOrderAddress;
}
