/*
 * Puts optional values, flags and numbers into a dictionary supplied by the caller. Flags and
 * numbers go in as strings, and a missing value or number leaves the dictionary as it was.
 */
#include "ads/foundation/ORVDictionaryAdditions.h"

#include "ads/foundation/ORVStringAdditions.h"

void orv_setIfNotNilObject(NSMutableDictionary& dictionary, const id& value, std::string_view key) {
  if (value) dictionary.setObjectForKey(value, key);
}

void orv_setStringForBoolValue(NSMutableDictionary& dictionary, bool value, std::string_view key) {
  dictionary.setObjectForKey(NSStr(value ? "1" : "0"), key);
}

void orv_setStringIfTrueForBoolValue(NSMutableDictionary& dictionary, bool value, std::string_view key) {
  if (value) {
    dictionary.setObjectForKey(NSStr("1"), key);
  } else {
    // Removal matters when a dictionary is reused: a "1" from an earlier call would otherwise
    // still read as true.
    dictionary.removeObjectForKey(key);
  }
}

void orv_setStringForCGFloat(NSMutableDictionary& dictionary, const std::shared_ptr<NSNumber>& number,
                             std::string_view key) {
  if (number) dictionary.setObjectForKey(NSStr(orv_shortStringWithCGFloat(number->doubleValue())), key);
}

std::shared_ptr<NSDecimalNumber> orv_negativeOne() {
  // Parsed once, on first use; later calls share the same object.
  static const auto negativeOne = NSDecimalNumber::decimalNumberWithString("-1");
  return negativeOne;
}
