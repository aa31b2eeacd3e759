#pragma once
// Numbers and booleans.

#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/ObjectArena.h"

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
  // The same, the number's block taken from `arena`, as parsers make many.
  static std::shared_ptr<NSNumber> numberWithLongLong(long long value, ObjectArena& arena);
  static std::shared_ptr<NSNumber> numberWithDouble(double value, ObjectArena& arena);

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
