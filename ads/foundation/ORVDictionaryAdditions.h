#pragma once
// Typed reads and conditional writes of dictionaries.

#include <memory>
#include <string_view>

#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"

// The value for the key when it is a T (or a subclass of T); else nothing.
template <class T>
std::shared_ptr<T> orv_objectForKey(const NSDictionary& dictionary, std::string_view key) {
  return std::dynamic_pointer_cast<T>(dictionary.objectForKey(key));
}

void orv_setIfNotNilObject(NSMutableDictionary& dictionary, const id& value, std::string_view key);
// "1" for true, "0" for false.
void orv_setStringForBoolValue(NSMutableDictionary& dictionary, bool value, std::string_view key);
// "1" for true; false removes the key.
void orv_setStringIfTrueForBoolValue(NSMutableDictionary& dictionary, bool value, std::string_view key);
// The short decimal text of the number (nothing for no number).
void orv_setStringForCGFloat(NSMutableDictionary& dictionary, const std::shared_ptr<NSNumber>& number,
                             std::string_view key);

// The decimal number -1.
std::shared_ptr<NSDecimalNumber> orv_negativeOne();
