/*
 * Turns the text of a Location field into an absolute URL. The trimmed text is first tried as it
 * stands; only when NSURL refuses it are the offending bytes escaped and the result tried again,
 * both times against the request's URL.
 */
#include "platform/net/HTTPLocation.h"

#include <cctype>
#include <string>

namespace {

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Bytes that may stand in a URL as they are: the unreserved and reserved
// characters of RFC 3986, and a "%" that begins an escape.
bool needsEncoding(std::string_view text, std::size_t at) {
  auto byte = static_cast<unsigned char>(text[at]);
  if (byte <= 0x20 || byte >= 0x7F) return true;
  // A "%" with two hex digits after it is kept, so "%20" stays "%20", while the one that ends
  // "100%" is encoded and gives "100%25".
  if (byte == '%') return !(at + 2 < text.size() && isHexDigit(text[at + 1]) && isHexDigit(text[at + 2]));
  return std::string_view("\"<>\\^`{|}").find(static_cast<char>(byte)) != std::string_view::npos;
}

std::string percentEncodedWhereNeeded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!needsEncoding(text, at)) {
      encoded += text[at];
      continue;
    }
    auto byte = static_cast<unsigned char>(text[at]);
    encoded += '%';
    // The high four bits come first: the byte 0xC3 gives "%C3".
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0xF];
  }
  return encoded;
}

std::string_view trimmedField(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

NSURLPtr URLForLocation(std::string_view location, const NSURLPtr& requestURL) {
  location = trimmedField(location);
  auto target = NSURL::URLWithString(location, requestURL);
  if (!target) target = NSURL::URLWithString(percentEncodedWhereNeeded(location), requestURL);
  return target ? target->absoluteURL() : nullptr;
}
