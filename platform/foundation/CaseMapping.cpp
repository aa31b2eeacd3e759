/*
 * Maps case in two ways: byte by byte for ASCII, and code point by code point through GLib for
 * Unicode. The Unicode functions share one loop and fall back to the ASCII ones when the text does
 * not validate.
 */
#include "platform/foundation/CaseMapping.h"

#include <glib.h>

#include <algorithm>

// Bytes outside 'A' to 'Z' pass unchanged, so multi-byte UTF-8 sequences survive.
char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char asciiUppercase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiLowercase);
  return out;
}

std::string asciiUppercased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiUppercase);
  return out;
}

bool asciiCaseInsensitiveEquals(std::string_view a, std::string_view b) {
  // The four-iterator form also compares lengths, so "ab" and "abc" differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return asciiLowercase(x) == asciiLowercase(y); });
}

namespace {

std::string mappedByCharacter(std::string_view text, gunichar (*map)(gunichar), std::string (*ascii)(std::string_view)) {
  // The loop below needs valid UTF-8 to step by character, so this check must come first.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return ascii(text);
  std::string out;
  out.reserve(text.size());
  for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
    // Six bytes is the most g_unichar_to_utf8 writes; it adds no terminator.
    char encoded[6];
    gint length = g_unichar_to_utf8(map(g_utf8_get_char(at)), encoded);
    out.append(encoded, static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace

std::string unicodeLowercased(std::string_view text) {
  return mappedByCharacter(text, g_unichar_tolower, asciiLowercased);
}

std::string unicodeUppercased(std::string_view text) {
  return mappedByCharacter(text, g_unichar_toupper, asciiUppercased);
}
