#pragma once
// JSON text to and from dictionaries, arrays, strings, numbers, booleans and
// the null singleton. Malformed input gives nothing and an error of the Cocoa
// domain (code 3840), never a crash.

#include <memory>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"

extern const char* const NSCocoaErrorDomain;

enum NSJSONReadingOptions : unsigned {
  NSJSONReadingMutableContainers = 1,
  NSJSONReadingMutableLeaves = 2,
  NSJSONReadingAllowFragments = 4,
};

enum NSJSONWritingOptions : unsigned {
  NSJSONWritingPrettyPrinted = 1,
  NSJSONWritingSortedKeys = 2,
};

inline constexpr long long NSPropertyListReadCorruptJSONError = 3840;
inline constexpr long long NSPropertyListWriteInvalidJSONError = 3851;

class NSJSONSerialization {
 public:
  // Whole numbers that fit 64 bits become integer numbers, every other number
  // a double. Without AllowFragments the top level must be an array or object.
  static id JSONObjectWithData(const NSData& data, unsigned options = 0, NSErrorPtr* error = nullptr);
  // Top level an array or a dictionary; string keys; values strings, finite
  // numbers, null, arrays and dictionaries of the same.
  static bool isValidJSONObject(const NSObject* object);
  // UTF-8 JSON text; nothing and an error when the object is not valid.
  // Pretty printing indents by two blanks and writes "key" : value.
  static std::shared_ptr<NSData> dataWithJSONObject(const NSObject* object, unsigned options = 0,
                                                    NSErrorPtr* error = nullptr);
};
