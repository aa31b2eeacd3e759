#pragma once
// Just enough JSON for the loopback store service: reading the fields of
// the flat objects its client sends, and writing text values.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The string value of the top-level key; nothing when it is missing or no string.
std::optional<std::string> storeJSONString(std::string_view json, std::string_view key);
// The integer value of the top-level key.
std::optional<long long> storeJSONInteger(std::string_view json, std::string_view key);
// The strings of the array value of the top-level key.
std::vector<std::string> storeJSONStrings(std::string_view json, std::string_view key);
// The text as a JSON string, quotes included.
std::string storeJSONQuoted(std::string_view text);
