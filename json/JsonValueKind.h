#pragma once
// What the writer makes of a value. The kind follows from the value's class
// alone, so it is worked out once per class and remembered: the checks of
// class membership cost more than writing most values.

#include <array>
#include <cstddef>
#include <typeinfo>

#include "platform/foundation/NSObject.h"

// A decimal number is a number whose text is its own, written as it stands.
enum class JsonValueKind { Dictionary, Array, String, Number, Decimal, Null, Proxy, Unsupported };

class JsonValueKinds {
 public:
  JsonValueKind kindOf(const NSObject* value);

 private:
  static JsonValueKind classify(const NSObject* value);

  struct Remembered {
    const std::type_info* type = nullptr;
    JsonValueKind kind = JsonValueKind::Unsupported;
  };
  static constexpr std::size_t kRemembered = 8;
  std::array<Remembered, kRemembered> remembered_{};
  std::size_t nextSlot_ = 0;
};
