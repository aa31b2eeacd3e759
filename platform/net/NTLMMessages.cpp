/*
 * Builds and reads the byte layouts of an NTLM handshake. negotiateMessage offers flags,
 * parseChallengeMessage takes the flags, challenge and attribute list out of the server's reply,
 * and authenticateMessage turns those into the final answer with the help of answerChallenge.
 * Numbers are little-endian and sit at fixed header offsets. Variable data follows the header as
 * payload, found through eight-byte descriptors that appendField writes and readField checks.
 */
#include "platform/net/NTLMMessages.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstring>

namespace NTLM {

namespace {

constexpr char kSignature[] = "NTLMSSP";  // with its closing zero, eight bytes
constexpr std::uint32_t kNegotiate = 1;
constexpr std::uint32_t kChallenge = 2;
constexpr std::uint32_t kAuthenticate = 3;

constexpr std::uint32_t kUnicode = 0x00000001;
constexpr std::uint32_t kOEM = 0x00000002;
constexpr std::uint32_t kRequestTarget = 0x00000004;
constexpr std::uint32_t kNTLM = 0x00000200;
constexpr std::uint32_t kAlwaysSign = 0x00008000;
constexpr std::uint32_t kExtendedSessionSecurity = 0x00080000;
constexpr std::uint32_t kTargetInfo = 0x00800000;
constexpr std::uint32_t k128 = 0x20000000;
constexpr std::uint32_t k56 = 0x80000000;
// Together 0xA0088207. authenticateMessage masks the server's flags with this set, so a flag added
// here is also echoed back when the server sets it.
constexpr std::uint32_t kOffered =
    kUnicode | kOEM | kRequestTarget | kNTLM | kAlwaysSign | kExtendedSessionSecurity | k128 | k56;

// The attribute that carries the server's time.
constexpr std::uint16_t kTimestampAttribute = 7;
// Tenths of microseconds between 1601 and 1970.
constexpr std::uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;

void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t get16(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t get32(const Bytes& bytes, std::size_t at) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would reach
  // the sign bit.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

Bytes header(std::uint32_t type, std::size_t length) {
  // Zero-filled, so whatever a caller leaves unwritten reads as zero. The length must be at least
  // 12, for signature and type.
  Bytes message(length, 0);
  std::memcpy(message.data(), kSignature, sizeof kSignature);
  put32(message, 8, type);
  return message;
}

// Appends `field` to the payload and writes its length, room and offset
// at `at`.
void appendField(Bytes& message, std::size_t at, const Bytes& field) {
  // The length has 16 bits, so a field must stay below 65536 bytes. The offset is the message's
  // size before the insert: after a 64-byte header, a 24-byte first field gets offset 64 and the
  // next one 88.
  put16(message, at, static_cast<std::uint16_t>(field.size()));
  put16(message, at + 2, static_cast<std::uint16_t>(field.size()));
  put32(message, at + 4, static_cast<std::uint32_t>(message.size()));
  message.insert(message.end(), field.begin(), field.end());
}

std::optional<Bytes> readField(const Bytes& message, std::size_t at) {
  std::size_t length = get16(message, at);
  std::size_t offset = get32(message, at + 4);
  // The offset is checked first so that the subtraction cannot wrap. In a 60-byte message, offset
  // 50 with length 12 is refused, as only 10 bytes remain.
  if (offset > message.size() || length > message.size() - offset) return std::nullopt;
  return Bytes(message.begin() + static_cast<long>(offset), message.begin() + static_cast<long>(offset + length));
}

std::optional<std::uint64_t> serverTime(const Bytes& targetInfo) {
  std::size_t at = 0;
  while (at + 4 <= targetInfo.size()) {
    std::uint16_t id = get16(targetInfo, at);
    std::size_t length = get16(targetInfo, at + 2);
    at += 4;
    // Attribute 0 ends the list; one that claims more bytes than are left ends the search too,
    // without a time.
    if (id == 0 || at + length > targetInfo.size()) break;
    if (id == kTimestampAttribute && length == 8) {
      std::uint64_t time = 0;
      // Starts at the last byte because the value is little-endian: 01 02 followed by six zeros
      // gives 0x0201.
      for (int i = 7; i >= 0; --i) time = time << 8 | targetInfo[at + i];
      return time;
    }
    at += length;
  }
  return std::nullopt;
}

std::uint64_t now() {
  auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return kUnixEpochAsFileTime + static_cast<std::uint64_t>(since1970.count()) * 10;
}

Bytes clientChallenge() {
  Bytes challenge(8);
  RAND_bytes(challenge.data(), static_cast<int>(challenge.size()));
  return challenge;
}

}  // namespace

Bytes negotiateMessage() {
  // The sixteen bytes after the flags stay zero, so the offer names no domain or workstation.
  Bytes message = header(kNegotiate, 32);
  put32(message, 12, kOffered);
  return message;
}

std::optional<ServerChallenge> parseChallengeMessage(const Bytes& message) {
  constexpr std::size_t kHeaderLength = 32;
  // The 32 bytes cover the flags at 20 and the challenge at 24 to 31, so the reads below need no
  // further check.
  if (message.size() < kHeaderLength || std::memcmp(message.data(), kSignature, sizeof kSignature) != 0 ||
      get32(message, 8) != kChallenge) {
    return std::nullopt;
  }
  ServerChallenge challenge;
  challenge.flags = get32(message, 20);
  challenge.challenge.assign(message.begin() + 24, message.begin() + 32);
  // The attribute list's field is missing from the shortest messages.
  if (message.size() >= 48 && (challenge.flags & kTargetInfo)) {
    auto targetInfo = readField(message, 40);
    // A list pointing outside the message rejects it all, whereas an absent list merely leaves
    // targetInfo empty.
    if (!targetInfo) return std::nullopt;
    challenge.targetInfo = *targetInfo;
  }
  return challenge;
}

Bytes authenticateMessage(const ServerChallenge& challenge, const std::string& username, const std::string& domain,
                          const std::string& password) {
  auto time = serverTime(challenge.targetInfo);
  auto answer = answerChallenge(responseKey(username, domain, password), challenge.challenge, clientChallenge(),
                                time.value_or(now()), challenge.targetInfo);
  // With the server's time in the list, the LMv2 answer is left empty
  // (zeros), as the NTLMv2 answer already covers the time.
  Bytes lmResponse = time ? Bytes(24, 0) : answer.lmResponse;

  // Twelve bytes of signature and type, six descriptors of eight bytes, then the flags at 60.
  constexpr std::size_t kHeaderLength = 64;
  Bytes message = header(kAuthenticate, kHeaderLength);
  appendField(message, 12, lmResponse);
  appendField(message, 20, answer.ntResponse);
  appendField(message, 28, utf16LittleEndian(domain));
  appendField(message, 36, utf16LittleEndian(username));
  // Workstation and session key are sent empty: length 0, with the offset at the payload's end.
  appendField(message, 44, {});
  appendField(message, 52, {});
  // Keeps what both sides named, but without OEM and with Unicode, since the names above are
  // UTF-16. Server flags 0x00880207 become 0x00080205.
  put32(message, 60, (challenge.flags & kOffered & ~kOEM) | kUnicode | kNTLM);
  return message;
}

}  // namespace NTLM
