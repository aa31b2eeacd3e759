#pragma once
// A boxed plain value with its type encoding, so records such as points and
// rectangles can travel where objects are expected (key-value observation
// changes, dictionaries, arrays). Two values are equal when their types and
// bytes are.

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/graphics/UIGeometry.h"

class NSValue : public NSObject {
 public:
  NSValue(const void* bytes, std::size_t size, std::string objCType);

  static std::shared_ptr<NSValue> valueWithBytes(const void* bytes, std::size_t size, std::string objCType) {
    return std::make_shared<NSValue>(bytes, size, std::move(objCType));
  }
  template <class T>
  static std::shared_ptr<NSValue> valueWith(const T& value, std::string objCType) {
    static_assert(std::is_trivially_copyable_v<T>);
    return valueWithBytes(&value, sizeof value, std::move(objCType));
  }

  static std::shared_ptr<NSValue> valueWithCGPoint(CGPoint point);
  static std::shared_ptr<NSValue> valueWithCGSize(CGSize size);
  static std::shared_ptr<NSValue> valueWithCGRect(CGRect rect);
  static std::shared_ptr<NSValue> valueWithUIEdgeInsets(UIEdgeInsets insets);

  NS_DECLARE_CLASS_NAMED("NSConcreteValue")
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  const std::string& objCType() const { return type_; }
  std::size_t size() const { return bytes_.size(); }
  // Copies the value out when `size` is its size; answers whether it did.
  bool getValue(void* out, std::size_t size) const;
  // The value as T when the type encoding matches; a zero T otherwise.
  template <class T>
  T valueAs(const std::string& objCType) const {
    T value{};
    if (type_ == objCType) getValue(&value, sizeof value);
    return value;
  }

  CGPoint CGPointValue() const;
  CGSize CGSizeValue() const;
  CGRect CGRectValue() const;
  UIEdgeInsets UIEdgeInsetsValue() const;

 private:
  std::vector<unsigned char> bytes_;
  std::string type_;
};
