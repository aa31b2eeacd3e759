/*
 * Unboxes ad sizes and answers in the boxed or text form that adapters expect. The conversions
 * treat a box that cannot be decoded as the invalid size, while the equality test answers false
 * for it.
 */
#include "ads/slot/ORVMAdSizeUtilities.h"

namespace {

ORVAdSize decodedOrInvalid(const NSValue* value) {
  // Preset because a failed decode leaves the size untouched.
  ORVAdSize size = kORVAdSizeInvalid;
  ORVMAdSizeUtilities::decodeNSValueToORVAdSize(value, &size);
  return size;
}

}  // namespace

bool ORVMAdSizeUtilities::decodeNSValueToORVAdSize(const NSValue* value, ORVAdSize* size) {
  if (!value || !size || value->objCType() != kORVAdSizeObjCType) return false;
  return value->getValue(size, sizeof *size);
}

// Two boxes that hold no ad size are unequal, even when they are the same box or both null.
std::shared_ptr<NSNumber> ORVMAdSizeUtilities::ORVAdSizeEqualToSize(const NSValue* value, const NSValue* other) {
  ORVAdSize first{}, second{};
  bool equal = decodeNSValueToORVAdSize(value, &first) && decodeNSValueToORVAdSize(other, &second) &&
               ORVAdSizesEqual(first, second);
  return NSNumber::numberWithBool(equal);
}

std::shared_ptr<NSValue> ORVMAdSizeUtilities::CGSizeFromORVAdSize(const NSValue* value) {
  return NSValue::valueWithCGSize(ORVAdSizeToCGSize(decodedOrInvalid(value)));
}

std::shared_ptr<NSNumber> ORVMAdSizeUtilities::isORVAdSizeValid(const NSValue* value) {
  return NSNumber::numberWithBool(ORVAdSizeIsValid(decodedOrInvalid(value)));
}

std::string ORVMAdSizeUtilities::stringFromORVAdSize(const NSValue* value) {
  return ORVAdSizeDescription(decodedOrInvalid(value));
}
