/*
 * Turns JSON text into objects and objects into JSON text. Reading is a recursive descent over the
 * bytes: parseDocument calls parseValue, which picks a parser by the first character, and
 * containers recurse back into it. Writing walks the object tree in the same way, classing objects
 * through ValueKinds and appending to one TextOutput. Both sides signal failure by a null or false
 * that is passed straight up, so a Reader or Writer serves one document and is then discarded. The
 * public functions create them and turn a failure into an error where the caller asked for one.
 */
#include "platform/foundation/NSJSONSerialization.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/foundation/JSONStringScanning.h"
#include "platform/foundation/JSONStringWriting.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/ObjectArena.h"
#include "platform/foundation/ObjectKeyCache.h"
#include "platform/foundation/POSIXNumbers.h"
#include "platform/foundation/PackedCollection.h"
#include "platform/foundation/TextOutput.h"

namespace {

// Highest nesting level allowed when reading and writing. The outermost value is at level 0, so
// one at 512 still passes and one at 513 fails. It bounds the recursion, so writing a container
// that holds itself ends in failure instead of endless descent.
constexpr int kMaxJSONDepth = 512;

NSErrorPtr jsonError(long long code, const std::string& description) {
  return NSError::errorWithDomain(NSCocoaErrorDomain, code,
                                  NSDictionary::withStringKeys({{NSLocalizedDescriptionKey, NSStr(description)}}));
}

// Reads a document in one pass: the values' blocks come from one arena, a
// container is made once its end is read, at its final size, from the
// members gathered so far, and keys that repeat from object to object are
// one string each.
class Reader {
 public:
  // Keeps pointers into the text without copying it, so the text must outlive the reader.
  Reader(std::string_view text, unsigned options)
      : begin_(text.data()), p_(begin_), end_(begin_ + text.size()), options_(options) {}

  id parseDocument() {
    skipSpace();
    // Null means failure and nothing else: a JSON null arrives as an NSNull object.
    id value = parseValue(0);
    if (!value) return nullptr;
    skipSpace();
    // Tested before the fragment rule, so "1 2" is reported as garbage even when fragments are not
    // allowed.
    if (p_ != end_) return fail("Garbage at end.");
    bool container = isKindOf<NSArray>(value) || isKindOf<NSDictionary>(value);
    if (!container && !(options_ & NSJSONReadingAllowFragments)) {
      return fail("JSON text did not start with array or object and option to allow fragments not set.");
    }
    return value;
  }

  const std::string& message() const { return message_; }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  unsigned options_;
  std::string message_;
  ObjectArena arena_;
  ObjectKeyCache keys_;
  // The elements and members of the containers still open, innermost last.
  std::vector<id> pendingObjects_;
  // Nested containers share each of these vectors as a stack: a container notes the size when it
  // opens and owns what lies above that mark.
  std::vector<NSDictionary::Entry> pendingEntries_;

  std::string position() const { return std::to_string(p_ - begin_); }

  id fail(const std::string& message) {
    if (message_.empty()) message_ = message;
    return nullptr;
  }

  bool at(char c) const { return p_ < end_ && *p_ == c; }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  // The cursor moves only on a match. substr shortens itself at the end of the input, so a cut-off
  // word such as "tru" compares unequal without reading past the end.
  bool consumeWord(std::string_view word) {
    if (std::string_view(p_, static_cast<std::size_t>(end_ - p_)).substr(0, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Callers skip white space first, as this looks at the very next byte. On success the cursor is
  // left just past the value.
  id parseValue(int depth) {
    if (depth > kMaxJSONDepth) return fail("Too many nested arrays or dictionaries.");
    if (p_ >= end_) return fail("Unexpected end of input.");
    char c = *p_;
    switch (c) {
      case '{':
        return parseObject(depth);
      case '[':
        return parseArray(depth);
      case '"':
        return parseStringValue();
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
    return fail("Invalid value around character " + position() + ".");
  }

  id parseObject(int depth) {
    ++p_;
    std::size_t first = pendingEntries_.size();
    skipSpace();
    // The empty object is accepted only here, before the loop. After a comma the loop insists on a
    // key, so {"a":1,} fails.
    if (at('}')) {
      ++p_;
      return makeDictionary(first);
    }
    while (true) {
      skipSpace();
      if (!at('"')) return fail("No string key for value in object.");
      ObjectKeyCache::Key key = parseKey();
      if (!key.string) return nullptr;
      skipSpace();
      if (!at(':')) return fail("No value for key in object.");
      ++p_;
      skipSpace();
      id value = parseValue(depth + 1);
      if (!value) return nullptr;
      // The key is this method's own copy, so moving its string out leaves the cache entry intact.
      // The hash found with the key travels along in the entry.
      pendingEntries_.push_back({std::move(key.string), std::move(value), key.hash});
      skipSpace();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (at('}')) {
        ++p_;
        return makeDictionary(first);
      }
      return fail("Badly formed object around character " + position() + ".");
    }
  }

  id parseArray(int depth) {
    ++p_;
    // For [1,[2,3]] the outer array marks 0 and the inner one 1. The inner takes 2 and 3 from
    // positions 1 and 2, the vector shrinks back to one element, and the inner array is pushed as
    // the outer's second.
    std::size_t first = pendingObjects_.size();
    skipSpace();
    if (at(']')) {
      ++p_;
      return makeArray(first);
    }
    while (true) {
      skipSpace();
      id value = parseValue(depth + 1);
      if (!value) return nullptr;
      pendingObjects_.push_back(std::move(value));
      skipSpace();
      if (at(',')) {
        ++p_;
        continue;
      }
      if (at(']')) {
        ++p_;
        return makeArray(first);
      }
      return fail("Badly formed array around character " + position() + ".");
    }
  }

  // Takes the entries from first onwards and leaves those of the enclosing objects alone. The span
  // points into the vector, so the vector may shrink only after the items have been moved out.
  id makeDictionary(std::size_t first) {
    auto entries = std::span(pendingEntries_).subspan(first);
    id dictionary = (options_ & NSJSONReadingMutableContainers)
                        ? id(PackedCollection<NSMutableDictionary, NSDictionary::Entry>::withItemsMovedFrom(entries, arena_))
                        : id(PackedCollection<NSDictionary, NSDictionary::Entry>::withItemsMovedFrom(entries, arena_));
    pendingEntries_.resize(first);
    return dictionary;
  }

  id makeArray(std::size_t first) {
    auto objects = std::span(pendingObjects_).subspan(first);
    id array = (options_ & NSJSONReadingMutableContainers)
                   ? id(PackedCollection<NSMutableArray, id>::withItemsMovedFrom(objects, arena_))
                   : id(PackedCollection<NSArray, id>::withItemsMovedFrom(objects, arena_));
    pendingObjects_.resize(first);
    return array;
  }

  // Reads four hex digits, shifting in four bits for each: "00e9" gives 0xE9. The cursor advances
  // only when all four are valid.
  bool readHex4(unsigned& out) {
    if (end_ - p_ < 4) return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
      char h = p_[i];
      out <<= 4;
      if (h >= '0' && h <= '9') out |= h - '0';
      else if (h >= 'a' && h <= 'f') out |= h - 'a' + 10;
      else if (h >= 'A' && h <= 'F') out |= h - 'A' + 10;
      else return false;
    }
    p_ += 4;
    return true;
  }

  // A key's text, the cursor on its opening quotation mark; no string when
  // it is broken. Keys without escapes, the common case, are looked up in
  // the cache straight from the input.
  ObjectKeyCache::Key parseKey() {
    ++p_;
    const char* stop = findJsonStringStop(p_, end_);
    // Stopping at the quotation mark means that no escape came before it, so the bytes in between
    // are already the key's text.
    if (stop < end_ && *stop == '"') {
      std::string_view bytes(p_, static_cast<std::size_t>(stop - p_));
      p_ = stop + 1;
      // A hit needs no UTF-8 check, because a key enters the cache only after passing one.
      if (const ObjectKeyCache::Key* cached = keys_.cachedKey(bytes)) return *cached;
      if (!isWellFormedUtf8(bytes)) {
        fail("Invalid UTF-8 in string.");
        return {};
      }
      return keys_.keyWithText(std::string(bytes));
    }
    // The cursor has not moved since the opening quotation mark, so the slow path decodes the key
    // from its start.
    std::string text;
    if (!parseStringRest(text)) return {};
    return keys_.keyWithText(std::move(text));
  }

  id parseStringValue() {
    ++p_;
    std::string text;
    if (!parseStringRest(text)) return nullptr;
    // Affects string values only; keys come from the cache whatever the options. allocate_shared
    // places the object and its reference counts in one arena block.
    if (options_ & NSJSONReadingMutableLeaves) {
      return std::allocate_shared<NSMutableString>(ArenaAllocator<NSMutableString>(arena_), std::move(text));
    }
    return std::allocate_shared<NSString>(ArenaAllocator<NSString>(arena_), std::move(text));
  }

  // The cursor just after the opening quotation mark.
  bool parseStringRest(std::string& out) {
    bool wellFormed = true;
    while (true) {
      const char* stop = findJsonStringStop(p_, end_);
      std::string_view run(p_, static_cast<std::size_t>(stop - p_));
      // Checking run by run works because a run ends at an ASCII byte or at the end of the input,
      // which cannot split a valid multibyte character. A bad run is reported only at the closing
      // quotation mark, so a syntax error met before that wins.
      wellFormed = wellFormed && isWellFormedUtf8(run);
      out.append(run);
      p_ = stop;
      if (p_ == end_) break;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        if (!wellFormed) return (fail("Invalid UTF-8 in string."), false);
        return true;
      }
      if (c < 0x20) return (fail("Unescaped control character around character " + position() + "."), false);
      ++p_;
      if (p_ >= end_) break;
      char e = *p_++;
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
          // Characters beyond U+FFFF come as two escapes, ten bits in each. For D83D and DE00 the
          // high part gives 0x3D << 10 = 0xF400 and the low part 0x200, which with 0x10000 make
          // U+1F600. A half on its own is refused, as it has no valid UTF-8 form.
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return (fail("Missing low surrogate."), false);
            p_ += 2;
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
    }
    fail("Unterminated string.");
    return false;
  }

  // Checks JSON's number grammar by hand before converting, since from_chars accepts forms that
  // JSON does not, such as "01" and "1.".
  id parseNumber() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    auto digits = [&] {
      const char* from = p_;
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
      return p_ - from;
    };
    const char* intStart = p_;
    if (digits() == 0) return fail("Invalid number.");
    if (*intStart == '0' && p_ - intStart > 1) return fail("Leading zeros are not allowed.");
    bool integral = true;
    if (at('.')) {
      ++p_;
      integral = false;
      if (digits() == 0) return fail("Invalid number.");
    }
    if (at('e') || at('E')) {
      ++p_;
      integral = false;
      if (at('+') || at('-')) ++p_;
      if (digits() == 0) return fail("Invalid number.");
    }
    if (integral) {
      long long value = 0;
      // Digits that overflow a long long fall through to the double below: 9223372036854775807
      // stays an integer, while 9223372036854775808 becomes a double.
      auto result = std::from_chars(start, p_, value);
      if (result.ec == std::errc()) return NSNumber::numberWithLongLong(value, arena_);
    }
    double value = 0;
    if (std::from_chars(start, p_, value).ec != std::errc()) {
      // Beyond a double's range: below it reads as zero, above it fails.
      value = strtodPOSIX(std::string(start, p_).c_str());
    }
    if (!std::isfinite(value)) return fail("Number out of range.");
    return NSNumber::numberWithDouble(value, arena_);
  }
};

// What a value is to the writer. Worked out once per class and remembered,
// as a document holds objects of a handful of classes and the checks of
// class membership cost more than writing most values.
enum class ValueKind { String, Number, Decimal, Null, Array, Dictionary, Invalid };

class ValueKinds {
 public:
  // The null test must come first, as typeid on a dereferenced null pointer throws. typeid names
  // the object's actual class, so subclasses are remembered separately. Unused slots hold a null
  // type and match nothing.
  ValueKind kindOf(const NSObject* object) {
    if (!object) return ValueKind::Invalid;
    const std::type_info* type = &typeid(*object);
    for (const Remembered& entry : remembered_) {
      if (entry.type == type) return entry.kind;
    }
    ValueKind kind = classify(object);
    // The slots are refilled in a circle: a ninth class overwrites the first one remembered.
    remembered_[next_] = {type, kind};
    next_ = (next_ + 1) % remembered_.size();
    return kind;
  }

 private:
  static ValueKind classify(const NSObject* object) {
    if (isKindOf<NSString>(object)) return ValueKind::String;
    if (isKindOf<NSNull>(object)) return ValueKind::Null;
    // Tested before NSNumber so that an object passing both tests is written as a decimal.
    if (isKindOf<NSDecimalNumber>(object)) return ValueKind::Decimal;
    if (isKindOf<NSNumber>(object)) return ValueKind::Number;
    if (isKindOf<NSArray>(object)) return ValueKind::Array;
    if (isKindOf<NSDictionary>(object)) return ValueKind::Dictionary;
    return ValueKind::Invalid;
  }

  struct Remembered {
    const std::type_info* type = nullptr;
    ValueKind kind = ValueKind::Invalid;
  };
  std::array<Remembered, 8> remembered_{};
  std::size_t next_ = 0;
};

// Writes a value, checking it as it goes: false, with the output to be
// dropped, at the first value that JSON cannot hold.
class Writer {
 public:
  explicit Writer(unsigned options)
      : pretty_(options & NSJSONWritingPrettyPrinted), sorted_(options & NSJSONWritingSortedKeys) {}

  // The level is the nesting depth and also sets the indentation. The static casts rely on kindOf
  // having established the class.
  bool write(const NSObject* object, int level) {
    if (level > kMaxJSONDepth) return false;
    switch (kinds_.kindOf(object)) {
      case ValueKind::String: writeString(static_cast<const NSString*>(object)->str()); return true;
      case ValueKind::Number: return writeNumber(*static_cast<const NSNumber*>(object));
      case ValueKind::Decimal: static_cast<const NSDecimalNumber*>(object)->putText(out); return true;
      case ValueKind::Null: out.put("null"); return true;
      case ValueKind::Array: return writeArray(*static_cast<const NSArray*>(object), level);
      case ValueKind::Dictionary: return writeDictionary(*static_cast<const NSDictionary*>(object), level);
      case ValueKind::Invalid: return false;
    }
    return false;
  }

  TextOutput out;

 private:
  bool pretty_;
  bool sorted_;
  ValueKinds kinds_;
  // The members of the dictionaries being written in key order, innermost last.
  std::vector<const NSDictionary::Entry*> sortedEntries_;

  void newline(int level) {
    if (!pretty_) return;
    out.put('\n');
    out.putRepeated(' ', static_cast<std::size_t>(level) * 2);
  }

  void writeString(const std::string& text) { writeJsonString(out, text, JsonSolidus::Escaped); }

  // to_chars writes the shortest digits that read back as the same double and ignores the locale.
  // The buffer is ample: the longest double takes 24 characters and a 64-bit integer 20.
  bool writeNumber(const NSNumber& number) {
    char buffer[64];
    std::to_chars_result result{};
    switch (number.kind()) {
      case NSNumber::Kind::Bool:
        out.put(number.boolValue() ? std::string_view("true") : std::string_view("false"));
        return true;
      case NSNumber::Kind::Int:
      case NSNumber::Kind::LongLong:
        result = std::to_chars(buffer, buffer + sizeof buffer, number.longLongValue());
        break;
      case NSNumber::Kind::UnsignedLongLong:
        result = std::to_chars(buffer, buffer + sizeof buffer, number.unsignedLongLongValue());
        break;
      default: {
        double value = number.doubleValue();
        if (!std::isfinite(value)) return false;
        // "-0" would read back as the integer 0; minus zero is a double of its own.
        if (value == 0 && std::signbit(value)) {
          out.put("-0.0");
          return true;
        }
        result = std::to_chars(buffer, buffer + sizeof buffer, value);
      }
    }
    out.put(buffer, static_cast<std::size_t>(result.ptr - buffer));
    return true;
  }

  bool writeArray(const NSArray& array, int level) {
    out.put('[');
    // Still true after the loop only for an empty array, which thus prints as [] even when pretty
    // printing.
    bool first = true;
    for (const id& value : array) {
      if (!first) out.put(',');
      first = false;
      newline(level + 1);
      if (!write(value.get(), level + 1)) return false;
    }
    if (!first) newline(level);
    out.put(']');
    return true;
  }

  bool writeDictionary(const NSDictionary& dictionary, int level) {
    std::span<const NSDictionary::Entry> entries = dictionary.entries();
    std::size_t sortedFrom = sortedEntries_.size();
    if (sorted_) {
      for (const NSDictionary::Entry& entry : entries) {
        // The comparison below casts both keys to NSString, so their class has to be settled
        // before sorting.
        if (kinds_.kindOf(entry.key.get()) != ValueKind::String) return false;
        sortedEntries_.push_back(&entry);
      }
      std::stable_sort(sortedEntries_.begin() + static_cast<std::ptrdiff_t>(sortedFrom), sortedEntries_.end(),
                       [](const auto* a, const auto* b) {
                         return static_cast<const NSString*>(a->key.get())
                                    ->compare(*static_cast<const NSString*>(b->key.get())) == NSOrderedAscending;
                       });
    }
    out.put('{');
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Indexed afresh on each turn, because a nested dictionary may push entries and make the
      // vector move its storage. It removes its own entries again, so the positions from
      // sortedFrom stay valid.
      const NSDictionary::Entry& entry = sorted_ ? *sortedEntries_[sortedFrom + i] : entries[i];
      if (i > 0) out.put(',');
      newline(level + 1);
      if (kinds_.kindOf(entry.key.get()) != ValueKind::String) return false;
      writeString(static_cast<const NSString*>(entry.key.get())->str());
      out.put(pretty_ ? std::string_view(" : ") : std::string_view(":"));
      if (!write(entry.value.get(), level + 1)) return false;
    }
    if (!entries.empty()) newline(level);
    out.put('}');
    // Failed returns skip this, so a writer that has returned false must not be used again.
    sortedEntries_.resize(sortedFrom);
    return true;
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
  // A trial write whose output is thrown away, so the answer follows the same rules as
  // dataWithJSONObject. It costs as much as a full write.
  Writer writer(0);
  return writer.write(object, 0);
}

std::shared_ptr<NSData> NSJSONSerialization::dataWithJSONObject(const NSObject* object, unsigned options,
                                                                NSErrorPtr* error) {
  Writer writer(options);
  // The container test runs first, so a bare string or number is refused even though write could
  // handle it.
  if (!(isKindOf<NSArray>(object) || isKindOf<NSDictionary>(object)) || !writer.write(object, 0)) {
    if (error) *error = jsonError(NSPropertyListWriteInvalidJSONError, "Invalid type in JSON write.");
    return nullptr;
  }
  return NSData::dataWithString(writer.out.text());
}
