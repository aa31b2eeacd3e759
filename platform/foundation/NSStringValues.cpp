/*
 * Reads a number or a truth value from the start of a string's text, past any leading white space;
 * text that does not begin with one gives 0 or false.
 */
#include <cctype>
#include <charconv>

#include "platform/foundation/NSString.h"

namespace {

std::size_t afterWhiteSpace(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

}  // namespace

double NSString::doubleValue() const {
  std::size_t at = afterWhiteSpace(text_);
  // The reader takes a "-" but not a "+".
  if (at < text_.size() && text_[at] == '+') ++at;
  double value = 0;
  // Parsing ignores the locale and stops at the first character that does not fit, so "12.5kg"
  // gives 12.5.
  auto [end, error] = std::from_chars(text_.data() + at, text_.data() + text_.size(), value);
  return error == std::errc() ? value : 0;
}

bool NSString::boolValue() const {
  std::size_t at = afterWhiteSpace(text_);
  if (at < text_.size() && (text_[at] == '+' || text_[at] == '-')) ++at;
  while (at < text_.size() && text_[at] == '0') ++at;
  if (at >= text_.size()) return false;
  const char first = text_[at];
  // Leading zeros are already skipped: "007" is judged by its 7 and is true, while "0.5" is judged
  // by the point and is false.
  return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}
