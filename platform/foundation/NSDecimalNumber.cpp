/*
 * Parses decimal text into a sign, significant digits and a power of ten, and gives the value back
 * as text, double or integer and for comparison. Short numbers in plain form live inside the
 * object as a 64-bit integer; others go through a general scan and keep their digits, and where
 * possible their source text, in one separate block. parts() hides that difference by giving both
 * forms as digits without trailing zeros plus an exponent. The nearest double is computed once
 * while parsing. Malformed text or an exponent out of range yields a null pointer.
 */
#include "platform/foundation/NSDecimalNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/foundation/POSIXNumbers.h"
#include "platform/foundation/TextOutput.h"

namespace {

// The double nearest to mantissa x 10^exponent when both the mantissa (at
// most 15 digits) and the power of ten are exact doubles, so one
// multiplication or division rounds correctly; NaN when the value needs the
// full conversion.
double nearestDouble(std::uint64_t mantissa, int digitCount, int exponent, bool negative) {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kLargestExactPower = 22;
  // NaN can serve as the "not here" answer because no parsed number has it as its value.
  if (digitCount > 15 || exponent > kLargestExactPower || exponent < -kLargestExactPower) return std::nan("");
  double value = static_cast<double>(mantissa);
  // Negative powers divide, since 0.01 and the like are not exact doubles: 1.25 arrives as 125 and
  // -2 and becomes 125 / 100.
  value = exponent >= 0 ? value * kPowersOfTen[exponent] : value / kPowersOfTen[-exponent];
  return negative ? -value : value;
}

}  // namespace

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::decimalNumberWithString(std::string_view text) {
  return withText(text, std::make_shared<NSDecimalNumber>(ConstructionKey{}), nullptr);
}

// The object and its separate text, if it needs any, both come from the arena, so the arena must
// outlive the number.
std::shared_ptr<NSDecimalNumber> NSDecimalNumber::decimalNumberWithString(std::string_view text, ObjectArena& arena) {
  return withText(
      text, std::allocate_shared<NSDecimalNumber>(ArenaAllocator<NSDecimalNumber>(arena), ConstructionKey{}), &arena);
}

NSDecimalNumber::~NSDecimalNumber() {
  // The block must go back the way store() got it, arena or heap.
  if (storageInArena_) {
    ObjectArena::deallocate(storage_);
  } else {
    delete[] storage_;
  }
}

// Puts the digits, the source text and a NUL into one block: "1.50" is stored as "15" followed by
// "1.50". An earlier block is not freed, so this may run only once per number.
void NSDecimalNumber::store(std::string_view first, std::string_view second, ObjectArena* arena) {
  std::size_t bytes = first.size() + second.size() + 1;
  storage_ = static_cast<char*>(arena ? arena->allocate(bytes) : new char[bytes]);
  storageInArena_ = arena != nullptr;
  char* end = std::copy(first.begin(), first.end(), storage_);
  *std::copy(second.begin(), second.end(), end) = '\0';
}

// Accepts only text that plainText() would write back character for character, because the text
// itself is not kept. So a plus sign, an exponent, leading zeros as in "007", a fraction ending in
// 0 as in "1.50", and "-0" are left to the general scan.
bool NSDecimalNumber::setCompact(std::string_view text) {
  constexpr int kLongestCompact = 18;  // so that the digits fit a 64-bit integer
  std::size_t i = 0;
  bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  auto isDigit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  if (!isDigit(i) || (text[i] == '0' && isDigit(i + 1))) return false;
  std::uint64_t mantissa = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  // An overlong run of digits may wrap the mantissa; that does no harm, as the digit count then
  // rejects it below.
  for (; isDigit(i); ++i, ++digitCount) mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!isDigit(i)) return false;
    for (; isDigit(i); ++i, ++digitCount, ++fractionDigits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    if (text[i - 1] == '0') return false;
  }
  if (i != text.size() || digitCount > kLongestCompact || (negative && mantissa == 0)) return false;
  // Fields are set only after every check has passed, so a refusal leaves the number untouched for
  // the general scan.
  kind_ = Kind::Double;
  compact_ = true;
  u_ = mantissa;
  exponent_ = static_cast<std::int16_t>(-fractionDigits);
  negative_ = negative;
  d_ = nearestDouble(mantissa, digitCount, exponent_, negative);
  // Needed for 16 to 18 digits. from_chars ignores the locale, so "." is always the decimal point.
  if (std::isnan(d_)) std::from_chars(text.data(), text.data() + text.size(), d_);
  return true;
}

NSDecimalNumber::Parts NSDecimalNumber::parts() const {
  Parts parts{};
  if (!compact_) {
    std::memcpy(parts.digits, storage_, digitCount_);
    parts.length = digitCount_;
    parts.exponent = exponent_;
    return parts;
  }
  parts.exponent = exponent_;
  // Zero has no digits. It must return here, as the loop below would strip its only "0" and run
  // off the front of the buffer.
  if (u_ == 0) return parts;
  char* end = std::to_chars(parts.digits, parts.digits + sizeof parts.digits, u_).ptr;
  // Each zero stripped raises the exponent: 1200 becomes "12" with exponent 2.
  for (; end[-1] == '0'; --end) ++parts.exponent;
  parts.length = static_cast<int>(end - parts.digits);
  return parts;
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::withText(std::string_view text,
                                                           std::shared_ptr<NSDecimalNumber> number,
                                                           ObjectArena* arena) {
  // Most numbers of documents are plain integers, which need none of the
  // general scan's cases.
  if (number->setCompact(text)) return number;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Significant digits (from the first non-zero one): the first kMaxDigits
  // and the one after them, which decides the rounding, are kept; the rest
  // are only counted.
  char digits[kMaxDigits + 1];
  int kept = 0;
  long long significant = 0;
  long long pointShift = 0;  // digits after the point
  bool sawDigit = false, sawPoint = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      sawDigit = true;
      if (sawPoint) ++pointShift;
      if (significant == 0 && c == '0') continue;
      // Lets in one digit more than kMaxDigits, the one that decides the rounding.
      if (kept <= kMaxDigits) digits[kept++] = c;
      ++significant;
    } else if (c == '.' && !sawPoint) {
      sawPoint = true;
    } else {
      break;
    }
  }
  // A digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
  if (!sawDigit) return nullptr;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) expNegative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return nullptr;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Stops growing so that a long exponent cannot overflow; the remaining digits are still
      // consumed and checked.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  // Anything left over, even a trailing space, makes the whole text invalid.
  if (i != text.size()) return nullptr;

  number->kind_ = Kind::Double;
  if (significant == 0) {
    // Minus zero is a double of its own, which a number read back from text
    // written for it must be again.
    number->store({}, text, arena);
    number->negative_ = negative;
    number->d_ = negative ? -0.0 : 0.0;
    return number;
  }
  // Treats the digits as an integer: "12.34e5" is 1234 with exponent 5 - 2 = 3.
  exponent -= pointShift;
  bool exact = significant <= kMaxDigits;
  if (!exact) {
    bool roundUp = digits[kMaxDigits] >= '5';
    // Each digit dropped is worth one power of ten. If kMaxDigits were 3, 12399 would keep 123,
    // gain exponent 2 and round up to 124, that is 12400.
    exponent += significant - kMaxDigits;
    kept = kMaxDigits;
    if (roundUp) {
      int k = kMaxDigits - 1;
      while (k >= 0 && digits[k] == '9') digits[k--] = '0';
      if (k < 0) {  // 99...9 rounds to 100...0
        digits[0] = '1';
        ++exponent;
      } else {
        ++digits[k];
      }
    }
  }
  // Needs no lower bound, because the first digit is never zero here.
  while (digits[kept - 1] == '0') {
    --kept;
    ++exponent;
  }
  if (exponent < kMinExponent || exponent > kMaxExponent) return nullptr;
  // The source text is kept only when no digit was lost; a rounded number is written from its
  // digits instead.
  number->store(std::string_view(digits, static_cast<std::size_t>(kept)), exact ? text : std::string_view(), arena);
  number->digitCount_ = static_cast<std::uint8_t>(kept);
  number->exponent_ = static_cast<std::int16_t>(exponent);
  number->negative_ = negative;
  std::uint64_t mantissa = 0;
  // With more digits the mantissa stays 0, and nearestDouble answers NaN from the count alone.
  if (kept <= 15) {
    for (int k = 0; k < kept; ++k) mantissa = mantissa * 10 + static_cast<std::uint64_t>(digits[k] - '0');
  }
  number->d_ = nearestDouble(mantissa, kept, number->exponent_, negative);
  // plainText() reads the digits, exponent and sign, so those must be set first. The double
  // therefore belongs to the rounded decimal.
  if (std::isnan(number->d_)) number->d_ = strtodPOSIX(number->plainText().bytes);
  return number;
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::zero() {
  static auto value = decimalNumberWithString("0");
  return value;
}

std::shared_ptr<NSDecimalNumber> NSDecimalNumber::one() {
  static auto value = decimalNumberWithString("1");
  return value;
}

// Writes the value without an exponent. There is no check for room, so the buffer relies on the
// limits withText() sets on digits and exponent.
NSDecimalNumber::PlainText NSDecimalNumber::plainText() const {
  PlainText text;
  Parts own = parts();
  std::string_view ownDigits = own.view();
  int count = static_cast<int>(ownDigits.size());
  int exponent = own.exponent;
  char* out = text.bytes;
  auto put = [&out](std::string_view piece) { out = std::copy(piece.begin(), piece.end(), out); };
  auto putZeros = [&out](int zeros) { out = std::fill_n(out, zeros, '0'); };
  // Zero is written without a sign, even minus zero.
  if (ownDigits.empty()) {
    put("0");
  } else {
    if (negative_) put("-");
    // The three layouts by example: 12 with exponent 3 is "12000", 1234 with -2 is "12.34", and 5
    // with -3 is "0.005".
    if (exponent >= 0) {
      put(ownDigits);
      putZeros(exponent);
    } else if (-exponent < count) {
      put(ownDigits.substr(0, count + exponent));
      put(".");
      put(ownDigits.substr(count + exponent));
    } else {
      put("0.");
      putZeros(-exponent - count);
      put(ownDigits);
    }
  }
  *out = '\0';
  text.length = static_cast<std::size_t>(out - text.bytes);
  return text;
}

// Prefers the text as it was read, so "1.50" keeps its last zero.
std::string NSDecimalNumber::stringValue() const {
  std::string_view source = sourceText();
  return std::string(source.empty() ? plainText().view() : source);
}

void NSDecimalNumber::putText(TextOutput& out) const {
  std::string_view source = sourceText();
  if (source.empty()) {
    out.put(plainText().view());
  } else {
    out.put(source);
  }
}

double NSDecimalNumber::doubleValue() const { return d_; }

// Cuts off the fraction and ignores the sign; no value means the integer part does not fit 64
// bits.
std::optional<std::uint64_t> NSDecimalNumber::integerMagnitude() const {
  if (compact_ && exponent_ == 0) return u_;
  Parts own = parts();
  std::string_view ownDigits = own.view();
  // The number of digits before the point: 1234 with exponent -2 has 2 and yields 12, while 5 with
  // -2 has -1 and yields 0.
  long long integerDigits = static_cast<long long>(ownDigits.size()) + own.exponent;
  if (integerDigits <= 0) return 0;
  // The largest 64-bit value has 20 digits, so longer numbers stop here; those of exactly 20 may
  // still overflow, which the loop checks.
  if (integerDigits > std::numeric_limits<std::uint64_t>::digits10 + 1) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (long long k = 0; k < integerDigits; ++k) {
    auto digit = static_cast<std::uint64_t>(k < static_cast<long long>(ownDigits.size()) ? ownDigits[k] - '0' : 0);
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) || __builtin_add_overflow(magnitude, digit, &magnitude)) {
      return std::nullopt;
    }
  }
  return magnitude;
}

// Out-of-range values are clamped to the nearest limit rather than wrapped.
long long NSDecimalNumber::longLongValue() const {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());
  std::optional<std::uint64_t> magnitude = integerMagnitude();
  if (negative_) {
    // The negative side reaches one further than the positive, hence the + 1.
    if (!magnitude || *magnitude > kLargest + 1) return std::numeric_limits<long long>::min();
    // Negating while still unsigned avoids signed overflow for the smallest value, whose magnitude
    // has no positive long long.
    return static_cast<long long>(0 - *magnitude);
  }
  if (!magnitude || *magnitude > kLargest) return std::numeric_limits<long long>::max();
  return static_cast<long long>(*magnitude);
}

unsigned long long NSDecimalNumber::unsignedLongLongValue() const {
  std::optional<std::uint64_t> magnitude = integerMagnitude();
  if (negative_) return 0;
  return magnitude ? *magnitude : std::numeric_limits<unsigned long long>::max();
}

// Compares exact decimals rather than doubles, so numbers that differ only beyond a double's
// precision are still told apart. Another kind of number is first parsed from its text; doubles
// decide only when that text is no decimal.
NSComparisonResult NSDecimalNumber::compare(const NSNumber& other) const {
  auto* decimal = dynamic_cast<const NSDecimalNumber*>(&other);
  std::shared_ptr<NSDecimalNumber> converted;
  if (!decimal) {
    converted = decimalNumberWithString(other.stringValue());
    if (!converted) {
      double a = doubleValue(), b = other.doubleValue();
      return a < b ? NSOrderedAscending : a > b ? NSOrderedDescending : NSOrderedSame;
    }
    decimal = converted.get();
  }
  auto sign = [](const NSDecimalNumber& n) { return !n.boolValue() ? 0 : n.negative_ ? -1 : 1; };
  // The views below point into these two objects, which must therefore stay in scope.
  Parts own = parts(), others = decimal->parts();
  std::string_view ownDigits = own.view(), otherDigits = others.view();
  int sa = sign(*this), sb = sign(*decimal);
  if (sa != sb) return sa < sb ? NSOrderedAscending : NSOrderedDescending;
  if (sa == 0) return NSOrderedSame;
  // Same sign: compare magnitudes by the position of the leading digit, then digit by digit.
  long long magA = static_cast<long long>(ownDigits.size()) + own.exponent;
  long long magB = static_cast<long long>(otherDigits.size()) + others.exponent;
  int magnitude = 0;
  // 1.23 has its leading digit at position 1 and 0.99 at 0, so the first is larger whatever the
  // digits are.
  if (magA != magB) {
    magnitude = magA < magB ? -1 : 1;
  } else {
    // The shorter number is padded with zeros: 1.5 against 1.25 compares "150" with "125" and is
    // decided at the second digit.
    std::size_t n = std::max(ownDigits.size(), otherDigits.size());
    for (std::size_t k = 0; k < n && magnitude == 0; ++k) {
      char a = k < ownDigits.size() ? ownDigits[k] : '0';
      char b = k < otherDigits.size() ? otherDigits[k] : '0';
      if (a != b) magnitude = a < b ? -1 : 1;
    }
  }
  // The sign turns the order round for negatives: -2 has the larger magnitude but comes before -1.
  int result = sa * magnitude;
  return result < 0 ? NSOrderedAscending : result > 0 ? NSOrderedDescending : NSOrderedSame;
}
