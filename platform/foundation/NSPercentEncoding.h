#pragma once
// Percent-escaping of text for URLs. Escapes use upper-case hexadecimal
// digits over the UTF-8 bytes of the text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSCharacterSet.h"

// Escapes every character that may never stand in a URL (controls, blank,
// non-ASCII, and " < > \ ^ ` { | }) plus each character of
// `charactersToEscape`; "%" and the URL delimiters stay unless listed.
std::string stringByAddingPercentEscapes(std::string_view text, std::string_view charactersToEscape = {});

// `stringByAddingPercentEscapesUsingEncoding:` with UTF-8.
inline std::string stringByAddingPercentEscapesUsingEncoding(std::string_view text) {
  return stringByAddingPercentEscapes(text);
}

// Escapes every character outside `allowed`.
std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, const NSCharacterSet& allowed);

// Decodes every %XX. Nothing when an escape is malformed or the bytes are not
// UTF-8, as the platform answers nil. "+" stays "+".
std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text);
inline std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text) {
  return stringByReplacingPercentEscapes(text);
}
