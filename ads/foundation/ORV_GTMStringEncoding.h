#pragma once
// A table-driven codec between bytes and text over an alphabet of 2, 4, 8,
// 16, 32, 64 or 128 ASCII characters, each carrying log2(size) bits.
// Decoding is strict: invalid characters, symbols after padding and set
// trailing bits all give nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSString.h"

class ORV_GTMStringEncoding : public NSObject {
 public:
  // Nothing when the alphabet is not ASCII, not a power of two from 2 to 128
  // long, or holds a character twice.
  static std::shared_ptr<ORV_GTMStringEncoding> stringEncodingWithString(std::string_view alphabet);

  static std::shared_ptr<ORV_GTMStringEncoding> binaryStringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> hexStringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> rfc4648Base32StringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> rfc4648Base32HexStringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> crockfordBase32StringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> rfc4648Base64StringEncoding();
  static std::shared_ptr<ORV_GTMStringEncoding> rfc4648Base64WebsafeStringEncoding();

  NS_DECLARE_CLASS(ORV_GTMStringEncoding)
  // "<Base%d StringEncoder: %@>" with the alphabet size and the alphabet.
  std::string description() const override;

  bool doPad() const { return doPad_; }
  void setDoPad(bool doPad) { doPad_ = doPad; }
  // Also marks the character as padding for decoding.
  void setPaddingChar(char c);
  // Each character whose entry is free decodes like the mapped character
  // before it ("AaBb": a as A, b as B).
  void addDecodeSynonyms(std::string_view synonyms);
  // Characters skipped on decoding; one that already has a meaning is a
  // programming error, logged and left as it was.
  void ignoreCharacters(std::string_view characters);

  std::string encode(const NSData& data) const;
  std::string encodeString(std::string_view text) const;
  std::shared_ptr<NSData> decode(std::string_view text) const;
  // The decoded bytes as UTF-8 text; nothing when either step fails.
  std::shared_ptr<NSString> stringByDecoding(std::string_view text) const;

  ORV_GTMStringEncoding() = default;

 private:
  static constexpr int kUnknown = -1;
  static constexpr int kPadding = -2;
  static constexpr int kIgnore = -3;

  bool build(std::string_view alphabet);

  std::string charMap_;
  std::array<int, 128> reverseCharMap_{};
  int shift_ = 0;
  int mask_ = 0;
  bool doPad_ = false;
  char paddingChar_ = '\0';
  int padLen_ = 0;
};
