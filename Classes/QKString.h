#pragma once
// Small string chores of the screens: blanks for missing values, trimming,
// the height a text takes in a width, and an e-mail address check. Class
// operations only.

#include <string>
#include <string_view>

#include "platform/foundation/NSObject.h"
#include "platform/graphics/UIFont.h"

class QKString : public NSObject {
 public:
  NS_DECLARE_CLASS(QKString)

  // The empty string for nothing or the null object; any other object as it is.
  static id trim(const id& object);
  // Without white space and line breaks (any the platform counts) at either end.
  static std::string stripWhiteSpaceAndNewLineCharacter(std::string_view text);
  // The height of the text word-wrapped in the width, in the font; 0 for
  // nothing or the null object.
  static float getHeightFromString(const id& text, float width, const UIFontPtr& font);
  // The text as it is: the screens send texts through here before showing them.
  static std::string stringToEmoji(std::string_view text) { return std::string(text); }
  // Whether the whole text is an address: a name of letters, digits and
  // "._%+-", "@", a domain of letters, digits, "." and "-", and after the
  // domain's last dot two to four letters.
  static bool isEmailAddress(std::string_view text);
};
