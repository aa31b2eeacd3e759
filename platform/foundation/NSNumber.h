#pragma once
// Numbers, booleans and exact decimal numbers.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

class NSNumber : public NSObject {
 public:
  enum class Kind { Bool, Int, LongLong, UnsignedLongLong, Float, Double };

  static std::shared_ptr<NSNumber> numberWithBool(bool value);
  static std::shared_ptr<NSNumber> numberWithInt(int value);
  static std::shared_ptr<NSNumber> numberWithInteger(long long value) { return numberWithLongLong(value); }
  static std::shared_ptr<NSNumber> numberWithLongLong(long long value);
  static std::shared_ptr<NSNumber> numberWithUnsignedLongLong(unsigned long long value);
  static std::shared_ptr<NSNumber> numberWithUnsignedInteger(unsigned long long value) {
    return numberWithUnsignedLongLong(value);
  }
  static std::shared_ptr<NSNumber> numberWithFloat(float value);
  static std::shared_ptr<NSNumber> numberWithDouble(double value);

  NSNumber(Kind kind, long long i, unsigned long long u, double d) : kind_(kind), i_(i), u_(u), d_(d) {}

  std::string className() const override;
  std::string description() const override { return stringValue(); }
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  // The runtime type code: "c" for booleans, "i", "q", "Q", "f", "d" otherwise.
  virtual const char* objCType() const;
  virtual std::string stringValue() const;
  virtual double doubleValue() const;
  virtual long long longLongValue() const;
  virtual unsigned long long unsignedLongLongValue() const;
  long long integerValue() const { return longLongValue(); }
  int intValue() const { return static_cast<int>(longLongValue()); }
  float floatValue() const { return static_cast<float>(doubleValue()); }
  virtual bool boolValue() const;
  virtual NSComparisonResult compare(const NSNumber& other) const;
  bool isEqualToNumber(const NSNumber& other) const { return compare(other) == NSOrderedSame; }
  Kind kind() const { return kind_; }

 protected:
  NSNumber() = default;
  Kind kind_ = Kind::Double;
  long long i_ = 0;
  unsigned long long u_ = 0;
  double d_ = 0;
};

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
  static std::shared_ptr<NSDecimalNumber> zero();
  static std::shared_ptr<NSDecimalNumber> one();

  NS_DECLARE_CLASS(NSDecimalNumber)
  const char* objCType() const override { return "d"; }
  std::string stringValue() const override;
  double doubleValue() const override;
  long long longLongValue() const override;
  unsigned long long unsignedLongLongValue() const override;
  bool boolValue() const override { return digitCount_ != 0; }
  NSComparisonResult compare(const NSNumber& other) const override;

  // Significant digits without leading or trailing zeros ("" for zero), the
  // exponent that scales them, and the sign.
  std::string digits() const { return storage_.substr(0, digitCount_); }
  int exponent() const { return exponent_; }
  bool isNegative() const { return negative_; }

 private:
  // Lets decimalNumberWithString build with make_shared (one allocation)
  // while nothing outside can make an unset number.
  struct ConstructionKey {};

 public:
  explicit NSDecimalNumber(ConstructionKey) {}

 private:
  std::string plainText() const;
  std::string_view digitView() const { return std::string_view(storage_).substr(0, digitCount_); }
  // Empty when a digit had to be dropped.
  std::string_view sourceText() const { return std::string_view(storage_).substr(digitCount_); }

  // The significant digits, then the source text: one string keeps the
  // object small, as parsers make many of them.
  std::string storage_;
  int exponent_ = 0;
  std::uint8_t digitCount_ = 0;
  bool negative_ = false;
};
