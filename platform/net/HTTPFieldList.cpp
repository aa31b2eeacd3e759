/*
 * Splits a comma-separated header value into trimmed elements and reads the lower-case name off
 * one of them. The text gzip, x="a,b" gives gzip and x="a,b", since the quotes hide the second
 * comma.
 */
#include "platform/net/HTTPFieldList.h"

#include "platform/foundation/CaseMapping.h"

namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> HTTPFieldListElements(std::string_view value) {
  std::vector<std::string> elements;
  std::size_t start = 0;
  bool quoted = false;
  // Runs one step past the last character, so that the end of the text closes the final element as
  // a comma would.
  for (std::size_t at = 0; at <= value.size(); ++at) {
    if (at < value.size()) {
      char c = value[at];
      if (quoted && c == '\\' && at + 1 < value.size()) {
        ++at;  // an escaped character, a quote or comma among them
        continue;
      }
      if (c == '"') quoted = !quoted;
      if (quoted || c != ',') continue;
    }
    auto element = withoutBlanks(value.substr(start, at - start));
    if (!element.empty()) elements.emplace_back(element);
    start = at + 1;
  }
  return elements;
}

std::string HTTPFieldListElementName(std::string_view element) {
  return asciiLowercased(withoutBlanks(element.substr(0, element.find('='))));
}
