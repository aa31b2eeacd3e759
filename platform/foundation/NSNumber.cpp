/*
 * Holds each number both as 64 integer bits and as a double, with the kind telling which of the
 * two is exact. The factories fill both forms once, and the accessors, the text form and the
 * comparison pick one by kind. Equality is built on compare, and the hash on the double form, so
 * equal values of different kinds can meet in one dictionary slot.
 */
#include "platform/foundation/NSNumber.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/foundation/NSDecimalNumber.h"

namespace {
// A cast of a floating-point value that the integer type cannot hold is
// undefined; such values (read from files and servers) saturate instead,
// and infinities and NaN read as 0, as does a negative value unsigned.
long long integerPart(double value) {
  if (!std::isfinite(value)) return 0;
  // The largest long long, 2^63 - 1, has no exact double, so the limit tested is 2^63 itself with
  // >=. The lower limit -2^63 is exact and fits, hence the strict < below.
  if (value >= 0x1p63) return std::numeric_limits<long long>::max();
  if (value < -0x1p63) return std::numeric_limits<long long>::min();
  return static_cast<long long>(value);
}

unsigned long long unsignedIntegerPart(double value) {
  // Leaving early for negative values keeps the cast below within the unsigned range.
  if (!std::isfinite(value) || value <= 0) return 0;
  if (value >= 0x1p64) return std::numeric_limits<unsigned long long>::max();
  return static_cast<unsigned long long>(value);
}
}  // namespace

std::shared_ptr<NSNumber> NSNumber::numberWithBool(bool value) {
  // Booleans share two instances made on first use, so repeated calls allocate nothing.
  static auto yes = std::make_shared<NSNumber>(Kind::Bool, 1, 1.0);
  static auto no = std::make_shared<NSNumber>(Kind::Bool, 0, 0.0);
  return value ? yes : no;
}

std::shared_ptr<NSNumber> NSNumber::numberWithInt(int value) {
  // A negative value is sign-extended: -1 sets all 64 bits, and casting back to long long gives -1
  // again.
  return std::make_shared<NSNumber>(Kind::Int, static_cast<unsigned long long>(value), value);
}

std::shared_ptr<NSNumber> NSNumber::numberWithLongLong(long long value) {
  // The double form rounds beyond 2^53, so exact integer work has to use the bits.
  return std::make_shared<NSNumber>(Kind::LongLong, static_cast<unsigned long long>(value), static_cast<double>(value));
}

std::shared_ptr<NSNumber> NSNumber::numberWithUnsignedLongLong(unsigned long long value) {
  return std::make_shared<NSNumber>(Kind::UnsignedLongLong, value, static_cast<double>(value));
}

std::shared_ptr<NSNumber> NSNumber::numberWithFloat(float value) {
  return std::make_shared<NSNumber>(Kind::Float, unsignedIntegerPart(value), value);
}

std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value) {
  // The bits hold only the unsigned reading. For -2.5 they are 0, while longLongValue goes back to
  // the double and gives -2.
  return std::make_shared<NSNumber>(Kind::Double, unsignedIntegerPart(value), value);
}

std::shared_ptr<NSNumber> NSNumber::numberWithLongLong(long long value, ObjectArena& arena) {
  // allocate_shared takes the number and its reference count from the arena as one block.
  return std::allocate_shared<NSNumber>(ArenaAllocator<NSNumber>(arena), Kind::LongLong,
                                        static_cast<unsigned long long>(value), static_cast<double>(value));
}

std::shared_ptr<NSNumber> NSNumber::numberWithDouble(double value, ObjectArena& arena) {
  return std::allocate_shared<NSNumber>(ArenaAllocator<NSNumber>(arena), Kind::Double,
                                        unsignedIntegerPart(value), value);
}

std::string NSNumber::className() const { return kind_ == Kind::Bool ? "__NSCFBoolean" : "__NSCFNumber"; }

const char* NSNumber::objCType() const {
  switch (kind_) {
    case Kind::Bool: return "c";
    case Kind::Int: return "i";
    case Kind::LongLong: return "q";
    case Kind::UnsignedLongLong: return "Q";
    case Kind::Float: return "f";
    case Kind::Double: return "d";
  }
  return "d";
}

std::string NSNumber::stringValue() const {
  switch (kind_) {
    case Kind::Bool:
    case Kind::Int:
    case Kind::LongLong: return std::to_string(static_cast<long long>(u_));
    case Kind::UnsignedLongLong: return std::to_string(u_);
    case Kind::Float:
    case Kind::Double: {
      char buffer[64];
      double v = kind_ == Kind::Float ? static_cast<double>(static_cast<float>(d_)) : d_;
      if (std::isnan(v)) return "nan";
      if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
      // to_chars writes the shortest text that reads back as the same value, so the float overload
      // gives "0.1" where the widened double would give "0.10000000149011612". It adds no
      // terminator, so the length comes from result.ptr.
      auto result = kind_ == Kind::Float ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(d_))
                                         : std::to_chars(buffer, buffer + sizeof buffer, v);
      return std::string(buffer, result.ptr);
    }
  }
  return {};
}

double NSNumber::doubleValue() const { return d_; }
long long NSNumber::longLongValue() const {
  return kind_ == Kind::Float || kind_ == Kind::Double ? integerPart(d_) : static_cast<long long>(u_);
}
unsigned long long NSNumber::unsignedLongLongValue() const { return u_; }
bool NSNumber::boolValue() const {
  // Floating-point kinds must test the double: 0.5 is true although its integer bits are 0.
  return (kind_ == Kind::Float || kind_ == Kind::Double) ? d_ != 0 : u_ != 0;
}

NSComparisonResult NSNumber::compare(const NSNumber& other) const {
  // A decimal operand does the comparison itself, and its answer is negated because the operands
  // are swapped: ascending from its side is descending from this one.
  if (auto* decimal = dynamic_cast<const NSDecimalNumber*>(&other)) {
    NSComparisonResult reverse = decimal->compare(*this);
    return static_cast<NSComparisonResult>(-static_cast<int>(reverse));
  }
  bool integral = kind_ != Kind::Float && kind_ != Kind::Double;
  bool otherIntegral = other.kind_ != Kind::Float && other.kind_ != Kind::Double;
  if (integral && otherIntegral) {
    long long signedValue = static_cast<long long>(u_), otherSignedValue = static_cast<long long>(other.u_);
    // The sign must be settled before the bits are compared. Int -1 and the largest unsigned value
    // have identical bits; only the first counts as negative, so it orders first.
    bool neg = kind_ != Kind::UnsignedLongLong && signedValue < 0;
    bool otherNeg = other.kind_ != Kind::UnsignedLongLong && otherSignedValue < 0;
    if (neg != otherNeg) return neg ? NSOrderedAscending : NSOrderedDescending;
    if (neg) {
      return signedValue < otherSignedValue   ? NSOrderedAscending
             : signedValue > otherSignedValue ? NSOrderedDescending
                                              : NSOrderedSame;
    }
    // Neither side is negative here, so the unsigned comparison is right for any mix of integer
    // kinds.
    return u_ < other.u_ ? NSOrderedAscending : u_ > other.u_ ? NSOrderedDescending : NSOrderedSame;
  }
  // With a floating-point operand both sides are compared as doubles, so an integer beyond 2^53
  // takes part in its rounded form.
  double a = doubleValue(), b = other.doubleValue();
  return a < b ? NSOrderedAscending : a > b ? NSOrderedDescending : NSOrderedSame;
}

bool NSNumber::isEqual(const NSObject* other) const {
  auto* number = dynamic_cast<const NSNumber*>(other);
  // Kinds do not matter for equality: the boolean true, the integer 1 and the double 1.0 are all
  // equal.
  return number && compare(*number) == NSOrderedSame;
}

// Hashing the double gives 1 and 1.0 the same hash, as their equality demands. Large integers that
// round to one double merely collide; compare still tells them apart.
std::size_t NSNumber::hash() const { return std::hash<double>()(doubleValue()); }
