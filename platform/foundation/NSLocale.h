#pragma once
// Locales. The current locale comes from the environment (LC_ALL, then
// LC_MESSAGES, then LANG), "en_US" when that names none ("C", "POSIX").

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSObject.h"

extern const char* const NSLocaleIdentifier;
extern const char* const NSLocaleLanguageCode;
extern const char* const NSLocaleCountryCode;

class NSLocale : public NSObject {
 public:
  explicit NSLocale(std::string identifier);
  static std::shared_ptr<NSLocale> currentLocale();
  static std::shared_ptr<NSLocale> localeWithLocaleIdentifier(std::string_view identifier);
  // The user's languages, most preferred first, as language tags ("en",
  // "zh-Hans"): from $LANGUAGE when set, else the current locale's language.
  static std::shared_ptr<NSArray> preferredLanguages();

  NS_DECLARE_CLASS(NSLocale)
  std::string description() const override { return identifier_; }
  bool isEqual(const NSObject* other) const override;

  const std::string& localeIdentifier() const { return identifier_; }
  std::string languageCode() const;
  // Empty when the identifier names no country.
  std::string countryCode() const;
  // NSLocaleIdentifier, NSLocaleLanguageCode or NSLocaleCountryCode as a string.
  id objectForKey(std::string_view key) const;

 private:
  std::string identifier_;
};
