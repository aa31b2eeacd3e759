#pragma once
// Sets of Unicode code points, with the platform's ready-made sets for
// white space and for the characters each part of a URL may hold unescaped.

#include <bitset>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSCharacterSet : public NSObject {
 public:
  NSCharacterSet() = default;
  static std::shared_ptr<NSCharacterSet> characterSetWithCharactersInString(std::string_view utf8);
  static std::shared_ptr<NSCharacterSet> characterSetWithRange(char32_t first, char32_t last);

  // Blank and tab (and the other horizontal spaces), without line breaks.
  static std::shared_ptr<NSCharacterSet> whitespaceCharacterSet();
  static std::shared_ptr<NSCharacterSet> whitespaceAndNewlineCharacterSet();
  static std::shared_ptr<NSCharacterSet> newlineCharacterSet();
  static std::shared_ptr<NSCharacterSet> decimalDigitCharacterSet();
  static std::shared_ptr<NSCharacterSet> alphanumericCharacterSet();

  // What may stand unescaped in each part of a URL.
  static std::shared_ptr<NSCharacterSet> URLUserAllowedCharacterSet();
  static std::shared_ptr<NSCharacterSet> URLPasswordAllowedCharacterSet();
  static std::shared_ptr<NSCharacterSet> URLHostAllowedCharacterSet();
  static std::shared_ptr<NSCharacterSet> URLPathAllowedCharacterSet();
  static std::shared_ptr<NSCharacterSet> URLQueryAllowedCharacterSet();
  static std::shared_ptr<NSCharacterSet> URLFragmentAllowedCharacterSet();

  NS_DECLARE_CLASS(NSCharacterSet)
  bool characterIsMember(char32_t c) const;
  std::shared_ptr<NSCharacterSet> invertedSet() const;
  // A new set holding the members of both.
  std::shared_ptr<NSCharacterSet> unionWith(const NSCharacterSet& other) const;

 private:
  std::bitset<128> ascii_;
  std::vector<std::pair<char32_t, char32_t>> ranges_;  // inclusive, beyond ASCII
  std::vector<std::shared_ptr<const NSCharacterSet>> unions_;
  bool inverted_ = false;
  void addRange(char32_t first, char32_t last);
};

// Trims the characters of the set from both ends of UTF-8 text.
std::string stringByTrimmingCharactersInSet(std::string_view text, const NSCharacterSet& set);
// Splits at every member of the set; empty pieces are kept, as the platform does.
std::vector<std::string> componentsSeparatedByCharactersInSet(std::string_view text, const NSCharacterSet& set);
// Decodes one code point of UTF-8 at `offset`, advancing it; U+FFFD for a bad byte.
char32_t nextCodePoint(std::string_view utf8, std::size_t& offset);
