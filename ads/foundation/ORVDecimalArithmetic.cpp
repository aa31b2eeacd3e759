/*
 * Adds two decimals digit by digit, so no binary rounding enters the sum. Both operands are
 * brought to the smaller exponent and equal width, their magnitudes are added or subtracted by
 * sign, and the digits are written back as plain text for NSDecimalNumber to parse.
 */
#include "ads/foundation/ORVDecimalArithmetic.h"

#include <algorithm>
#include <string>

namespace {

// Magnitudes as digit strings, most significant first, same length.
int compareMagnitudes(const std::string& a, const std::string& b) { return a.compare(b); }

// The result has one digit more than the inputs, to hold the last carry: "95" and "07" give "102",
// "15" and "07" give "022".
std::string addMagnitudes(const std::string& a, const std::string& b) {
  std::string out(a.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    int sum = (a[i] - '0') + (b[i] - '0') + carry;
    out[i + 1] = static_cast<char>('0' + sum % 10);
    carry = sum / 10;
  }
  out[0] = static_cast<char>('0' + carry);
  return out;
}

// a >= b.
std::string subtractMagnitudes(const std::string& a, const std::string& b) {
  std::string out(a.size(), '0');
  int borrow = 0;
  for (std::size_t i = a.size(); i-- > 0;) {
    // For "52" minus "17", 2 - 7 is -5, which borrows and leaves 5; then 5 - 1 - 1 is 3, giving
    // "35".
    int difference = (a[i] - '0') - (b[i] - '0') - borrow;
    borrow = difference < 0 ? 1 : 0;
    out[i] = static_cast<char>('0' + difference + borrow * 10);
  }
  return out;
}

}  // namespace

// For 1.25 and 3 the common exponent is -2, so the digits become "125" and "300", and their sum
// "0425" ends as "4.25". With unlike signs the smaller magnitude is taken from the larger, whose
// sign the result keeps.
std::shared_ptr<NSDecimalNumber> ORVDecimalNumberByAdding(const NSDecimalNumber& a, const NSDecimalNumber& b) {
  if (a.digits().empty()) return NSDecimalNumber::decimalNumberWithString(b.stringValue());
  if (b.digits().empty()) return NSDecimalNumber::decimalNumberWithString(a.stringValue());
  int exponent = std::min(a.exponent(), b.exponent());
  std::string x = std::string(a.digits()) + std::string(static_cast<std::size_t>(a.exponent() - exponent), '0');
  std::string y = std::string(b.digits()) + std::string(static_cast<std::size_t>(b.exponent() - exponent), '0');
  std::size_t width = std::max(x.size(), y.size());
  x.insert(0, width - x.size(), '0');
  y.insert(0, width - y.size(), '0');
  std::string magnitude;
  bool negative;
  if (a.isNegative() == b.isNegative()) {
    magnitude = addMagnitudes(x, y);
    negative = a.isNegative();
  } else if (compareMagnitudes(x, y) >= 0) {
    magnitude = subtractMagnitudes(x, y);
    negative = a.isNegative();
  } else {
    magnitude = subtractMagnitudes(y, x);
    negative = b.isNegative();
  }
  // When all digits are zero, as for 5 and -5, the search finds nothing and the limit makes
  // erase() remove the whole text.
  magnitude.erase(0, std::min(magnitude.find_first_not_of('0'), magnitude.size()));
  if (magnitude.empty()) return NSDecimalNumber::zero();
  // Plain notation, so that the number describes itself as "12", not "12e0".
  if (exponent >= 0) {
    magnitude.append(static_cast<std::size_t>(exponent), '0');
  } else {
    auto fraction = static_cast<std::size_t>(-exponent);
    // Leaves at least one digit before the point: "5" with two fraction digits becomes "005", then
    // "0.05".
    if (magnitude.size() <= fraction) magnitude.insert(0, fraction - magnitude.size() + 1, '0');
    magnitude.insert(magnitude.size() - fraction, ".");
  }
  return NSDecimalNumber::decimalNumberWithString((negative ? "-" : "") + magnitude);
}
