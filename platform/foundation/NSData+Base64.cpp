// Base64 coding of byte buffers.
#include <array>

#include "platform/foundation/NSData.h"

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet, built at compile time. Bytes outside the alphabet map to -1, which is why
// the entries are signed; "=" is among them, so the decoder must handle it before the lookup.
constexpr std::array<int, 256> decodingTable() {
  std::array<int, 256> table{};
  for (auto& value : table) value = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}
constexpr auto kDecode = decodingTable();
}  // namespace

std::string NSData::base64EncodedString(unsigned options) const {
  // With both length options set, 64 wins; 0 means one unbroken line.
  std::size_t lineLength = (options & NSDataBase64Encoding64CharacterLineLength)   ? 64
                           : (options & NSDataBase64Encoding76CharacterLineLength) ? 76
                                                                                   : 0;
  std::string lineEnd;
  if (options & NSDataBase64EncodingEndLineWithCarriageReturn) lineEnd += '\r';
  if (options & NSDataBase64EncodingEndLineWithLineFeed) lineEnd += '\n';
  if (lineEnd.empty()) lineEnd = "\r\n";

  std::string out;
  out.reserve((bytes_.size() + 2) / 3 * 4);
  std::size_t column = 0;
  // The line end goes in just before the character that would overflow the line, so the output
  // never ends with a line break.
  auto put = [&](char c) {
    if (lineLength && column == lineLength) {
      out += lineEnd;
      column = 0;
    }
    out += c;
    ++column;
  };
  std::size_t i = 0;
  // Three bytes make four symbols of 6 bits, highest first: "Man" is 0x4D616E, giving 19, 22, 5,
  // 46, or "TWFu".
  for (; i + 3 <= bytes_.size(); i += 3) {
    unsigned triple = bytes_[i] << 16 | bytes_[i + 1] << 8 | bytes_[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) put(kAlphabet[(triple >> shift) & 0x3F]);
  }
  std::size_t left = bytes_.size() - i;
  if (left) {
    // The missing bytes count as zero bits, and "=" fills the group: "M" gives "TQ==", "Ma" gives
    // "TWE=".
    unsigned triple = bytes_[i] << 16 | (left == 2 ? bytes_[i + 1] << 8 : 0);
    put(kAlphabet[(triple >> 18) & 0x3F]);
    put(kAlphabet[(triple >> 12) & 0x3F]);
    put(left == 2 ? kAlphabet[(triple >> 6) & 0x3F] : '=');
    put('=');
  }
  return out;
}

std::shared_ptr<NSData> NSData::dataWithBase64EncodedString(std::string_view text, unsigned options) {
  bool lenient = options & NSDataBase64DecodingIgnoreUnknownCharacters;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned accumulator = 0;
  int bits = 0;
  std::size_t symbols = 0;
  std::size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    int value = kDecode[static_cast<unsigned char>(c)];
    if (value < 0) {
      if (lenient) continue;
      return nullptr;
    }
    if (padding) {
      if (lenient) break;
      return nullptr;  // data after padding
    }
    ++symbols;
    accumulator = (accumulator << 6) | static_cast<unsigned>(value);
    // At most 6 bits are left over from earlier symbols, so one symbol completes at most one byte.
    // After "TW" 12 bits are held: 8 become "M" and 4 wait for the next symbol.
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(accumulator >> bits));
      accumulator &= (1u << bits) - 1;
    }
  }
  if (!lenient && ((symbols + padding) % 4 != 0 || padding > 2 || (padding && (symbols + padding) % 4 != 0)))
    return nullptr;
  // Only lenient decoding can get here with such a count, since strict decoding would need three
  // "=" to fill the group.
  if (symbols % 4 == 1) return nullptr;  // a lone symbol carries no whole byte
  return std::make_shared<NSData>(std::move(bytes));
}
