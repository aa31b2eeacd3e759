/*
 * Implicit constructors sort each argument into a kind and fill the matching field, which the
 * as... readers later convert from. Text is copied, but objects and addresses are only borrowed,
 * so an argument must not outlive what it points to.
 */
#pragma once
// One value handed to a format: a number, text, an object or an address,
// read back in whichever form the conversion asks for.

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/NSObject.h"

class FormatArg {
 public:
  enum class Kind { Signed, Unsigned, Floating, Text, Object, Pointer };

  template <std::signed_integral T>
  FormatArg(T v) : kind_(Kind::Signed), i_(v) {}
  // bool counts as an unsigned integral type here but is filed as Signed; both integer fields are
  // filled, so true reads as 1 either way.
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
  // Takes no share in ownership: the caller's pointer must keep the object alive.
  template <class T>
    requires std::derived_from<T, NSObject>
  FormatArg(const std::shared_ptr<T>& o) : kind_(Kind::Object), object_(o.get()) {}
  FormatArg(const void* p) : kind_(Kind::Pointer), pointer_(p) {}
  // Gives a literal nullptr an exact match among the pointer overloads; its text is "(null)".
  FormatArg(std::nullptr_t) : kind_(Kind::Object), object_(nullptr) {}

  Kind kind() const { return kind_; }
  long long asSigned() const;
  unsigned long long asUnsigned() const;
  double asDouble() const;
  std::string asText() const;
  // Numbers and text give null, as pointer_ keeps its default.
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
