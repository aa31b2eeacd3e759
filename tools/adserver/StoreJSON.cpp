/*
 * Reads single fields out of a JSON object and quotes text for writing into one. Each read
 * function sets a fresh Scanner on the whole text, moves it with findKey() to the wanted value,
 * then reads that value as the type asked for. The Scanner is one cursor that only moves forward,
 * so a value must be read right after findKey() succeeds, and another key needs a new Scanner.
 * Malformed input gives an empty or partial result, not an exception.
 */
#include "tools/adserver/StoreJSON.h"

#include <cctype>
#include <cstdio>

namespace {

// Keeps a view of the text, not a copy, so the text must outlive the scanner.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Moves to the value of the top-level key; false when there is none.
  bool findKey(std::string_view key) {
    skipSpace();
    if (!take('{')) return false;
    while (true) {
      skipSpace();
      auto name = string();
      skipSpace();
      if (!name || !take(':')) return false;
      skipSpace();
      // The cursor now stands on the value's first character. When a key is repeated, its first
      // occurrence wins.
      if (*name == key) return true;
      if (!skipValue()) return false;
      skipSpace();
      if (!take(',')) return false;
    }
  }

  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string value;
    while (at_ < text_.size()) {
      char c = text_[at_++];
      if (c == '"') return value;
      if (c != '\\') {
        value += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      char escaped = text_[at_++];
      switch (escaped) {
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case 'r':
          value += '\r';
          break;
        case 'b':
          value += '\b';
          break;
        case 'f':
          value += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return std::nullopt;
          for (std::size_t i = 0; i < 4; ++i) {
            // Checked beforehand because std::stoul would throw on "zzzz" and would accept a sign
            // or fewer than four digits.
            if (!std::isxdigit(static_cast<unsigned char>(text_[at_ + i]))) return std::nullopt;
          }
          unsigned code = std::stoul(std::string(text_.substr(at_, 4)), nullptr, 16);
          at_ += 4;
          appendUTF8(value, code);
          break;
        }
        default:
          value += escaped;
      }
    }
    return std::nullopt;
  }

  // Stops at the first character that is no digit, so 12.5 reads as 12. A lone "-" or a number too
  // big for long long makes std::stoll throw, which becomes no value.
  std::optional<long long> integer() {
    std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) ++at_;
    if (at_ == start) return std::nullopt;
    try {
      return std::stoll(std::string(text_.substr(start, at_ - start)));
    } catch (...) {
      return std::nullopt;
    }
  }

  // An element that is no string ends the list, keeping what came before it: ["a",3,"b"] gives
  // just "a".
  std::vector<std::string> strings() {
    std::vector<std::string> values;
    if (!take('[')) return values;
    while (true) {
      skipSpace();
      if (take(']')) return values;
      auto value = string();
      if (!value) return values;
      values.push_back(*value);
      skipSpace();
      take(',');
    }
  }

 private:
  // Writes one to three bytes, enough for the four hex digits of an escape. For example 0x20AC
  // becomes E2 82 AC.
  static void appendUTF8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  void skipSpace() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Any value, nested ones included.
  bool skipValue() {
    // Stops on the comma or closing bracket after the value without taking it, as findKey() looks
    // for the comma itself. In [1,{"b":2}],"c" the commas inside count as nested, and the one
    // after ] is found at depth 0. Strings go through string(), so brackets and commas in quotes
    // don't count.
    int depth = 0;
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == '"') {
        if (!string()) return false;
      } else {
        if (c == '{' || c == '[') ++depth;
        if (c == '}' || c == ']') {
          if (depth == 0) return true;
          --depth;
        }
        if (c == ',' && depth == 0) return true;
        ++at_;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> storeJSONString(std::string_view json, std::string_view key) {
  Scanner scanner(json);
  return scanner.findKey(key) ? scanner.string() : std::nullopt;
}

std::optional<long long> storeJSONInteger(std::string_view json, std::string_view key) {
  Scanner scanner(json);
  return scanner.findKey(key) ? scanner.integer() : std::nullopt;
}

std::vector<std::string> storeJSONStrings(std::string_view json, std::string_view key) {
  Scanner scanner(json);
  return scanner.findKey(key) ? scanner.strings() : std::vector<std::string>{};
}

std::string storeJSONQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}
