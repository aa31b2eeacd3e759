/*
 * Keeps header fields in a vector and matches names by a linear search that ignores ASCII letter
 * case. set() and add() both go through find() before they append, so neither makes a second entry
 * for a name.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/NSDictionary.h"

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return asciiCaseInsensitiveEquals(a, b);
}

std::vector<std::pair<std::string, std::string>>::iterator HTTPHeaderFields::find(std::string_view name) {
  return std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

// Copies the value out, so the result stays valid after the field is changed or removed.
std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
  for (const auto& [field, value] : fields_)
    if (equalsIgnoringCase(field, name)) return value;
  return std::nullopt;
}

void HTTPHeaderFields::set(std::string_view name, std::string_view value) {
  auto it = find(name);
  if (it != fields_.end()) {
    it->second = std::string(value);
  } else {
    fields_.emplace_back(std::string(name), std::string(value));
  }
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
  auto it = find(name);
  if (it != fields_.end()) {
    // The stored value grows in place: "a" and then "b" make "a, b", under the spelling that came
    // first.
    it->second += ", ";
    it->second += value;
  } else {
    fields_.emplace_back(std::string(name), std::string(value));
  }
}

void HTTPHeaderFields::remove(std::string_view name) {
  std::erase_if(fields_, [&](const auto& f) { return equalsIgnoringCase(f.first, name); });
}

std::shared_ptr<NSDictionary> HTTPHeaderFields::dictionary() const {
  auto result = NSMutableDictionary::dictionaryWithCapacity(fields_.size());
  for (const auto& [field, value] : fields_) result->setObjectForKey(NSStr(value), field);
  return result->copy();
}
