/*
 * Stores a copy of a value's raw bytes beside a string naming its type. The geometry constructors
 * and getters pair up through the same type constants, and a getter whose constant doesn't match
 * the stored string yields a zero value. Equality, hash and description work on the stored bytes
 * and type.
 */
#include "platform/graphics/NSValue.h"

#include <functional>

namespace {
// These strings are compared whole and never parsed, so boxing and unboxing must use the same
// constant.
const char* const kPointType = "{CGPoint=dd}";
const char* const kSizeType = "{CGSize=dd}";
const char* const kRectType = "{CGRect={CGPoint=dd}{CGSize=dd}}";
const char* const kInsetsType = "{UIEdgeInsets=dddd}";
}  // namespace

// Copies the bytes, so the caller's buffer need not outlive the call.
NSValue::NSValue(const void* bytes, std::size_t size, std::string objCType)
    : bytes_(static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size),
      type_(std::move(objCType)) {}

std::shared_ptr<NSValue> NSValue::valueWithCGPoint(CGPoint point) { return valueWith(point, kPointType); }
std::shared_ptr<NSValue> NSValue::valueWithCGSize(CGSize size) { return valueWith(size, kSizeType); }
std::shared_ptr<NSValue> NSValue::valueWithCGRect(CGRect rect) { return valueWith(rect, kRectType); }
std::shared_ptr<NSValue> NSValue::valueWithUIEdgeInsets(UIEdgeInsets insets) {
  return valueWith(insets, kInsetsType);
}

CGPoint NSValue::CGPointValue() const { return valueAs<CGPoint>(kPointType); }
// Asking a boxed point for its size answers a zero size, even where both structs take the same
// number of bytes.
CGSize NSValue::CGSizeValue() const { return valueAs<CGSize>(kSizeType); }
CGRect NSValue::CGRectValue() const { return valueAs<CGRect>(kRectType); }
UIEdgeInsets NSValue::UIEdgeInsetsValue() const { return valueAs<UIEdgeInsets>(kInsetsType); }

bool NSValue::getValue(void* out, std::size_t size) const {
  // A size mismatch copies nothing and leaves `out` as it was.
  if (!out || size != bytes_.size()) return false;
  std::memcpy(out, bytes_.data(), size);
  return true;
}

std::string NSValue::description() const {
  if (type_ == kPointType) return "NSPoint: " + NSStringFromCGPoint(CGPointValue());
  if (type_ == kSizeType) return "NSSize: " + NSStringFromCGSize(CGSizeValue());
  if (type_ == kRectType) return "NSRect: " + NSStringFromCGRect(CGRectValue());
  if (type_ == kInsetsType) return "UIEdgeInsets: " + NSStringFromUIEdgeInsets(UIEdgeInsetsValue());
  static const char* digits = "0123456789abcdef";
  std::string text = "<";
  // Other types are shown as hex, high digit first: the bytes 1 and 255 give <01ff>.
  for (unsigned char byte : bytes_) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text + ">";
}

bool NSValue::isEqual(const NSObject* other) const {
  auto value = dynamic_cast<const NSValue*>(other);
  // Bytes are compared, not numbers, so a boxed 0.0 and -0.0 differ.
  return value && value->type_ == type_ && value->bytes_ == bytes_;
}

// Leaves the type out: equal values still hash alike, and values with the same bytes but different
// types merely collide until isEqual tells them apart.
std::size_t NSValue::hash() const {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size()));
}
