#pragma once
// One value for a statement's "?" parameter: none, an integer, a real, text,
// or a platform object bound by its kind. A value keeps the objects it is
// given as shared pointers but only views text (and objects given as plain
// pointers); the layer binds by copying, so viewed text need only live
// through the call that binds it.

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"

class LQValue {
 public:
  enum class Kind { None, Integer, Unsigned, Real, Text, Object };

  LQValue() = default;
  LQValue(std::nullptr_t) {}
  LQValue(bool value) : kind_(Kind::Integer), integer_(value ? 1 : 0) {}
  template <std::signed_integral T>
  LQValue(T value) : kind_(Kind::Integer), integer_(value) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  LQValue(T value) : kind_(Kind::Unsigned), unsigned_(value) {}
  LQValue(double value) : kind_(Kind::Real), real_(value) {}
  LQValue(float value) : kind_(Kind::Real), real_(value) {}
  LQValue(const char* text) : kind_(text ? Kind::Text : Kind::None), text_(text ? text : "") {}
  LQValue(std::string_view text) : kind_(Kind::Text), text_(text) {}
  LQValue(const std::string& text) : kind_(Kind::Text), text_(text) {}
  LQValue(const NSObject* object) : kind_(object ? Kind::Object : Kind::None), object_(object) {}
  template <class T>
    requires std::derived_from<T, NSObject>
  LQValue(const std::shared_ptr<T>& object) : LQValue(static_cast<const NSObject*>(object.get())) {
    owned_ = object;
  }

  Kind kind() const { return kind_; }
  bool isNone() const { return kind_ == Kind::None; }
  // The text a trace line shows for the value ("(null)" for none).
  std::string description() const;

  // Binds the value to the 1-based parameter; the library keeps its own copy
  // of text and bytes. Answers the library's result code.
  int bindTo(sqlite3_stmt* statement, int index) const;

 private:
  Kind kind_ = Kind::None;
  long long integer_ = 0;
  unsigned long long unsigned_ = 0;
  double real_ = 0;
  std::string_view text_;
  const NSObject* object_ = nullptr;
  std::shared_ptr<const NSObject> owned_;
};
