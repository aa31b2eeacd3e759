#pragma once
// HTTP header fields in the order they were set, each name kept as spelled;
// looking a name up ignores letter case.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NSDictionary;

class HTTPHeaderFields {
 public:
  std::optional<std::string> value(std::string_view name) const;
  // Replaces the value of a field of that name (keeping its first spelling)
  // or adds the field.
  void set(std::string_view name, std::string_view value);
  // Appends to an existing field with ", " between, or adds the field.
  void add(std::string_view name, std::string_view value);
  void remove(std::string_view name);
  void clear() { fields_.clear(); }
  bool empty() const { return fields_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // A dictionary from names to values, in order.
  std::shared_ptr<NSDictionary> dictionary() const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
  std::vector<std::pair<std::string, std::string>>::iterator find(std::string_view name);
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);
