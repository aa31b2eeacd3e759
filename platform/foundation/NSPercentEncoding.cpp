/*
 * Turns text into percent-escaped form and back, one byte per escape. Both escaping functions
 * write through appendEscaped, but one decides byte by byte and the other character by character,
 * since a character set is asked about whole code points. Decoding reads two hex digits behind
 * each percent sign, gathers raw bytes and judges them as UTF-8 only at the end.
 */
#include "platform/foundation/NSPercentEncoding.h"

#include "platform/foundation/NSString.h"

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte) {
  // Byte 0xE9 splits into 0xE and 0x9 and comes out as "%E9".
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
}

bool neverLegalInURL(unsigned char c) {
  // The upper bound takes in each byte of a multi-byte UTF-8 character, so none is escaped in
  // part.
  if (c <= 0x20 || c >= 0x7F) return true;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string stringByAddingPercentEscapes(std::string_view text, std::string_view charactersToEscape) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (neverLegalInURL(c) || charactersToEscape.find(ch) != std::string_view::npos) {
      appendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

std::string stringByAddingPercentEncodingWithAllowedCharacters(std::string_view text, const NSCharacterSet& allowed) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    char32_t c = nextCodePoint(text, i);
    if (allowed.characterIsMember(c)) {
      out.append(text.substr(start, i - start));
    } else {
      for (std::size_t k = start; k < i; ++k) appendEscaped(out, static_cast<unsigned char>(text[k]));
    }
  }
  return out;
}

std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // "%4" stops here because 0 + 2 >= 2; "%41" has three bytes, passes, and gives 4 * 16 + 1 =
    // 65, "A".
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}
