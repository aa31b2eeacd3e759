/*
 * Turns the bytes of a strings file into a dictionary in two steps: toUtf8 settles the encoding,
 * then StringsParser walks the UTF-8 text. All parser methods share the cursor i_, which stays
 * within 0 to the text's size. Space and comments are skipped before each token, because a slash
 * is also a word character. Any error drops the whole result, so callers get every entry or a null
 * pointer.
 */
#include "platform/foundation/internal/StringsFile.h"

#include <cctype>
#include <optional>
#include <string>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSString.h"

namespace {
std::string toUtf8(std::string_view bytes) {
  auto utf16 = [&](bool bigEndian) {
    std::u16string units;
    // Starts at 2 to pass over the byte-order mark; an odd last byte is dropped. The bytes 41 00
    // give 0x0041 in little-endian order and 0x4100 in big-endian.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return utf16ToUtf8(units);
  };
  if (bytes.starts_with("\xFF\xFE")) return utf16(false);
  if (bytes.starts_with("\xFE\xFF")) return utf16(true);
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  return std::string(bytes);
}

class StringsParser {
 public:
  explicit StringsParser(std::string text) : s_(std::move(text)) {}

  std::shared_ptr<NSDictionary> parse() {
    auto result = NSMutableDictionary::dictionary();
    for (;;) {
      if (!skipSpaceAndComments()) return nullptr;
      // The text may end only here, between entries; the semicolon is required after the last one
      // too.
      if (i_ >= s_.size()) break;
      auto key = token();
      if (!key || !skipSpaceAndComments()) return nullptr;
      // A key without "=" stands for itself: "Yes"; maps Yes to Yes.
      std::string value = *key;
      if (i_ < s_.size() && s_[i_] == '=') {
        ++i_;
        if (!skipSpaceAndComments()) return nullptr;
        auto text = token();
        if (!text || !skipSpaceAndComments()) return nullptr;
        value = *text;
      }
      if (i_ >= s_.size() || s_[i_] != ';') return nullptr;
      ++i_;
      result->setObjectForKey(NSStr(value), *key);
    }
    return result->copy();
  }

 private:
  std::string s_;
  std::size_t i_ = 0;

  bool skipSpaceAndComments() {
    for (;;) {
      while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
      if (s_.compare(i_, 2, "//") == 0) {
        std::size_t end = s_.find('\n', i_);
        i_ = end == std::string::npos ? s_.size() : end + 1;
      } else if (s_.compare(i_, 2, "/*") == 0) {
        std::size_t end = s_.find("*/", i_ + 2);
        if (end == std::string::npos) return false;
        i_ = end + 2;
      } else {
        return true;
      }
    }
  }

  std::optional<std::string> token() {
    if (i_ >= s_.size()) return std::nullopt;
    if (s_[i_] == '"') return quoted();
    std::size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || std::string_view("_$:./-").find(s_[i_]) != std::string_view::npos))
      ++i_;
    // No word character at the cursor, as with a stray "=", gives no token; an empty string can
    // only be written with quotes.
    if (i_ == start) return std::nullopt;
    return s_.substr(start, i_ - start);
  }

  // The four hexadecimal digits of a \U escape.
  std::optional<unsigned> hexUnit() {
    // Exactly four digits are needed: 00E9 gives 14 * 16 + 9 = 233. On a bad digit the cursor has
    // already moved, so a caller that wants to go on must restore it.
    if (i_ + 4 > s_.size()) return std::nullopt;
    unsigned code = 0;
    for (int k = 0; k < 4; ++k) {
      char h = s_[i_++];
      if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
      code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
    }
    return code;
  }

  // Starts on the opening quote and ends after the closing one. Without a closing quote there is
  // no result.
  std::optional<std::string> quoted() {
    std::string out;
    ++i_;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i_ >= s_.size()) return std::nullopt;
      char e = s_[i_++];
      switch (e) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'U':
        case 'u': {
          auto unit = hexUnit();
          if (!unit) return std::nullopt;
          std::u16string units(1, static_cast<char16_t>(*unit));
          // A character beyond the basic plane is written as two escapes,
          // its high and its low surrogate: together they make one.
          if (*unit >= 0xD800 && *unit <= 0xDBFF && i_ + 1 < s_.size() && s_[i_] == '\\' &&
              (s_[i_ + 1] == 'U' || s_[i_ + 1] == 'u')) {
            std::size_t escape = i_;
            i_ += 2;
            auto low = hexUnit();
            // \UD83D\UDE00 becomes the single character U+1F600. If the second escape is no low
            // surrogate, the cursor returns to its backslash and the main loop reads it as a
            // character of its own.
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) units += static_cast<char16_t>(*low);
            else i_ = escape;
          }
          out += utf16ToUtf8(units);
          break;
        }
        default: out += e;
      }
    }
    return std::nullopt;
  }
};
}  // namespace

std::shared_ptr<NSDictionary> parseStringsFile(std::string_view bytes) {
  return StringsParser(toUtf8(bytes)).parse();
}
