/*
 * Reads fixture files and does the small text work the ad server's answers are built from. The
 * functions share no state and return new strings, so callers need no order or locking among them.
 */
#include "tools/adserver/AdServerText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

std::string adServerFixture(const std::string& name) {
  // Not __FILE__: a compiler cache may rewrite it into a relative path.
  std::ifstream file(std::filesystem::path(QUORLIN_ADSERVER_FIXTURES) / name, std::ios::binary);
  std::ostringstream content;
  // A file that could not be opened leaves the stream empty, so a missing fixture and an empty one
  // look the same to callers.
  content << file.rdbuf();
  return content.str();
}

std::string replacingAll(std::string text, const std::string& placeholder, const std::string& value) {
  if (placeholder.empty()) return text;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string jsonQuoted(const std::string& text) {
  std::string quoted = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters below 0x20;
  // they pass through unchanged.
  for (unsigned char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      case '<': quoted += "\\u003c"; break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          quoted += escape;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

std::string asciiLowercase(std::string text) {
  // Not std::tolower: under a Turkish locale it leaves 'I' as it is.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string trimmedWhitespace(const std::string& text) {
  std::size_t start = text.find_first_not_of(" \t\r\n");
  std::size_t end = text.find_last_not_of(" \t\r\n");
  // Text of whitespace alone has no first position, so it gives an empty string.
  return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}
