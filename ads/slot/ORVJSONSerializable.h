#pragma once
// An object that writes itself as JSON text.

#include <optional>
#include <string>

class ORVJSONSerializable {
 public:
  virtual ~ORVJSONSerializable() = default;
  // Compact JSON text; nothing when the object cannot be written.
  virtual std::optional<std::string> JSONStringValue() const = 0;
};
