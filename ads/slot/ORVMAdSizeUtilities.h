#pragma once
// Ad sizes boxed in platform values, for mediation adapters that pass sizes
// where objects are expected. A box holds an ORVAdSize when its type text is
// kORVAdSizeObjCType (NSValue::valueWith(size, kORVAdSizeObjCType)); a box
// of any other type stands for the invalid size.

#include <memory>
#include <string>

#include "ads/slot/ORVAdSize.h"
#include "platform/foundation/NSNumber.h"
#include "platform/graphics/NSValue.h"

inline constexpr const char kORVAdSizeObjCType[] = "{ORVAdSize={CGSize=dd}Q}";

class ORVMAdSizeUtilities {
 public:
  // True, with the size, when the box holds an ad size; `size` is left as
  // it was otherwise.
  static bool decodeNSValueToORVAdSize(const NSValue* value, ORVAdSize* size);
  // Whether both boxes hold ad sizes and the sizes are equal.
  static std::shared_ptr<NSNumber> ORVAdSizeEqualToSize(const NSValue* value, const NSValue* other);
  static std::shared_ptr<NSValue> CGSizeFromORVAdSize(const NSValue* value);
  static std::shared_ptr<NSNumber> isORVAdSizeValid(const NSValue* value);
  static std::string stringFromORVAdSize(const NSValue* value);
};
