#pragma once
// printf-style formatting with the platform's "%@" for objects, so the
// system's own message texts can be used exactly as written.

#include <concepts>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/NSObject.h"

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Floating, Text, Object, Pointer };

  template <std::signed_integral T>
  FormatArg(T v) : kind_(Kind::Signed), i_(v) {}
  template <std::unsigned_integral T>
  FormatArg(T v) : kind_(std::is_same_v<T, bool> ? Kind::Signed : Kind::Unsigned), i_(static_cast<long long>(v)), u_(v) {}
  template <std::floating_point T>
  FormatArg(T v) : kind_(Kind::Floating), d_(v) {}
  template <class E>
    requires std::is_enum_v<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}
  FormatArg(const char* s) : kind_(Kind::Text), text_(s ? s : "(null)") {}
  FormatArg(const std::string& s) : kind_(Kind::Text), text_(s) {}
  FormatArg(std::string_view s) : kind_(Kind::Text), text_(s) {}
  FormatArg(const NSObject* o) : kind_(Kind::Object), object_(o) {}
  template <class T>
    requires std::derived_from<T, NSObject>
  FormatArg(const std::shared_ptr<T>& o) : kind_(Kind::Object), object_(o.get()) {}
  FormatArg(const void* p) : kind_(Kind::Pointer), pointer_(p) {}
  FormatArg(std::nullptr_t) : kind_(Kind::Object), object_(nullptr) {}

  Kind kind() const { return kind_; }
  long long asSigned() const;
  unsigned long long asUnsigned() const;
  double asDouble() const;
  std::string asText() const;
  const void* asPointer() const { return kind_ == Kind::Object ? object_ : pointer_; }

 private:
  Kind kind_;
  long long i_ = 0;
  unsigned long long u_ = 0;
  double d_ = 0;
  std::string text_;
  const NSObject* object_ = nullptr;
  const void* pointer_ = nullptr;
};

std::string formatWithArgs(std::string_view format, std::span<const FormatArg> args);

// `stringWithFormat:`: "%@" prints an object's description ("(null)" for
// nothing); the other conversions follow printf, length modifiers ignored.
template <class... Args>
std::string stringWithFormat(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return formatWithArgs(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return formatWithArgs(format, list);
  }
}
