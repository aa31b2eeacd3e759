/*
 * Converts between UTF-8 and UTF-16 and builds the string classes on top. Validation, conversion,
 * length counting and index lookup all decode through decodeUtf8, so they agree on how many units
 * ill-formed bytes count for. Searches, comparisons and range substrings work on a temporary
 * UTF-16 copy, while edits and the from/to substrings turn indexes into byte offsets and cut the
 * UTF-8 directly. Each edit must end with changed(), or length() would go on returning the count
 * it cached.
 */
#include "platform/foundation/NSString.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "platform/foundation/CaseMapping.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing it; ill-formed input yields U+FFFD
// and skips one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i) {
  // The caller makes sure that i is inside the text.
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra;
  char32_t cp;
  char32_t min;
  // The lead byte gives the number of continuation bytes, the first bits of the code point and the
  // smallest value that needs this length. E2 82 AC starts with 2, becomes 0x82 and ends as
  // 0x20AC.
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // i + extra is the index of the last byte needed, so reaching the size means the sequence is cut
  // short.
  if (i + extra >= s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    // Skipping just the lead byte lets the byte that broke the sequence be decoded by itself: C3
    // 41 gives U+FFFD, then "A".
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 would decode to 0, below 0x80), values past the Unicode range
  // and encoded surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return cp;
}

int utf16UnitsOf(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

}  // namespace

// Does not check the value: callers pass a code point up to 0x10FFFF that is not a surrogate, or
// the text stops being valid UTF-8.
void appendCodePointUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool isValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t start = i;
    char32_t cp = decodeUtf8(bytes, i);
    // U+FFFD may also be properly written in the text as EF BF BD. That advances i by 3, whereas
    // ill-formed input advances it by 1.
    if (cp == kReplacement && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = decodeUtf8(utf8, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      appendCodePointUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form.
      appendCodePointUtf8(out, kReplacement);
    } else {
      appendCodePointUtf8(out, u);
    }
  }
  return out;
}

std::size_t utf16LengthOfUtf8(std::string_view utf8) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++i, ++units;
      continue;
    }
    units += utf16UnitsOf(decodeUtf8(utf8, i));
  }
  return units;
}

// An index between the two halves of a pair moves past the whole character: for U+1F600 followed
// by "a", indexes 1 and 2 both give offset 4.
std::size_t utf8OffsetOfUtf16Index(std::string_view utf8, std::size_t index) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size() && units < index) {
    units += utf16UnitsOf(decodeUtf8(utf8, i));
  }
  return i;
}

NSString::NSString(std::u16string_view utf16) : text_(utf16ToUtf8(utf16)) {}

std::shared_ptr<NSString> NSString::string(std::string utf8) { return std::make_shared<NSString>(std::move(utf8)); }

// Compares bytes without Unicode normalization, so a precomposed accented letter differs from the
// letter plus a combining accent. Mutable and immutable strings with the same text are equal, and
// hash() agrees.
bool NSString::isEqual(const NSObject* other) const {
  auto* s = dynamic_cast<const NSString*>(other);
  return s && s->text_ == text_;
}

std::size_t NSString::hash() const { return std::hash<std::string_view>()(text_); }

std::u16string NSString::utf16() const { return utf8ToUtf16(text_); }

std::size_t NSString::length() const {
  if (utf16Length_ == npos) utf16Length_ = utf16LengthOfUtf8(text_);
  return utf16Length_;
}

// Converts the whole text on each call, so a loop over the characters does better to call utf16()
// once. An index past the end gives 0.
unichar NSString::characterAtIndex(std::size_t index) const {
  std::u16string units = utf16();
  return index < units.size() ? units[index] : 0;
}

std::shared_ptr<NSString> NSString::substringWithRange(NSRange range) const {
  std::u16string units = utf16();
  // Clamping the start first keeps the next subtraction from wrapping: {2, 5} in "abc" gives "c".
  // A range that splits a surrogate pair leaves U+FFFD for the half it keeps.
  std::size_t start = std::min(range.location, units.size());
  std::size_t count = std::min(range.length, units.size() - start);
  return std::make_shared<NSString>(std::u16string_view(units).substr(start, count));
}

std::shared_ptr<NSString> NSString::substringFromIndex(std::size_t index) const {
  return std::make_shared<NSString>(text_.substr(utf8OffsetOfUtf16Index(text_, index)));
}

std::shared_ptr<NSString> NSString::substringToIndex(std::size_t index) const {
  return std::make_shared<NSString>(text_.substr(0, utf8OffsetOfUtf16Index(text_, index)));
}

namespace {
// Folds ASCII only and unit for unit, so positions found in the folded text also hold in the
// original.
std::u16string foldCase(std::u16string s) {
  for (auto& c : s)
    if (c < 0x80) c = static_cast<char16_t>(asciiLowercase(static_cast<char>(c)));
  return s;
}
}  // namespace

NSRange NSString::rangeOfString(std::string_view needle, unsigned options) const {
  if (needle.empty()) return {NSNotFound, 0};
  std::u16string hay = utf16();
  std::u16string pin = utf8ToUtf16(needle);
  if (options & NSCaseInsensitiveSearch) {
    hay = foldCase(hay);
    pin = foldCase(pin);
  }
  std::size_t at;
  if (options & NSAnchoredSearch) {
    bool backwards = options & NSBackwardsSearch;
    // Must come before the subtraction below, which would wrap for a needle longer than the text.
    if (pin.size() > hay.size()) return {NSNotFound, 0};
    // An anchored search tests one place, the start or, backwards, the end: "bar" in "foobar" is
    // tried at 3.
    at = backwards ? hay.size() - pin.size() : 0;
    if (hay.compare(at, pin.size(), pin) != 0) return {NSNotFound, 0};
  } else {
    at = (options & NSBackwardsSearch) ? hay.rfind(pin) : hay.find(pin);
    if (at == std::u16string::npos) return {NSNotFound, 0};
  }
  return {at, pin.size()};
}

NSComparisonResult NSString::compare(const NSString& other) const { return compare(other, 0); }

NSComparisonResult NSString::compare(const NSString& other, unsigned options) const {
  // UTF-8 byte order would differ: U+1F600 begins with unit D83D and sorts before U+FFFD here, but
  // after it as bytes.
  std::u16string a = utf16(), b = other.utf16();
  if (options & NSCaseInsensitiveSearch) {
    a = foldCase(a);
    b = foldCase(b);
  }
  int c = a.compare(b);
  return c < 0 ? NSOrderedAscending : c > 0 ? NSOrderedDescending : NSOrderedSame;
}

// Immutable text can be shared, so this returns the object itself, which must already be owned by
// a shared_ptr. NSMutableString overrides it to take a snapshot.
std::shared_ptr<NSString> NSString::copy() const {
  return std::const_pointer_cast<NSString>(std::static_pointer_cast<const NSString>(shared_from_this()));
}

std::shared_ptr<NSMutableString> NSString::mutableCopy() const { return std::make_shared<NSMutableString>(text_); }

std::shared_ptr<NSMutableString> NSMutableString::stringWithCapacity(std::size_t capacity) {
  auto s = std::make_shared<NSMutableString>();
  // The capacity counts UTF-8 bytes, not UTF-16 units.
  s->text_.reserve(capacity);
  return s;
}

// Appends the bytes unchecked; appendUTF8Bytes is the one that repairs ill-formed input.
void NSMutableString::appendString(std::string_view utf8) {
  text_.append(utf8);
  changed();
}

// Each call is judged alone, so a character must not be split between calls: C3 and A9 passed
// separately become two U+FFFD.
void NSMutableString::appendUTF8Bytes(const char* bytes, std::size_t count) {
  std::string_view run(bytes, count);
  bool ascii = std::all_of(run.begin(), run.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii || isValidUtf8(run)) {
    text_.append(run);
  } else {
    std::size_t i = 0;
    while (i < run.size()) appendCodePointUtf8(text_, decodeUtf8(run, i));
  }
  changed();
}

// A surrogate pair has to go through appendCodePoint as one value; its halves passed here become
// two U+FFFD.
void NSMutableString::appendCharacter(unichar unit) {
  appendCodePointUtf8(text_, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
  changed();
}

void NSMutableString::appendCodePoint(char32_t codePoint) {
  appendCodePointUtf8(text_, codePoint);
  changed();
}

void NSMutableString::setString(std::string_view utf8) {
  text_.assign(utf8);
  changed();
}

void NSMutableString::replaceCharactersInRange(NSRange range, std::string_view utf8) {
  // Both offsets are taken before the text changes. In "aéb", {1, 1} covers bytes 1 to 3, and
  // indexes past the end are clamped.
  std::size_t from = utf8OffsetOfUtf16Index(text_, range.location);
  std::size_t to = utf8OffsetOfUtf16Index(text_, range.location + range.length);
  text_.replace(from, to - from, utf8);
  changed();
}

void NSMutableString::deleteCharactersInRange(NSRange range) { replaceCharactersInRange(range, {}); }

void NSMutableString::insertString(std::string_view utf8, std::size_t index) {
  replaceCharactersInRange({index, 0}, utf8);
}

std::shared_ptr<NSString> NSMutableString::copy() const { return std::make_shared<NSString>(text_); }
