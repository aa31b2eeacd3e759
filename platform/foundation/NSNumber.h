#pragma once
// Numbers and booleans.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/ObjectArena.h"

class NSNumber : public NSObject {
 public:
  enum class Kind : std::uint8_t { Bool, Int, LongLong, UnsignedLongLong, Float, Double };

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
  // The same, the number's block taken from `arena`, as parsers make many.
  static std::shared_ptr<NSNumber> numberWithLongLong(long long value, ObjectArena& arena);
  static std::shared_ptr<NSNumber> numberWithDouble(double value, ObjectArena& arena);

  NSNumber(Kind kind, unsigned long long u, double d) : u_(u), d_(d), kind_(kind) {}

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
  // An integer kind's value as its 64 bits (read signed for the signed
  // kinds); a floating-point kind's integer part unsigned.
  unsigned long long u_ = 0;
  double d_ = 0;
  // Last, so that a subclass's small members fill the padding behind it.
  Kind kind_ = Kind::Double;
};
