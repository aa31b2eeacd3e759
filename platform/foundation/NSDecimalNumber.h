#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSNumber.h"
#include "platform/foundation/ObjectArena.h"

class TextOutput;

// An exact decimal number of up to 38 significant digits with a decimal
// exponent from -128 to 127. A number made from decimal text keeps that text
// for its description as long as no digit had to be dropped; longer mantissas
// are rounded half-up to 38 digits and then described in plain notation.
class NSDecimalNumber : public NSNumber {
 public:
  static constexpr int kMaxDigits = 38;
  static constexpr int kMinExponent = -128;
  static constexpr int kMaxExponent = 127;

  // Accepts an optional sign, digits with an optional point and an optional
  // exponent; nothing when the text is not a number or is out of range.
  static std::shared_ptr<NSDecimalNumber> decimalNumberWithString(std::string_view text);
  // The same, the number's block taken from `arena`.
  static std::shared_ptr<NSDecimalNumber> decimalNumberWithString(std::string_view text, ObjectArena& arena);
  static std::shared_ptr<NSDecimalNumber> zero();
  static std::shared_ptr<NSDecimalNumber> one();

  NS_DECLARE_CLASS(NSDecimalNumber)
  const char* objCType() const override { return "d"; }
  std::string stringValue() const override;
  // Puts the text stringValue answers without making a string of it, as
  // writers of documents full of numbers do.
  void putText(TextOutput& out) const;
  double doubleValue() const override;
  // The integer part, exact for every value the type holds; beyond the
  // type, the nearest value it holds (its largest or smallest, and 0 for a
  // negative number unsigned), as for any number made from a double.
  long long longLongValue() const override;
  unsigned long long unsignedLongLongValue() const override;
  bool boolValue() const override { return compact_ ? u_ != 0 : digitCount_ != 0; }
  NSComparisonResult compare(const NSNumber& other) const override;

  // Significant digits without leading or trailing zeros ("" for zero), the
  // exponent that scales them, and the sign.
  std::string digits() const { return std::string(parts().view()); }
  int exponent() const { return parts().exponent; }
  bool isNegative() const { return negative_; }

 private:
  // Lets decimalNumberWithString build with make_shared (one allocation)
  // while nothing outside can make an unset number.
  struct ConstructionKey {};

 public:
  explicit NSDecimalNumber(ConstructionKey) {}
  ~NSDecimalNumber() override;

 private:
  // Sets `number` to the value of `text`; nothing when the text is not a
  // number. Its storage comes from `arena` where the number's block does.
  static std::shared_ptr<NSDecimalNumber> withText(std::string_view text, std::shared_ptr<NSDecimalNumber> number,
                                                   ObjectArena* arena);
  // Keeps a copy of the pieces, one after the other, as the storage.
  void store(std::string_view first, std::string_view second, ObjectArena* arena);
  // Sets the number to the value of a text in its own plain form (an
  // optional minus, digits without a leading zero, and a fraction that does
  // not end in zero) of at most 18 digits, held in its compact form; false,
  // untouched, for any other text.
  bool setCompact(std::string_view text);

  // The significant digits and the exponent that scales them.
  struct Parts {
    char digits[kMaxDigits];
    int length;
    int exponent;
    std::string_view view() const { return {digits, static_cast<std::size_t>(length)}; }
  };
  Parts parts() const;
  // The digits with the point where the exponent puts them, ended by a NUL.
  struct PlainText {
    // A sign and every digit that the largest exponent's zeros follow, or a
    // sign, "0." and the digits that the smallest exponent puts after it.
    static constexpr int kLongest = std::max(1 + kMaxDigits + kMaxExponent, 3 - kMinExponent);
    char bytes[kLongest + 1];
    std::size_t length;
    std::string_view view() const { return {bytes, length}; }
  };
  PlainText plainText() const;
  // The magnitude of the integer part; nothing when 64 bits cannot hold it.
  std::optional<std::uint64_t> integerMagnitude() const;
  // Empty when a digit had to be dropped.
  std::string_view sourceText() const { return storage_ ? std::string_view(storage_ + digitCount_) : ""; }

  // The small members first, where they fill the padding behind the base's.
  std::uint8_t digitCount_ = 0;
  bool negative_ = false;
  bool compact_ = false;
  // Whether storage_ is a block of an arena rather than of the heap.
  bool storageInArena_ = false;
  // Within kMinExponent and kMaxExponent.
  std::int16_t exponent_ = 0;
  // The significant digits, then the source text, ended by a NUL (which no
  // number's text holds): one block keeps the object small, as parsers make
  // many of them. None in the compact form, which most numbers of documents
  // take: the digits are those of the integer in u_ (trailing zeros
  // included), scaled by exponent_, and the source text is the plain form
  // they make, worked out when asked for.
  char* storage_ = nullptr;
};
