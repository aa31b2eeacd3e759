/*
 * Reads JSON text through a cursor `c` that the scan methods share and move forward. A scalar at
 * the top is made at once. An array or object is first read through by scanDocument, which checks
 * the syntax and notes the extents without making members; the values then come from the
 * document's own reader. A scan method that fails adds its error before it returns false, and its
 * callers may add theirs on top. The scanning relies on the text ending in a NUL, which stops each
 * loop.
 */
#include "json/VJJsonParser.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "json/JsonDocument.h"
#include "platform/foundation/JSONStringScanning.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/POSIXNumbers.h"

namespace {

// Space, tab, line feed, vertical tab, form feed and carriage return: the C
// library's white space, without its per-byte call and locale lookup.
constexpr std::array<bool, 256> kWhitespace = [] {
  std::array<bool, 256> table{};
  for (unsigned char byte : {' ', '\t', '\n', '\v', '\f', '\r'}) table[byte] = true;
  return table;
}();

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The terminating NUL also gives -1, so a quad cut short by the end of the text fails like any
// other bad digit.
int hexDigitValue(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// Counted in open containers, not bytes: a stack that had to grow past this gives its memory back
// after the read, a smaller one is kept for the next.
constexpr std::size_t kRetainedCapacity = 4096;

}  // namespace

id VJJsonParser::fragmentWithString(const NSString* string) {
  clearErrorTrace();
  if (!string) {
    addErrorWithCode(VJJsonErrorNoInput, "Input was 'nil'");
    return nullptr;
  }
  // A failed read returns with its containers still counted as open, so the count cannot be
  // carried over.
  depth = 0;
  const std::string& text = string->UTF8String();
  c = text.c_str();
  end = c + text.size();
  skipWhitespace();
  // An empty or blank text has its NUL here and goes to scanValue, which reports the end of input.
  if (*c != '[' && *c != '{') {
    id value;
    if (!scanValue(value)) return nullptr;
    return scanIsAtEnd() ? value : garbageAfterJson();
  }
  // The document keeps its text until its last container is made: the
  // caller's string where it is shared and cannot change, else a copy.
  std::shared_ptr<const NSString> kept;
  // The exact class is required because a mutable string is an NSString too and could change under
  // the extents. A string no shared pointer owns yields nothing from lock() and is copied.
  if (typeid(*string) == typeid(NSString)) kept = std::static_pointer_cast<const NSString>(string->weak_from_this().lock());
  if (!kept) kept = NSStr(text);
  auto document = std::make_shared<JsonDocument>(std::move(kept));
  // Worked out while the cursor still points into the caller's text; the offset holds in a copy as
  // well. The cursor then has to move to the document's text, since closeContainer measures its
  // offsets from there.
  std::size_t start = static_cast<std::size_t>(c - text.c_str());
  c = document->text().c_str() + start;
  end = document->text().c_str() + document->text().size();
  bool scanned = scanDocument(*document);
  // Done before the result is looked at, so a failed read gives its memory back too.
  releaseScratch();
  if (!scanned) return nullptr;
  document->settleExtents();
  if (!scanIsAtEnd()) return garbageAfterJson();
  // Extents are numbered as containers open, so the outermost is 0, and `start` is the offset of
  // its opening bracket.
  return document->readerAt(start).readContainer(document, 0);
}

id VJJsonParser::garbageAfterJson() {
  // The value read is dropped.
  addErrorWithCode(VJJsonErrorGarbageAfterValue, "Garbage after JSON");
  return nullptr;
}

void VJJsonParser::releaseScratch() {
  openContainers.clear();
  if (openContainers.capacity() > kRetainedCapacity) std::vector<OpenContainer>().swap(openContainers);
  escapes.clear();
  escapes.shrink_to_fit();
}

// Reads any value first and refuses a scalar afterwards: for 12 the trace holds just the error
// added here, since the read itself succeeded.
id VJJsonParser::objectWithString(const NSString* string) {
  id value = fragmentWithString(string);
  if (!value) return nullptr;
  if (isKindOf<NSDictionary>(value) || isKindOf<NSArray>(value)) return value;
  addErrorWithCode(VJJsonErrorWrongTopLevelKind, "Valid fragment, but not JSON");
  return nullptr;
}

// The NUL is not in the table, so this cannot run past the end of the text.
void VJJsonParser::skipWhitespace() {
  while (kWhitespace[static_cast<unsigned char>(*c)]) ++c;
}

bool VJJsonParser::scanIsAtEnd() {
  skipWhitespace();
  return *c == '\0';
}

// Arrays and objects are read in a loop rather than by recursion: the
// containers still open wait on `openContainers`, so that a document nested
// however deep cannot exhaust the call stack.
bool VJJsonParser::scanDocument(JsonDocument& document) {
  // Each outer round reads one value, each inner round moves on in the innermost container. In
  // [1,[2]] the outer loop meets [, 1, [ and 2; after 2 the inner loop closes the inner array,
  // takes that as a complete value of the outer one, closes this as well and finds the stack
  // empty.
  for (;;) {
    bool openedContainer = false;
    if (!scanValueStart(document, openedContainer)) return giveUpOpenContainers();
    bool valueComplete = !openedContainer;
    for (;;) {
      if (valueComplete) {
        if (openContainers.empty()) return true;
        if (!scanAfterValueInOpenContainer()) return giveUpOpenContainers();
      }
      ContainerStep step =
          openContainers.back().isObject ? scanRestOfDictionary(document) : scanRestOfArray(document);
      // The step that failed has already reported and popped its own container; only those around
      // it are left to report.
      if (step == ContainerStep::Failed) return giveUpOpenContainers();
      if (step == ContainerStep::ValueFollows) break;
      valueComplete = true;
    }
  }
}

// Checks a value without making it, except for literals and doubtful numbers, whose result is
// dropped. For an array or object it goes only past the opening bracket and sets
// `openedContainer`, so the caller goes on inside it.
bool VJJsonParser::scanValueStart(JsonDocument& document, bool& openedContainer) {
  skipWhitespace();
  char first = *c;
  switch (first) {
    case '"':
      ++c;
      return scanRestOfStringThrough();
    case '[':
    case '{':
      ++c;
      openedContainer = true;
      return openContainer(document, first == '{');
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': {
      std::string_view text;
      bool hasExponent = false;
      if (!scanNumberText(text, hasExponent)) return false;
      // Only a number beyond a double's range fails to be made: one without
      // an exponent needs more than 300 digits for that.
      constexpr std::size_t kLongestSurelyMade = 300;
      // A longer number, or one with an exponent such as 1e999, is made on trial so that its
      // failure is reported now and not when members are made later.
      if (text.size() <= kLongestSurelyMade && !hasExponent) return true;
      id number;
      return makeNumber(text, number);
    }
    default: {
      // Literals and failures, as for a value that is made.
      id value;
      return scanValue(value);
    }
  }
}

bool VJJsonParser::scanValue(id& value) {
  skipWhitespace();
  char first = *c;
  // Tested before the cursor moves, so it never steps past the terminator.
  if (first == '\0') {
    addErrorWithCode(VJJsonErrorEndOfInput, "Unexpected end of string");
    return false;
  }
  ++c;
  switch (first) {
    case '"': {
      std::string text;
      if (!scanRestOfString(text)) return false;
      value = std::allocate_shared<NSMutableString>(ArenaAllocator<NSMutableString>(arena), std::move(text));
      return true;
    }
    case 't': return scanRestOfTrue(value);
    case 'f': return scanRestOfFalse(value);
    case 'n': return scanRestOfNull(value);
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
      // scanNumberText has to see the first character itself, to judge a sign or a leading 0.
      --c;
      return scanNumber(value);
    case '+':
      addErrorWithCode(VJJsonErrorMalformedNumber, "Leading + disallowed in number");
      return false;
    default:
      // An array or object is read by scanDocument and readMemberValue.
      addErrorWithCode(VJJsonErrorUnexpectedToken, "Unrecognised leading character");
      return false;
  }
}

// Adds one error for each container still open, the innermost first, so that the last error
// describes the outermost. For {"a":[1,x]} the trace reads "Unrecognised leading character",
// "Expected value while parsing array", "Object value expected for key: a".
bool VJJsonParser::giveUpOpenContainers() {
  while (!openContainers.empty()) {
    const OpenContainer& container = openContainers.back();
    if (container.isObject) {
      // The cursor goes back to reread the key, which is harmless as the read has already failed.
      // The key is set for each object found here: one that fails before its colon is popped by
      // scanRestOfDictionary.
      c = container.key;
      std::string key;
      scanRestOfString(key);  // checked already when it was read through
      addErrorWithCode(VJJsonErrorUnexpectedToken,
                       stringWithFormat("Object value expected for key: %@", NSStr(std::move(key))));
    } else {
      addErrorWithCode(VJJsonErrorUnexpectedToken, "Expected value while parsing array");
    }
    openContainers.pop_back();
  }
  return false;
}

// The cursor is already past the first letter and moves on only if the whole rest matches. What
// follows the word is left to the caller: truex at the top level ends as "Garbage after JSON".
bool VJJsonParser::scanLiteralRest(const char* rest, const char* failure) {
  // Compared byte by byte so that a short input stops at its terminator.
  const char* p = c;
  for (; *rest; ++rest, ++p) {
    if (*p != *rest) {
      addErrorWithCode(VJJsonErrorUnexpectedToken, failure);
      return false;
    }
  }
  c = p;
  return true;
}

bool VJJsonParser::scanRestOfTrue(id& value) {
  if (!scanLiteralRest("rue", "Expected 'true'")) return false;
  value = NSNumber::numberWithBool(true);
  return true;
}

bool VJJsonParser::scanRestOfFalse(id& value) {
  if (!scanLiteralRest("alse", "Expected 'false'")) return false;
  value = NSNumber::numberWithBool(false);
  return true;
}

bool VJJsonParser::scanRestOfNull(id& value) {
  if (!scanLiteralRest("ull", "Expected 'null'")) return false;
  value = NSNull::null();
  return true;
}

bool VJJsonParser::openContainer(JsonDocument& document, bool isObject) {
  // Checked before anything is pushed, so a container beyond the limit has no entry on the stack
  // and no extent.
  if (!enterContainer()) return false;
  // A text that ends right after { is reported here, before the push, so giveUpOpenContainers adds
  // nothing for this object. An array in the same state is reported by scanRestOfArray.
  if (isObject && *c == '\0') {
    addErrorWithCode(VJJsonErrorEndOfInput, "End of input while parsing object");
    return false;
  }
  std::vector<JsonDocument::Extent>& extents = document.extents();
  // The present size is the index the extent pushed next will have.
  openContainers.push_back({isObject, extents.size(), nullptr});
  // A placeholder that keeps the numbering in opening order; closeContainer fills it in.
  extents.push_back({});
  return true;
}

void VJJsonParser::closeContainer(JsonDocument& document) {
  // Goes past the bracket first, because the extent's end is the offset just behind it.
  ++c;
  leaveContainer();
  std::vector<JsonDocument::Extent>& extents = document.extents();
  std::size_t extent = openContainers.back().extent;
  // Extents added since this one opened all belong to containers inside it. In [1,[2],{}] the
  // outer array closes with three extents, giving 3 - 0 - 1 = 2 within and an end of 10; the inner
  // array got 2 - 1 - 1 = 0 and an end of 6.
  extents[extent] = {static_cast<std::size_t>(c - document.text().c_str()), extents.size() - extent - 1};
  openContainers.pop_back();
}

VJJsonParser::ContainerStep VJJsonParser::scanRestOfArray(JsonDocument& document) {
  // Reached by [1 with nothing after it. An array that ends in white space after its bracket
  // passes as ValueFollows instead, and scanValue reports the end.
  if (*c == '\0') {
    addErrorWithCode(VJJsonErrorEndOfInput, "End of input while parsing array");
    // Popped here so that giveUpOpenContainers does not report this array a second time.
    openContainers.pop_back();
    return ContainerStep::Failed;
  }
  skipWhitespace();
  if (*c != ']') return ContainerStep::ValueFollows;
  closeContainer(document);
  return ContainerStep::Closed;
}

VJJsonParser::ContainerStep VJJsonParser::scanRestOfDictionary(JsonDocument& document) {
  auto failWith = [this](const char* description) {
    addErrorWithCode(VJJsonErrorUnexpectedToken, description);
    openContainers.pop_back();
    return ContainerStep::Failed;
  };
  skipWhitespace();
  // A comma before this bracket was already refused by scanAfterValueInOpenContainer, so the
  // object is empty or its last member is complete.
  if (*c == '}') {
    closeContainer(document);
    return ContainerStep::Closed;
  }
  if (*c != '"') return failWith("Object key string expected");
  // Points behind the quotation mark, where scanRestOfString starts when the key is reread.
  const char* key = ++c;
  // The string's own error is already in the trace; the one added here becomes its outer error.
  if (!scanRestOfStringThrough()) return failWith("Object key string expected");
  skipWhitespace();
  if (*c != ':') return failWith("Expected ':' separating key and value");
  ++c;
  openContainers.back().key = key;
  return ContainerStep::ValueFollows;
}

// Runs after each complete value and leaves the cursor at the next value, key or closing bracket.
// [1 2] reads as two values and [1,] fails here; in [1,,2] the second comma is left for scanValue
// to refuse.
bool VJJsonParser::scanAfterValueInOpenContainer() {
  bool isObject = openContainers.back().isObject;
  auto failWith = [this](unsigned code, const char* description) {
    addErrorWithCode(code, description);
    openContainers.pop_back();
    return false;
  };
  // The comma between values is optional; one before the end is not allowed.
  skipWhitespace();
  if (*c == ',') {
    ++c;
    skipWhitespace();
    if (*c == (isObject ? '}' : ']')) {
      return failWith(VJJsonErrorTrailingComma,
                      isObject ? "Trailing comma disallowed in object" : "Trailing comma disallowed in array");
    }
  }
  // The end inside an array is left to scanRestOfArray, which runs next.
  if (isObject && *c == '\0') return failWith(VJJsonErrorEndOfInput, "End of input while parsing object");
  return true;
}

ObjectKeyCache::Key VJJsonParser::scanRestOfKey() {
  // Keys are immutable: a key changed after insertion would be lost to lookups.
  const char* runEnd = findJsonStringStop(c, end);
  if (*runEnd == '"') {  // no escape: the common case, looked up without a copy
    auto key = keys.keyWithBytes(std::string_view(c, static_cast<std::size_t>(runEnd - c)));
    c = runEnd + 1;
    return key;
  }
  std::string text;
  if (!scanRestOfString(text)) return {};
  return keys.keyWithText(std::move(text));
}

// Accepts and refuses the same strings as scanRestOfString, with the same errors, but keeps no
// text.
bool VJJsonParser::scanRestOfStringThrough() {
  for (;;) {
    c = findJsonStringStop(c, end);
    char stop = *c;
    if (stop == '"') {
      ++c;
      return true;
    }
    // Decoded escapes land in this scratch string merely because scanStringStop needs a target;
    // emptying it each time keeps it from growing with the string.
    escapes.clear();
    if (!scanStringStop(escapes)) return false;
  }
}

bool VJJsonParser::scanRestOfString(std::string& text) {
  for (;;) {
    c = appendJsonStringRun(text, c, end);
    if (*c == '"') {
      ++c;
      return true;
    }
    if (!scanStringStop(text)) return false;
  }
}

// Handles the byte that ended a run; both callers have dealt with the quotation mark, so it is a
// backslash or a control character. The end of the text counts as the latter: "abc without its
// closing quote gives '0x0'.
bool VJJsonParser::scanStringStop(std::string& text) {
  char stop = *c;
  if (stop != '\\') {
    addErrorWithCode(VJJsonErrorControlCharacter,
                     stringWithFormat("Unescaped control character '0x%x'", static_cast<unsigned char>(stop)));
    return false;
  }
  ++c;
  if (!scanEscape(text)) return false;
  // Only an end directly behind an escape is reported as the end of input.
  if (*c == '\0') {
    addErrorWithCode(VJJsonErrorEndOfInput, "Unexpected EOF while parsing string");
    return false;
  }
  return true;
}

// Starts on the character behind the backslash and, when it succeeds, leaves the cursor just past
// the escape.
bool VJJsonParser::scanEscape(std::string& text) {
  char escape = *c;
  char mapped;
  switch (escape) {
    case '"':
    case '\\':
    case '/': mapped = escape; break;
    case 'b': mapped = '\b'; break;
    case 'f': mapped = '\f'; break;
    case 'n': mapped = '\n'; break;
    case 'r': mapped = '\r'; break;
    case 't': mapped = '\t'; break;
    case 'u': {
      ++c;
      char32_t codePoint;
      if (!scanUnicodeChar(codePoint)) {
        // The outer error of a chain: a bad digit adds "Missing hex digit in quad", then "Missing
        // hex quad", then this one.
        addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Broken unicode character");
        return false;
      }
      appendCodePointUtf8(text, codePoint);
      return true;
    }
    default: {
      // The escape character is reported as a signed byte widened to a UTF-16 unit.
      auto unit = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(escape)));
      // Widening the sign shows in the message: the byte 0xE9 is printed as 0xffe9, while the
      // letter q is 0x71.
      addErrorWithCode(VJJsonErrorIllegalEscape, stringWithFormat("Illegal escape sequence '0x%x'", unit));
      return false;
    }
  }
  text.push_back(mapped);
  ++c;
  return true;
}

bool VJJsonParser::scanUnicodeChar(char32_t& codePoint) {
  unichar high;
  if (!scanHexQuad(high)) {
    addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Missing hex quad");
    return false;
  }
  // Outside the surrogate range a unit is the code point itself. Within it, D800 to DBFF must come
  // first and a DC00 to DFFF escape must follow directly.
  if (high < 0xD800 || high >= 0xE000) {
    codePoint = high;
    return true;
  }
  if (high >= 0xDC00) {
    addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Invalid high character in surrogate pair");
    return false;
  }
  unichar low;
  // The second byte is read only when the first is a backslash, so the check stays within the
  // text.
  bool lowEscapeFollows = c[0] == '\\' && c[1] == 'u';
  if (lowEscapeFollows) c += 2;
  if (!lowEscapeFollows || !scanHexQuad(low)) {
    addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Missing low character in surrogate pair");
    return false;
  }
  if (low < 0xDC00 || low > 0xDFFF) {
    addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Invalid low surrogate char");
    return false;
  }
  codePoint = 0x10000 + (static_cast<char32_t>(high - 0xD800) << 10) + (low - 0xDC00);
  return true;
}

bool VJJsonParser::scanHexQuad(unichar& unit) {
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    char byte = *c;
    // The cursor goes past a bad digit but stays on the terminator.
    if (byte != '\0') ++c;
    int digit = hexDigitValue(byte);
    if (digit < 0) {
      addErrorWithCode(VJJsonErrorBrokenUnicodeEscape, "Missing hex digit in quad");
      return false;
    }
    unit = static_cast<unichar>((unit << 4) | digit);
  }
  return true;
}

bool VJJsonParser::scanNumber(id& value) {
  std::string_view text;
  bool hasExponent = false;
  return scanNumberText(text, hasExponent) && makeNumber(text, value);
}

// Checks the JSON form of a number and converts nothing. `text` is a view into the source, valid
// only as long as that is. -0 and 0.5e-3 pass; 01, 1. and 2e+ each fail with their own message.
bool VJJsonParser::scanNumberText(std::string_view& text, bool& hasExponent) {
  const char* start = c;
  bool negative = *c == '-';
  if (negative) ++c;
  if (*c == '0') {
    ++c;
    if (isDigit(*c)) {
      addErrorWithCode(VJJsonErrorMalformedNumber, "Leading 0 disallowed in number");
      return false;
    }
  } else if (!isDigit(*c)) {
    addErrorWithCode(VJJsonErrorMalformedNumber, "No digits after initial minus");
    return false;
  } else {
    while (isDigit(*c)) ++c;
  }
  if (*c == '.') {
    ++c;
    if (!isDigit(*c)) {
      addErrorWithCode(VJJsonErrorMalformedNumber, "No digits after decimal point");
      return false;
    }
    while (isDigit(*c)) ++c;
  }
  // Reported to the caller because with an exponent the length of the text no longer bounds the
  // number's size.
  hasExponent = *c == 'e' || *c == 'E';
  if (hasExponent) {
    ++c;
    if (*c == '+' || *c == '-') ++c;
    if (!isDigit(*c)) {
      addErrorWithCode(VJJsonErrorMalformedNumber, "No digits after exponent");
      return false;
    }
    while (isDigit(*c)) ++c;
  }
  text = std::string_view(start, static_cast<std::size_t>(c - start));
  return true;
}

bool VJJsonParser::makeNumber(std::string_view text, id& value) {
  // The decimal is tried first as it keeps the digits as written, where a double would round a
  // number such as 0.1.
  if (auto number = NSDecimalNumber::decimalNumberWithString(text, arena)) {
    value = std::move(number);
    return true;
  }
  // Beyond the decimal type's exponents: the writer gives such doubles (as
  // 1e+300 or 5e-324), which must read back as the same numbers. A number
  // too small even for a double is the zero of its sign; only one too large
  // for a double fails.
  double nearest = strtodPOSIX(std::string(text).c_str());
  // 1e400 and -1e400 become infinities and fail, while 1e-400 becomes 0 and is accepted.
  if (std::isinf(nearest)) {
    addErrorWithCode(VJJsonErrorMalformedNumber, "Failed creating decimal instance");
    return false;
  }
  value = NSNumber::numberWithDouble(nearest);
  return true;
}
