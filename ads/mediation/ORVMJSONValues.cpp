/*
 * Copies parsed JSON and reads whole numbers from it, in both cases by testing the value's runtime
 * type in turn; decimal text too large for a long long is clamped, not wrapped.
 */
#include "ads/mediation/ORVMJSONValues.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

id ORVMDeepCopy(const id& value) {
  if (auto dictionary = as<NSDictionary>(value)) {
    auto copy = NSMutableDictionary::dictionaryWithCapacity(dictionary->count());
    // Keys are copied as well. The mutable dictionary is just a builder; the caller gets its copy.
    for (const auto& entry : *dictionary) copy->setObjectForKey(ORVMDeepCopy(entry.value), ORVMDeepCopy(entry.key));
    return copy->copy();
  }
  if (auto array = as<NSArray>(value)) {
    auto copy = NSMutableArray::arrayWithCapacity(array->count());
    for (const auto& object : *array) copy->addObject(ORVMDeepCopy(object));
    return copy->copy();
  }
  if (auto string = as<NSString>(value)) return string->copy();
  return value;
}

namespace {

// Skips white space, takes one sign and stops at the first character that is not a digit: " -12.7"
// gives -12, "abc" gives 0.
long long leadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long result = 0;
  constexpr long long limit = std::numeric_limits<long long>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    int digit = text[i] - '0';
    // Tested before multiplying, as signed overflow is undefined. After 922337203685477580 a last
    // digit of 7 still fits and an 8 is clamped; in negative text that 8 gives the minimum, which
    // is its exact value.
    if (result > (limit - digit) / 10) return negative ? std::numeric_limits<long long>::min() : limit;
    result = result * 10 + digit;
  }
  return negative ? -result : result;
}

}  // namespace

std::optional<long long> ORVMIntegerValue(const id& value) {
  if (auto number = as<NSNumber>(value)) {
    double d = number->doubleValue();
    // Not-a-number counts as 0, since converting it to an integer is undefined.
    if (std::isnan(d)) return 0;
    // Whole numbers beyond the double range stay exact through longLongValue.
    if (std::trunc(d) == d) return number->longLongValue();
    if (d >= static_cast<double>(std::numeric_limits<long long>::max())) return std::numeric_limits<long long>::max();
    if (d <= static_cast<double>(std::numeric_limits<long long>::min())) return std::numeric_limits<long long>::min();
    return static_cast<long long>(std::trunc(d));
  }
  if (auto string = as<NSString>(value)) return leadingInteger(string->str());
  return std::nullopt;
}
