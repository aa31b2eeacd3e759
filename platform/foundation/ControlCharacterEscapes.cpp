/*
 * Walks UTF-8 text one code point at a time and copies it, replacing chosen characters with
 * visible escapes. Both public functions run the same loop and differ in which characters they
 * pick and in how they treat malformed bytes.
 */
#include "platform/foundation/ControlCharacterEscapes.h"

#include <cstdio>

#include "platform/foundation/NSCharacterSet.h"

namespace {

bool isBidiFormatting(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Covers the C0 range, DEL and the C1 range 0x80 to 0x9F.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isLineSeparator(char32_t c) { return c == 0x2028 || c == 0x2029; }

std::string escapeOf(char32_t c) {
  switch (c) {
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case 0: return "\\0";
    case '\\': return "\\\\";
    default: break;
  }
  char escape[12];
  if (c < 0x80) {
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
  } else {
    std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
  }
  return escape;
}

// The text with the characters `escaped` picks written as escapes; bytes
// that are no UTF-8 as "\xNN" when `escapeBadBytes`, else as they are.
template <class Picks>
std::string withEscapes(std::string_view utf8, Picks escaped, bool escapeBadBytes) {
  std::string result;
  result.reserve(utf8.size());
  for (std::size_t offset = 0; offset < utf8.size();) {
    const std::size_t start = offset;
    const char32_t c = nextCodePoint(utf8, offset);
    // A genuine U+FFFD in the text takes three bytes, so the one-byte advance tells it apart from
    // a replacement for a malformed byte.
    const bool badByte = c == 0xFFFD && offset == start + 1 && static_cast<unsigned char>(utf8[start]) >= 0x80;
    if (badByte) {
      if (escapeBadBytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(utf8[start])));
        result += escape;
      } else {
        result += utf8[start];
      }
    } else if (escaped(c)) {
      result += escapeOf(c);
    } else {
      // Copies the original bytes, so unescaped characters need no re-encoding.
      result.append(utf8.substr(start, offset - start));
    }
  }
  return result;
}

}  // namespace

std::string escapedAsOneLine(std::string_view utf8) {
  return withEscapes(
      utf8,
      [](char32_t c) { return c == '\\' || isControl(c) || isLineSeparator(c) || isBidiFormatting(c); }, true);
}

std::string withFormattingCharactersShown(std::string_view utf8) {
  // Backslashes and the separators U+2028 and U+2029 are not picked here and stay as written.
  return withEscapes(
      utf8, [](char32_t c) { return c != '\n' && c != '\r' && c != '\t' && (isControl(c) || isBidiFormatting(c)); },
      false);
}
