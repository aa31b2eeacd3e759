/*
 * Turns bytes into text and back through two tables: charMap_ from value to character, and
 * reverseCharMap_ from character to value or to a negative marker. The factories run build first,
 * since it resets the reverse table, and then add padding or decode synonyms to it. encode and
 * decode push bits through a small integer buffer, highest bit first, and change nothing in the
 * object.
 */
#include "ads/foundation/ORV_GTMStringEncoding.h"

#include <numeric>

#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSLog.h"

namespace {

bool isASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c > 127) return false;
  }
  return true;
}

std::shared_ptr<ORV_GTMStringEncoding> padded(std::shared_ptr<ORV_GTMStringEncoding> encoding) {
  encoding->setDoPad(true);
  encoding->setPaddingChar('=');
  return encoding;
}

}  // namespace

bool ORV_GTMStringEncoding::build(std::string_view alphabet) {
  if (!isASCII(alphabet)) return false;
  std::size_t length = alphabet.size();
  // A power of two shares no bit with the number below it: 32 & 31 is 0, while 33 & 32 is 32.
  if (length < 2 || length > 128 || (length & (length - 1)) != 0) return false;
  reverseCharMap_.fill(kUnknown);
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(alphabet[i]);
    if (reverseCharMap_[c] != kUnknown) return false;
    reverseCharMap_[c] = static_cast<int>(i);
  }
  charMap_ = std::string(alphabet);
  // shift_ becomes log2 of the length: 32 symbols give shift 5 and mask 31. padLen_ is the symbol
  // count of the smallest group that fills whole bytes: lcm(8, 5) / 5 = 8 for base 32, and 24 / 6
  // = 4 for base 64.
  shift_ = 0;
  while ((1u << shift_) < length) ++shift_;
  mask_ = static_cast<int>(length) - 1;
  padLen_ = std::lcm(8, shift_) / shift_;
  return true;
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::stringEncodingWithString(std::string_view alphabet) {
  auto encoding = std::make_shared<ORV_GTMStringEncoding>();
  if (!encoding->build(alphabet)) return nullptr;
  return encoding;
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::binaryStringEncoding() {
  return stringEncodingWithString("01");
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::hexStringEncoding() {
  auto encoding = stringEncodingWithString("0123456789ABCDEF");
  encoding->addDecodeSynonyms("AaBbCcDdEeFf");
  return encoding;
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::rfc4648Base32StringEncoding() {
  return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"));
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::rfc4648Base32HexStringEncoding() {
  return padded(stringEncodingWithString("0123456789ABCDEFGHIJKLMNOPQRSTUV"));
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::crockfordBase32StringEncoding() {
  auto encoding = stringEncodingWithString("0123456789ABCDEFGHJKMNPQRSTVWXYZ");
  // The alphabet has no I, L, O or U. The first three decode as 1, 1 and 0, while U stays unknown
  // and makes decoding fail.
  encoding->addDecodeSynonyms("0oO1iIlLAaBbCcDdEeFfGgHhJjKkMmNnPpQqRrSsTtVvWwXxYyZz");
  return encoding;
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::rfc4648Base64StringEncoding() {
  return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"));
}

std::shared_ptr<ORV_GTMStringEncoding> ORV_GTMStringEncoding::rfc4648Base64WebsafeStringEncoding() {
  return padded(stringEncodingWithString("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"));
}

std::string ORV_GTMStringEncoding::description() const {
  return stringWithFormat("<Base%d StringEncoder: %@>", 1 << shift_, charMap_);
}

void ORV_GTMStringEncoding::setPaddingChar(char c) {
  paddingChar_ = c;
  auto index = static_cast<unsigned char>(c);
  if (index < 128) reverseCharMap_[index] = kPadding;
}

void ORV_GTMStringEncoding::addDecodeSynonyms(std::string_view synonyms) {
  // Carries the value of the last mapped character forward, so in "0oO" both letters take 0. Free
  // characters ahead of the first mapped one stay unknown.
  int current = kUnknown;
  for (unsigned char c : synonyms) {
    if (c > 127) continue;
    if (reverseCharMap_[c] != kUnknown) {
      current = reverseCharMap_[c];
    } else {
      reverseCharMap_[c] = current;
    }
  }
}

void ORV_GTMStringEncoding::ignoreCharacters(std::string_view characters) {
  for (unsigned char c : characters) {
    if (c > 127) continue;
    if (reverseCharMap_[c] != kUnknown) {
      NSLog("Character already mapped");
      continue;
    }
    reverseCharMap_[c] = kIgnore;
  }
}

std::string ORV_GTMStringEncoding::encode(const NSData& data) const {
  std::size_t length = data.length();
  if (length == 0) return {};
  // Rounds up to whole symbols, then to whole padding groups: one byte in base 64 gives (8 + 5) /
  // 6 = 2 symbols, padded to 4.
  std::size_t outLength = (length * 8 + static_cast<std::size_t>(shift_) - 1) / static_cast<std::size_t>(shift_);
  if (doPad_) outLength = (outLength + padLen_ - 1) / padLen_ * padLen_;
  std::string out;
  out.reserve(outLength);
  unsigned buffer = 0;
  int bitsLeft = 0;
  for (std::size_t i = 0; i < length; ++i) {
    buffer = (buffer << 8) | data.bytes()[i];
    bitsLeft += 8;
    while (bitsLeft >= shift_) {
      bitsLeft -= shift_;
      out += charMap_[(buffer >> bitsLeft) & static_cast<unsigned>(mask_)];
    }
    // Drops the bits already written, leaving fewer than shift_, so the buffer cannot overflow
    // however long the input is.
    buffer &= (1u << bitsLeft) - 1;
  }
  // The remaining bits become the high bits of a last symbol, filled with zeros. In base 64 the
  // byte 0x4D writes 19 (T), keeps 01 and ends with 010000 = 16 (Q), giving TQ== once padded.
  if (bitsLeft > 0) out += charMap_[(buffer << (shift_ - bitsLeft)) & static_cast<unsigned>(mask_)];
  while (doPad_ && out.size() < outLength) out += paddingChar_;
  return out;
}

std::string ORV_GTMStringEncoding::encodeString(std::string_view text) const {
  return encode(NSData(text.data(), text.size()));
}

std::shared_ptr<NSData> ORV_GTMStringEncoding::decode(std::string_view text) const {
  if (!isASCII(text)) return nullptr;
  auto out = std::make_shared<NSMutableData>();
  unsigned buffer = 0;
  int pendingBits = 0;
  bool paddingSeen = false;
  for (unsigned char c : text) {
    int value = reverseCharMap_[c];
    if (value == kIgnore) continue;
    if (value == kUnknown) return nullptr;
    if (value == kPadding) {
      paddingSeen = true;
      continue;
    }
    if (paddingSeen) return nullptr;
    buffer = (buffer << shift_) | static_cast<unsigned>(value);
    pendingBits += shift_;
    if (pendingBits >= 8) {
      pendingBits -= 8;
      auto byte = static_cast<std::uint8_t>(buffer >> pendingBits);
      out->appendBytes(&byte, 1);
      buffer &= (1u << pendingBits) - 1;
    }
  }
  // What remains may only be the zeros the encoder filled in: TQ== leaves 0000 and passes, TR==
  // leaves 0001 and is refused.
  if (buffer != 0) return nullptr;
  return out;
}

std::shared_ptr<NSString> ORV_GTMStringEncoding::stringByDecoding(std::string_view text) const {
  auto data = decode(text);
  if (!data || !isValidUtf8(data->view())) return nullptr;
  return NSStr(data->toString());
}
