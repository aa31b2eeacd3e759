#include "Classes/QKString.h"

#include <cfloat>

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "platform/graphics/NSStringDrawing.h"

namespace {
bool isASCIILetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isASCIIDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameCharacter(char c) {
  return isASCIILetter(c) || isASCIIDigit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}
bool isDomainCharacter(char c) { return isASCIILetter(c) || isASCIIDigit(c) || c == '.' || c == '-'; }

template <class Predicate>
bool allOf(std::string_view text, Predicate predicate) {
  for (char c : text) {
    if (!predicate(c)) return false;
  }
  return true;
}
}  // namespace

id QKString::trim(const id& object) {
  if (!object || as<NSNull>(object)) return NSString::string();
  return object;
}

std::string QKString::stripWhiteSpaceAndNewLineCharacter(std::string_view text) {
  return stringByTrimmingCharactersInSet(text, *NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

float QKString::getHeightFromString(const id& text, float width, const UIFontPtr& font) {
  auto string = as<NSString>(text);
  if (!string) return 0;
  const CGSize size = NSStringSizeWithFont(string->str(), font, CGSizeMake(width, FLT_MAX), NSLineBreakByWordWrapping);
  return static_cast<float>(size.height);
}

// Checked by hand in one pass rather than with a backtracking regular
// expression, so that a long text cannot make the check slow or exhaust the
// stack. The final letters hold no dot, so they follow the domain's last dot.
bool QKString::isEmailAddress(std::string_view text) {
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view name = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);
  const std::size_t lastDot = domain.rfind('.');
  if (lastDot == std::string_view::npos || lastDot == 0) return false;
  const std::string_view ending = domain.substr(lastDot + 1);
  return allOf(name, isNameCharacter) && allOf(domain.substr(0, lastDot), isDomainCharacter) &&
         ending.size() >= 2 && ending.size() <= 4 && allOf(ending, isASCIILetter);
}
