// XML property list reading and writing.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/internal/PropertyListFormats.h"

namespace {
// Reader and writer both count the root as depth 0 and refuse depth 513, so nesting that the
// writer accepts is also accepted on reading. The limit bounds the recursion, which takes several
// stack frames for each level of containers.
constexpr int kMaxXMLDepth = 512;

// What readTag found between "<" and ">": the bare name, with attributes dropped. After a
// successful read, closing and empty are not both set, because "</x/>" is refused.
struct Tag {
  std::string name;
  bool closing = false;
  bool empty = false;  // "<x/>"
};

// A recursive-descent reader over one cursor, i_, which moves forward only. Helpers answer false
// or null on failure and leave the reason in problem_; callers pass the failure straight up,
// except that a container may go on past an unreadable leaf. An object serves for one document,
// since neither cursor nor reason is reset, and the viewed text must outlive it.
class XMLReader {
 public:
  XMLReader(std::string_view text, PropertyListReadOptions options) : s_(text), options_(options) {}

  // Reads exactly one value, either inside a plist element or bare, and insists that nothing but
  // white space, comments and similar markup follows. The caller's problem is set only on failure.
  id readDocument(std::string& problem) {
    if (s_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    id root;
    Tag tag;
    if (!skipMisc() || !readTag(tag)) return failed(problem);
    // A closing "</plist>" as the first tag falls to the other branch, where readValueAfterTag
    // refuses it.
    if (tag.name == "plist" && !tag.closing) {
      if (tag.empty) return failed(problem, "empty plist element");
      root = readValue(0);
      // An unreadable leaf at the root fails the document even when unreadable values are being
      // collected: there is no container to leave it out of.
      if (!root) return failed(problem);
      Tag end;
      // A second value inside the plist element also ends here, because its tag is not the closing
      // one.
      if (!skipMisc() || !readTag(end) || !end.closing || end.name != "plist")
        return failed(problem, "missing </plist>");
    } else {
      root = readValueAfterTag(tag, 0);  // a bare value without the plist element
      if (!root) return failed(problem);
    }
    if (!skipMisc() || i_ != s_.size()) return failed(problem, "text after the property list");
    return root;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
  PropertyListReadOptions options_;
  std::string problem_;
  // The last value failed on its text alone, its element read whole.
  bool unreadableLeaf_ = false;

  // Whether reading goes on without the value that just failed: when asked
  // to, and when the failure was in the value's text, not in the markup.
  bool leavesOutUnreadableValue(const std::string& name) {
    // The flag is set only after the leaf's closing tag was consumed, so the cursor already stands
    // at the next sibling and the container's loop can simply continue.
    if (!options_.unreadableValues || !unreadableLeaf_) return false;
    options_.unreadableValues->push_back(name);
    unreadableLeaf_ = false;
    // error() keeps the first reason it is given, so the reason of the skipped value has to go or
    // it would hide that of a later, fatal failure.
    problem_.clear();
    return true;
  }

  // Ends the document with a null result. The reason given here counts only if no deeper step has
  // recorded one; with neither, a general message is used.
  id failed(std::string& problem, std::string reason = {}) {
    if (!reason.empty() && problem_.empty()) problem_ = std::move(reason);
    problem = problem_.empty() ? "malformed property list" : problem_;
    return nullptr;
  }
  // Keeps the first reason, which is the innermost and most exact one, while callers further out
  // report their own. Returning false lets a bool method fail in one statement; methods that
  // return id write "error(...), nullptr" to discard the false and answer null.
  bool error(std::string reason) {
    if (problem_.empty()) problem_ = std::move(reason);
    return false;
  }

  // Searches from the cursor and leaves it just after the terminator. If there is none, the cursor
  // stays put and the read fails.
  bool skipPast(std::string_view terminator) {
    std::size_t end = s_.find(terminator, i_);
    if (end == std::string_view::npos) return error("unterminated markup");
    i_ = end + terminator.size();
    return true;
  }

  // White space, comments, the XML declaration and the document type.
  bool skipMisc() {
    // Loops because these pieces may follow each other in any number and order. Reaching the end
    // of the text also answers true, so a caller that needs an element learns of its absence from
    // readTag.
    for (;;) {
      while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
      std::string_view rest = s_.substr(i_);
      if (rest.starts_with("<!--")) {
        if (!skipPast("-->")) return false;
      } else if (rest.starts_with("<?")) {
        if (!skipPast("?>")) return false;
      } else if (rest.starts_with("<!DOCTYPE")) {
        if (!skipPast(">")) return false;
      } else {
        return true;
      }
    }
  }

  // Expects the cursor on "<" and leaves it after the matching ">". For "<plist version="1.0">"
  // the name is "plist" and the attribute is passed over; for "<dict/>" empty is set.
  bool readTag(Tag& tag) {
    if (i_ >= s_.size() || s_[i_] != '<') return error("expected an element");
    ++i_;
    tag = Tag{};
    if (i_ < s_.size() && s_[i_] == '/') {
      tag.closing = true;
      ++i_;
    }
    std::size_t start = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_' || s_[i_] == '-'))
      ++i_;
    tag.name = std::string(s_.substr(start, i_ - start));
    if (tag.name.empty()) return error("bad element name");
    // Attributes are skipped, honouring quotes.
    char quote = 0;
    // A ">" inside quotes does not end the tag, so an attribute such as a="x>y" is passed over
    // whole.
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // The character before ">" decides: the "/" in "<array/>" marks an element without
        // content, for which no closing tag may be expected.
        tag.empty = i_ > start && s_[i_ - 1] == '/';
        ++i_;
        if (tag.closing && tag.empty) return error("bad closing tag");
        return true;
      } else if (c == '<') {
        // An unquoted "<" means that the tag was never finished. Stopping here keeps it from
        // swallowing the next element.
        break;
      }
      ++i_;
    }
    return error("unterminated tag");
  }

  // Decodes the reference that starts at the cursor's "&" and moves past its ";".
  bool appendEntity(std::string& out) {
    std::size_t semicolon = s_.find(';', i_);
    // The bound allows at most 11 characters between "&" and ";", so a stray "&" does not pair
    // with a semicolon far down the text. The longest plain form, "&#x10FFFF;", has 8.
    if (semicolon == std::string_view::npos || semicolon - i_ > 12) return error("bad entity");
    std::string_view name = s_.substr(i_ + 1, semicolon - i_ - 1);
    i_ = semicolon + 1;
    if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "amp") out += '&';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x' || name[1] == 'X';
      // For "&#x41;" the name is "#x41", the digits are "41" and base 16 gives 65, the letter A;
      // "&#65;" gives the same in base 10.
      std::string_view digits = name.substr(hex ? 2 : 1);
      unsigned long code = 0;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
      // All digits must be used up, so "&#12z;" fails. Zero, values above 0x10FFFF and the
      // surrogates 0xD800 to 0xDFFF are refused as well, the latter two because they are no
      // Unicode scalar values.
      if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty() || code == 0 ||
          code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return error("bad character reference");
      appendCodePointUtf8(out, static_cast<char32_t>(code));
    } else {
      return error("unknown entity");
    }
    return true;
  }

  // Character data up to the next element, with entities, CDATA and comments.
  bool readText(std::string& out) {
    // Stops on the "<" of the next tag without consuming it, which is where expectClosing starts.
    // Text on both sides of a comment is joined: "a&lt;b<!-- c -->d" gives "a<bd".
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '<') {
        std::string_view rest = s_.substr(i_);
        if (rest.starts_with("<![CDATA[")) {
          std::size_t end = s_.find("]]>", i_ + 9);
          if (end == std::string_view::npos) return error("unterminated CDATA");
          // CDATA is copied as it stands, so "&amp;" in it remains five characters. The 9 is the
          // length of "<![CDATA[".
          out.append(s_.substr(i_ + 9, end - i_ - 9));
          i_ = end + 3;
          continue;
        }
        if (rest.starts_with("<!--")) {
          if (!skipPast("-->")) return false;
          continue;
        }
        return true;
      }
      if (c == '&') {
        if (!appendEntity(out)) return false;
        continue;
      }
      out += c;
      ++i_;
    }
    return error("unexpected end of text");
  }

  // Consumes the next tag and demands that it closes the named element. Since readText stops at
  // any tag, this is also what refuses an element nested in a leaf, such as "<string><b>".
  bool expectClosing(const std::string& name) {
    Tag end;
    if (!readTag(end) || !end.closing || end.name != name) return error("expected </" + name + ">");
    return true;
  }

  // For "<string/>" text stays empty and no closing tag is looked for; it would belong to the
  // parent.
  bool readElementText(const Tag& tag, std::string& text) {
    if (tag.empty) return true;
    return readText(text) && expectClosing(tag.name);
  }

  id readValue(int depth) {
    Tag tag;
    if (!skipMisc() || !readTag(tag)) return nullptr;
    return readValueAfterTag(tag, depth);
  }

  // Dispatches on a tag already consumed. It is separate from readValue because readArray and
  // readDocument must look at a tag before they know whether it starts a value.
  id readValueAfterTag(const Tag& tag, int depth) {
    if (tag.closing) return error("unexpected </" + tag.name + ">"), nullptr;
    if (depth > kMaxXMLDepth) return error("nesting too deep"), nullptr;
    const std::string& name = tag.name;
    if (name == "dict") return readDictionary(tag, depth);
    if (name == "array") return readArray(tag, depth);
    if (name == "true" || name == "false") {
      // "<true></true>" is accepted like "<true/>", but text between the tags is not. That failure
      // is one of markup, so it ends the read instead of counting as an unreadable leaf.
      if (!tag.empty && !(skipMisc() && expectClosing(name))) return nullptr;
      return NSNumber::numberWithBool(name == "true");
    }
    if (name != "string" && name != "integer" && name != "real" && name != "date" && name != "data")
      return error("unknown element <" + name + ">"), nullptr;
    std::string text;
    // A failure here returns before unreadableLeaf_ can be set: the element's end was not found,
    // so there is no known place to resume from.
    if (!readElementText(tag, text)) return nullptr;
    id leaf = readLeaf(name, std::move(text));
    // The element itself was whole: only its text could not be read.
    if (!leaf) unreadableLeaf_ = true;
    return leaf;
  }

  // Turns the whole text of a leaf into its object, or records a reason and answers null. The
  // cursor is not touched, which is what makes it possible to carry on after a failure here.
  id readLeaf(const std::string& name, std::string text) {
    if (name == "string") {
      if (!isValidUtf8(text)) return error("string is not UTF-8"), nullptr;
      if (options_.mutableLeaves) return std::make_shared<NSMutableString>(std::move(text));
      return NSStr(std::move(text));
    }
    if (name == "integer") return integer(text);
    if (name == "real") return real(text);
    if (name == "date") return date(text);
    if (name == "data") {
      // Ignoring characters outside the Base64 alphabet admits the line breaks and indentation
      // with which long data is commonly wrapped.
      auto data = NSData::dataWithBase64EncodedString(text, NSDataBase64DecodingIgnoreUnknownCharacters);
      if (!data) return error("bad data"), nullptr;
      if (options_.mutableLeaves) return std::make_shared<NSMutableData>(data->vector());
      return data;
    }
    return nullptr;
  }

  // Reads key and value pairs until "</dict>". The container is built in mutable form and handed
  // over as such only when mutable containers were asked for; otherwise the caller gets a copy.
  // Depth grows by one for the values.
  id readDictionary(const Tag& tag, int depth) {
    auto dictionary = NSMutableDictionary::dictionary();
    if (!tag.empty) {
      for (;;) {
        Tag key;
        if (!skipMisc() || !readTag(key)) return nullptr;
        if (key.closing) {
          if (key.name != "dict") return error("expected </dict>"), nullptr;
          break;
        }
        if (key.name != "key") return error("expected <key>"), nullptr;
        std::string keyText;
        if (!readElementText(key, keyText)) return nullptr;
        id value = readValue(depth + 1);
        // This test must come before the fatal one below: it drops both key and value and goes on
        // with the next key.
        if (!value && leavesOutUnreadableValue(keyText)) continue;
        // For "<key>a</key></dict>" readValue has already recorded "unexpected </dict>", and that
        // earlier reason is the one reported.
        if (!value) return error("key without a value"), nullptr;
        dictionary->setObjectForKey(value, keyText);
      }
    }
    if (options_.mutableContainers) return dictionary;
    return dictionary->copy();
  }

  id readArray(const Tag& tag, int depth) {
    auto array = NSMutableArray::array();
    if (!tag.empty) {
      // position counts elements in the text, left-out ones included. If the second of three is
      // unreadable it is reported as "item 1", and the third ends up at index 1 of the result.
      for (std::size_t position = 0;; ++position) {
        Tag next;
        if (!skipMisc() || !readTag(next)) return nullptr;
        if (next.closing) {
          if (next.name != "array") return error("expected </array>"), nullptr;
          break;
        }
        id value = readValueAfterTag(next, depth + 1);
        if (!value && leavesOutUnreadableValue("item " + std::to_string(position))) continue;
        if (!value) return nullptr;
        array->addObject(value);
      }
    }
    if (options_.mutableContainers) return array;
    return array->copy();
  }

  static std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
  }

  // Accepts whole decimal numbers from the smallest signed to the largest unsigned 64-bit value.
  // The text must be used up entirely, so "0x1F" stops after its 0 and is refused.
  id integer(std::string_view text) {
    text = trimmed(text);
    // std::from_chars does not take a leading plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
      return NSNumber::numberWithLongLong(value);
    // Reached when the signed read fails, as for 18446744073709551615. A number below the signed
    // range fails here too, since an unsigned read takes no minus sign.
    unsigned long long big = 0;
    auto [bigEnd, bigEc] = std::from_chars(text.data(), text.data() + text.size(), big);
    if (bigEc == std::errc() && bigEnd == text.data() + text.size() && !text.empty())
      return NSNumber::numberWithUnsignedLongLong(big);
    return error("bad integer"), nullptr;
  }

  id real(std::string_view text) {
    text = trimmed(text);
    if (text == "nan") return NSNumber::numberWithDouble(NAN);
    // "+infinity" and "-infinity" are the spellings realText writes; the shorter ones are accepted
    // on input only.
    if (text == "+infinity" || text == "inf" || text == "+inf") return NSNumber::numberWithDouble(INFINITY);
    if (text == "-infinity" || text == "-inf") return NSNumber::numberWithDouble(-INFINITY);
    if (text.starts_with('+')) text.remove_prefix(1);
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the range of double, such as 1e999, is an error here and does not become
    // infinity.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return error("bad real"), nullptr;
    return NSNumber::numberWithDouble(value);
  }

  // Digits only: no sign and no blanks, which would let a field run into
  // its neighbour or count backwards.
  static bool readField(std::string_view& text, int& value, char separator) {
    std::size_t digits = 0;
    value = 0;
    // At most five digits are taken, so value stays within 99999 and cannot overflow. A sixth
    // digit then fails the separator test.
    while (digits < text.size() && digits < 5 && std::isdigit(static_cast<unsigned char>(text[digits])))
      value = value * 10 + (text[digits++] - '0');
    if (digits == 0 || digits >= text.size() || text[digits] != separator) return false;
    // Removes the separator with the digits, so the next call starts on its own field:
    // "2001-01-01T" with '-' gives 2001 and leaves "01-01T".
    text.remove_prefix(digits + 1);
    return true;
  }

  // month must be 1 to 12, as it indexes the table. 2000 is a leap year through the division by
  // 400, while 1900 is not, so its February has 28 days.
  static int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
  }

  // "2001-01-01T00:00:00Z". A date the calendar does not have (30 February,
  // hour 24, second 60) is refused rather than carried into another one.
  id date(std::string_view text) {
    text = trimmed(text);
    int year, month, day, hour, minute, second;
    // The order of the tests matters. The chain stops at the first field that fails, before the
    // unset ones are looked at, and the month's range is checked before daysInMonth uses it as an
    // index.
    if (!readField(text, year, '-') || !readField(text, month, '-') || !readField(text, day, 'T') ||
        !readField(text, hour, ':') || !readField(text, minute, ':') || !readField(text, second, 'Z') ||
        !text.empty() || year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
      return error("bad date"), nullptr;
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so January 2001 is stored as 101 and 0.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm takes the fields as UTC, as the "Z" demands; mktime would shift them by the local
    // time zone.
    return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&parts)));
  }
};

void appendXMLEscaped(std::string& out, std::string_view text) {
  // Bytes that are not UTF-8 would make the whole file unreadable: each
  // ill-formed sequence is written as U+FFFD instead.
  std::string repaired;
  if (!isValidUtf8(text)) {
    // The repaired string is declared outside this block because text goes on viewing it in the
    // loop below.
    NSMutableString wellFormed;
    wellFormed.appendUTF8Bytes(text.data(), text.size());
    repaired = wellFormed.str();
    text = repaired;
  }
  // One pass over the input, so the "&" of an escape just written is not escaped again: "a<b&c"
  // becomes "a&lt;b&amp;c". Going byte by byte is enough, as the bytes of multi-byte UTF-8
  // characters never equal these three. Quotes may stay, since the text lands between tags and not
  // in attributes.
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
}

std::string realText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// The digits of a whole number that 64 bits hold, signed or not; nothing for
// any other number, which is written as a real. A decimal number is read
// exactly, so that one of up to 20 digits reads back as the same integer.
std::optional<std::string> integerText(const NSNumber& number) {
  switch (number.kind()) {
    case NSNumber::Kind::Int:
    case NSNumber::Kind::LongLong: return std::to_string(number.longLongValue());
    case NSNumber::Kind::UnsignedLongLong: return std::to_string(number.unsignedLongLongValue());
    default: break;
  }
  auto* decimal = dynamic_cast<const NSDecimalNumber*>(&number);
  // Plain doubles and decimals with a negative exponent leave here and are written as reals.
  if (!decimal || decimal->exponent() < 0) return std::nullopt;
  // The conversion may not be able to hold the decimal, so its result counts only if it compares
  // equal to the original. 18446744073709551615 fails this signed attempt and passes the unsigned
  // one below.
  if (auto whole = NSNumber::numberWithLongLong(decimal->longLongValue()); decimal->isEqualToNumber(*whole)) {
    return whole->stringValue();
  }
  if (auto whole = NSNumber::numberWithUnsignedLongLong(decimal->unsignedLongLongValue());
      decimal->isEqualToNumber(*whole)) {
    return whole->stringValue();
  }
  return std::nullopt;
}

// "2001-01-01T00:00:00Z"; nothing for a date whose year has no four digits
// (or that is no number at all), as dates read from elsewhere may be.
std::optional<std::string> dateText(const NSDate& date) {
  constexpr double kFirstSecond = -62135596800.0;  // 0001-01-01T00:00:00Z
  constexpr double kEndSecond = 253402300800.0;    // 10000-01-01T00:00:00Z
  // Rounds down, not towards zero, so times before 1970 keep their second: -0.5 becomes -1, which
  // is 23:59:59 on 31 December 1969.
  const double seconds = std::floor(date.timeIntervalSince1970());
  // Written as a negation so that NaN, for which both comparisons are false, is refused as well.
  // It must precede the cast, because converting a double that time_t cannot hold is undefined.
  if (!(seconds >= kFirstSecond && seconds < kEndSecond)) return std::nullopt;
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!gmtime_r(&whole, &parts)) return std::nullopt;
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
  return std::string(buffer);
}

// Appends one object tree to the caller's string, depth first. On failure problem holds the reason
// and the string keeps what was written so far.
class XMLWriter {
 public:
  explicit XMLWriter(std::string& out) : out_(out) {}
  std::string problem;

  // Writes one value on lines of its own, indented by depth, and calls itself for the contents of
  // containers. The first failure is passed straight up through all levels.
  bool write(const NSObject* value, int depth) {
    if (depth > kMaxXMLDepth) return fail("nesting too deep");
    if (!value) return fail("a missing value");
    indent(depth);
    if (auto* string = dynamic_cast<const NSString*>(value)) {
      out_ += "<string>";
      appendXMLEscaped(out_, string->str());
      out_ += "</string>\n";
    } else if (auto* number = dynamic_cast<const NSNumber*>(value)) {
      // Booleans are numbers too, so they are picked out before integerText and realText. The
      // second test keeps a decimal number from being written as true or false, whatever kind it
      // reports.
      if (number->kind() == NSNumber::Kind::Bool && !dynamic_cast<const NSDecimalNumber*>(value)) {
        out_ += number->boolValue() ? "<true/>\n" : "<false/>\n";
      } else if (auto integer = integerText(*number)) {
        out_ += "<integer>" + *integer + "</integer>\n";
      } else {
        out_ += "<real>" + realText(number->doubleValue()) + "</real>\n";
      }
    } else if (auto* date = dynamic_cast<const NSDate*>(value)) {
      auto text = dateText(*date);
      if (!text) return fail("a date outside the years 1 to 9999");
      out_ += "<date>" + *text + "</date>\n";
    } else if (auto* data = dynamic_cast<const NSData*>(value)) {
      out_ += "<data>" + data->base64EncodedString() + "</data>\n";
    } else if (auto* array = dynamic_cast<const NSArray*>(value)) {
      // The short form matches what readTag marks as empty, so the reader builds an empty
      // container without looking for a closing tag.
      if (array->count() == 0) {
        out_ += "<array/>\n";
        return true;
      }
      out_ += "<array>\n";
      for (const id& item : *array)
        if (!write(item.get(), depth + 1)) return false;
      indent(depth);
      out_ += "</array>\n";
    } else if (auto* dictionary = dynamic_cast<const NSDictionary*>(value)) {
      if (dictionary->count() == 0) {
        out_ += "<dict/>\n";
        return true;
      }
      out_ += "<dict>\n";
      for (const auto& entry : *dictionary) {
        auto* key = dynamic_cast<const NSString*>(entry.key.get());
        if (!key) return fail("a dictionary key that is not a string");
        // Key and value are siblings, both one level deeper than the dict. An array [1] under key
        // "a" at the root gives one tab before "<key>" and "<array>", and two before "<integer>".
        indent(depth + 1);
        out_ += "<key>";
        appendXMLEscaped(out_, key->str());
        out_ += "</key>\n";
        if (!write(entry.value.get(), depth + 1)) return false;
      }
      indent(depth);
      out_ += "</dict>\n";
    } else {
      return fail("a value of class " + value->className());
    }
    return true;
  }

 private:
  std::string& out_;
  bool fail(std::string reason) {
    problem = "Property list invalid for format: holds " + reason;
    return false;
  }
  void indent(int depth) { out_.append(static_cast<std::size_t>(depth), '\t'); }
};
}  // namespace

// The reader lives only for this expression, so its view of text need not outlast the call.
id readXMLPropertyList(std::string_view text, PropertyListReadOptions options, std::string& problem) {
  return XMLReader(text, options).readDocument(problem);
}

bool writeXMLPropertyList(const NSObject* root, std::string& out, std::string& problem) {
  // Assigning replaces whatever out held. When the tree is refused, out is left with the header
  // and a partial body, so its content counts only if the answer is true.
  out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
  XMLWriter writer(out);
  if (!writer.write(root, 0)) {
    problem = writer.problem;
    return false;
  }
  out += "</plist>\n";
  return true;
}
