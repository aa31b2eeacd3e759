#pragma once
// Text objects. The text is kept as UTF-8; lengths, indexes and ranges count
// UTF-16 code units, as the platform's strings do.

#include <compare>
#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSRange.h"

using unichar = char16_t;

enum NSComparisonResult : int { NSOrderedAscending = -1, NSOrderedSame = 0, NSOrderedDescending = 1 };

enum NSStringCompareOptions : unsigned {
  NSCaseInsensitiveSearch = 1,
  NSLiteralSearch = 2,
  NSBackwardsSearch = 4,
  NSAnchoredSearch = 8,
  NSNumericSearch = 64,
};

class NSString : public NSObject {
 public:
  NSString() = default;
  explicit NSString(std::string utf8) : text_(std::move(utf8)) {}
  explicit NSString(const char* utf8) : text_(utf8 ? utf8 : "") {}
  explicit NSString(std::u16string_view utf16);

  static std::shared_ptr<NSString> string(std::string utf8 = {});

  NS_DECLARE_CLASS(NSString)
  std::string description() const override { return text_; }
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  const std::string& UTF8String() const { return text_; }
  const std::string& str() const { return text_; }
  std::u16string utf16() const;
  // Count of UTF-16 code units.
  std::size_t length() const;
  unichar characterAtIndex(std::size_t index) const;
  std::shared_ptr<NSString> substringWithRange(NSRange range) const;
  std::shared_ptr<NSString> substringFromIndex(std::size_t index) const;
  std::shared_ptr<NSString> substringToIndex(std::size_t index) const;
  NSRange rangeOfString(std::string_view needle, unsigned options = 0) const;
  bool hasPrefix(std::string_view prefix) const { return text_.starts_with(prefix); }
  bool hasSuffix(std::string_view suffix) const { return text_.ends_with(suffix); }
  bool isEqualToString(std::string_view other) const { return text_ == other; }
  // The number the text begins with, after white space; 0 when it begins
  // with none.
  double doubleValue() const;
  // YES when the text begins, after white space, a sign and zeros, with
  // "Y", "y", "T", "t" or a digit 1 to 9.
  bool boolValue() const;
  // `compare:` without options: UTF-16 code-unit order.
  NSComparisonResult compare(const NSString& other) const;
  NSComparisonResult compare(const NSString& other, unsigned options) const;

  virtual std::shared_ptr<NSString> copy() const;
  std::shared_ptr<class NSMutableString> mutableCopy() const;

 protected:
  std::string text_;
  mutable std::size_t utf16Length_ = npos;
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
};

class NSMutableString : public NSString {
 public:
  using NSString::NSString;
  static std::shared_ptr<NSMutableString> stringWithCapacity(std::size_t capacity);
  NS_DECLARE_CLASS(NSMutableString)

  void appendString(std::string_view utf8);
  void appendString(const NSString& other) { appendString(std::string_view(other.str())); }
  // Appends UTF-8 bytes; ill-formed sequences become U+FFFD so the text stays valid.
  void appendUTF8Bytes(const char* bytes, std::size_t count);
  // A lone surrogate unit cannot be kept in UTF-8 and becomes U+FFFD.
  void appendCharacter(unichar unit);
  void appendCodePoint(char32_t codePoint);
  void setString(std::string_view utf8);
  void deleteCharactersInRange(NSRange range);
  void insertString(std::string_view utf8, std::size_t index);
  void replaceCharactersInRange(NSRange range, std::string_view utf8);
  void reserve(std::size_t bytes) { text_.reserve(bytes); }
  std::shared_ptr<NSString> copy() const override;

 private:
  void changed() { utf16Length_ = npos; }
};

using NSStringPtr = std::shared_ptr<NSString>;

// Shorthand for making a string object.
inline std::shared_ptr<NSString> NSStr(std::string utf8) { return std::make_shared<NSString>(std::move(utf8)); }

// UTF-8/UTF-16 conversion; ill-formed input becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);
std::size_t utf16LengthOfUtf8(std::string_view utf8);
// Byte offset in `utf8` of the given UTF-16 index (clamped to the end).
std::size_t utf8OffsetOfUtf16Index(std::string_view utf8, std::size_t index);
// Whether the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);
void appendCodePointUtf8(std::string& out, char32_t codePoint);
