#include "platform/foundation/NSJSONSerialization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/POSIXNumbers.h"

namespace {

constexpr int kMaxJSONDepth = 512;

NSErrorPtr jsonError(long long code, const std::string& description) {
  return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

class Reader {
 public:
  Reader(std::string_view text, unsigned options) : text_(text), options_(options) {}

  id parseDocument() {
    skipSpace();
    id value = parseValue(0);
    if (!value) return nullptr;
    skipSpace();
    if (pos_ != text_.size()) return fail("Garbage at end.");
    bool container = isKindOf<NSArray>(value) || isKindOf<NSDictionary>(value);
    if (!container && !(options_ & NSJSONReadingAllowFragments)) {
      return fail("JSON text did not start with array or object and option to allow fragments not set.");
    }
    return value;
  }

  const std::string& message() const { return message_; }
  std::size_t position() const { return pos_; }

 private:
  std::string_view text_;
  unsigned options_;
  std::size_t pos_ = 0;
  std::string message_;

  id fail(const std::string& message) {
    if (message_.empty()) message_ = message;
    return nullptr;
  }

  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool consumeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  id parseValue(int depth) {
    if (depth > kMaxJSONDepth) return fail("Too many nested arrays or dictionaries.");
    if (pos_ >= text_.size()) return fail("Unexpected end of input.");
    char c = text_[pos_];
    switch (c) {
      case '{':
        return parseObject(depth);
      case '[':
        return parseArray(depth);
      case '"': {
        std::string s;
        if (!parseString(s)) return nullptr;
        if (options_ & NSJSONReadingMutableLeaves) return std::make_shared<NSMutableString>(std::move(s));
        return NSStr(std::move(s));
      }
      case 't':
        if (consumeWord("true")) return NSNumber::numberWithBool(true);
        break;
      case 'f':
        if (consumeWord("false")) return NSNumber::numberWithBool(false);
        break;
      case 'n':
        if (consumeWord("null")) return NSNull::null();
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
    }
    return fail("Invalid value around character " + std::to_string(pos_) + ".");
  }

  id parseObject(int depth) {
    ++pos_;
    auto dictionary = std::make_shared<NSMutableDictionary>();
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return finish(dictionary);
    }
    while (true) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("No string key for value in object.");
      std::string key;
      if (!parseString(key)) return nullptr;
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("No value for key in object.");
      ++pos_;
      skipSpace();
      id value = parseValue(depth + 1);
      if (!value) return nullptr;
      dictionary->setObjectForKey(value, key);
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        return finish(dictionary);
      }
      return fail("Badly formed object around character " + std::to_string(pos_) + ".");
    }
  }

  id parseArray(int depth) {
    ++pos_;
    auto array = std::make_shared<NSMutableArray>();
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return finish(array);
    }
    while (true) {
      skipSpace();
      id value = parseValue(depth + 1);
      if (!value) return nullptr;
      array->addObject(value);
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        return finish(array);
      }
      return fail("Badly formed array around character " + std::to_string(pos_) + ".");
    }
  }

  id finish(const std::shared_ptr<NSMutableDictionary>& d) {
    if (options_ & NSJSONReadingMutableContainers) return d;
    return d->copy();
  }
  id finish(const std::shared_ptr<NSMutableArray>& a) {
    if (options_ & NSJSONReadingMutableContainers) return a;
    return a->copy();
  }

  bool readHex4(unsigned& out) {
    if (pos_ + 4 > text_.size()) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char h = text_[pos_ + i];
      out <<= 4;
      if (h >= '0' && h <= '9') out |= h - '0';
      else if (h >= 'a' && h <= 'f') out |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') out |= h - 'A' + 10;
      else return false;
    }
    pos_ += 4;
    return true;
  }

  bool parseString(std::string& out) {
    ++pos_;
    std::size_t runStart = pos_;
    while (pos_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        out.append(text_.substr(runStart, pos_ - runStart));
        ++pos_;
        if (!isValidUtf8(out)) return (fail("Invalid UTF-8 in string."), false);
        return true;
      }
      if (c < 0x20) return (fail("Unescaped control character around character " + std::to_string(pos_) + "."), false);
      if (c != '\\') {
        ++pos_;
        continue;
      }
      out.append(text_.substr(runStart, pos_ - runStart));
      ++pos_;
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned unit = 0;
          if (!readHex4(unit)) return (fail("Invalid unicode escape."), false);
          char32_t cp = unit;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(pos_, 2) != "\\u") return (fail("Missing low surrogate."), false);
            pos_ += 2;
            if (!readHex4(low) || low < 0xDC00 || low > 0xDFFF) return (fail("Invalid low surrogate."), false);
            cp = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return (fail("Unpaired low surrogate."), false);
          }
          appendCodePointUtf8(out, cp);
          break;
        }
        default:
          return (fail("Invalid escape sequence."), false);
      }
      runStart = pos_;
    }
    fail("Unterminated string.");
    return false;
  }

  id parseNumber() {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    std::size_t intStart = pos_;
    if (digits() == 0) return fail("Invalid number.");
    if (text_[intStart] == '0' && pos_ - intStart > 1) return fail("Leading zeros are not allowed.");
    bool integral = true;
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      integral = false;
      if (digits() == 0) return fail("Invalid number.");
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      integral = false;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail("Invalid number.");
    }
    std::string_view number = text_.substr(start, pos_ - start);
    if (integral) {
      long long value = 0;
      auto result = std::from_chars(number.data(), number.data() + number.size(), value);
      if (result.ec == std::errc()) return NSNumber::numberWithLongLong(value);
    }
    double value = strtodPOSIX(std::string(number).c_str());
    if (!std::isfinite(value)) return fail("Number out of range.");
    return NSNumber::numberWithDouble(value);
  }
};

bool isValidValue(const NSObject* object, int depth) {
  if (depth > kMaxJSONDepth || !object) return false;
  if (isKindOf<NSString>(object) || isKindOf<NSNull>(object)) return true;
  if (auto number = dynamic_cast<const NSNumber*>(object)) {
    if (isKindOf<NSDecimalNumber>(object)) return true;
    return std::isfinite(number->doubleValue());
  }
  if (auto array = dynamic_cast<const NSArray*>(object)) {
    return std::all_of(array->begin(), array->end(), [&](const id& v) { return isValidValue(v.get(), depth + 1); });
  }
  if (auto dictionary = dynamic_cast<const NSDictionary*>(object)) {
    return std::all_of(dictionary->begin(), dictionary->end(), [&](const NSDictionary::Entry& e) {
      return isKindOf<NSString>(e.key) && isValidValue(e.value.get(), depth + 1);
    });
  }
  return false;
}

void writeString(std::string& out, const std::string& text) {
  // A string holding bytes that are not UTF-8 is written with U+FFFD in
  // their place, so that the text stays one the reader takes back.
  if (!isValidUtf8(text)) return writeString(out, utf16ToUtf8(utf8ToUtf16(text)));
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void writeNumber(std::string& out, const NSNumber& number) {
  switch (number.kind()) {
    case NSNumber::Kind::Bool:
      out += number.boolValue() ? "true" : "false";
      return;
    case NSNumber::Kind::Int:
    case NSNumber::Kind::LongLong:
      out += std::to_string(number.longLongValue());
      return;
    case NSNumber::Kind::UnsignedLongLong:
      out += std::to_string(number.unsignedLongLongValue());
      return;
    default:
      break;
  }
  if (isKindOf<NSDecimalNumber>(&number)) {
    out += number.stringValue();
    return;
  }
  double value = number.doubleValue();
  // "-0" would read back as the integer 0; minus zero is a double of its own.
  if (value == 0 && std::signbit(value)) {
    out += "-0.0";
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

class Writer {
 public:
  explicit Writer(unsigned options) : pretty_(options & NSJSONWritingPrettyPrinted), sorted_(options & NSJSONWritingSortedKeys) {}

  void write(const NSObject* object, int level) {
    if (auto s = dynamic_cast<const NSString*>(object)) return writeString(out, s->str());
    if (auto n = dynamic_cast<const NSNumber*>(object)) return writeNumber(out, *n);
    if (auto a = dynamic_cast<const NSArray*>(object)) return writeArray(*a, level);
    if (auto d = dynamic_cast<const NSDictionary*>(object)) return writeDictionary(*d, level);
    out += "null";
  }

  std::string out;

 private:
  bool pretty_;
  bool sorted_;

  void newline(int level) {
    if (!pretty_) return;
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  }

  void writeArray(const NSArray& array, int level) {
    out += '[';
    bool first = true;
    for (const id& value : array) {
      if (!first) out += ',';
      first = false;
      newline(level + 1);
      write(value.get(), level + 1);
    }
    if (!first) newline(level);
    out += ']';
  }

  void writeDictionary(const NSDictionary& dictionary, int level) {
    std::vector<const NSDictionary::Entry*> entries;
    for (const auto& e : dictionary) entries.push_back(&e);
    if (sorted_) {
      std::stable_sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        return static_cast<const NSString*>(a->key.get())->compare(*static_cast<const NSString*>(b->key.get())) ==
               NSOrderedAscending;
      });
    }
    out += '{';
    bool first = true;
    for (const auto* e : entries) {
      if (!first) out += ',';
      first = false;
      newline(level + 1);
      writeString(out, static_cast<const NSString*>(e->key.get())->str());
      out += pretty_ ? " : " : ":";
      write(e->value.get(), level + 1);
    }
    if (!first) newline(level);
    out += '}';
  }
};

}  // namespace

id NSJSONSerialization::JSONObjectWithData(const NSData& data, unsigned options, NSErrorPtr* error) {
  Reader reader(data.view(), options);
  id result = reader.parseDocument();
  if (!result && error) *error = jsonError(NSPropertyListReadCorruptJSONError, reader.message());
  return result;
}

bool NSJSONSerialization::isValidJSONObject(const NSObject* object) {
  if (!isKindOf<NSArray>(object) && !isKindOf<NSDictionary>(object)) return false;
  return isValidValue(object, 0);
}

std::shared_ptr<NSData> NSJSONSerialization::dataWithJSONObject(const NSObject* object, unsigned options,
                                                                NSErrorPtr* error) {
  if (!isValidJSONObject(object)) {
    if (error) *error = jsonError(NSPropertyListWriteInvalidJSONError, "Invalid type in JSON write.");
    return nullptr;
  }
  Writer writer(options);
  writer.write(object, 0);
  return NSData::dataWithString(writer.out);
}
