/*
 * Builds locales from environment variables or caller text and works out language and country from
 * the stored identifier on each call. The factories rewrite dashes to underscores, and the
 * splitting methods rely on that, since they look only for underscores. The environment helpers
 * return an empty string for "nothing named", and each caller decides what to do then:
 * currentLocale falls back to "en_US", preferredLanguages skips the entry.
 */
#include "platform/foundation/NSLocale.h"

#include <cctype>
#include <cstdlib>

#include "platform/foundation/NSString.h"

const char* const NSLocaleIdentifier = "locale:id";
const char* const NSLocaleLanguageCode = "locale:language";
const char* const NSLocaleCountryCode = "locale:country";

namespace {
// "zh_CN.UTF-8@stroke" -> "zh_CN"; empty for the plain C locale.
std::string identifierFromEnvironmentValue(std::string_view value) {
  // With neither a dot nor an at sign the search gives npos, and substr then keeps the whole
  // value.
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return {};
  std::string identifier(value);
  for (char& c : identifier)
    if (c == '-') c = '_';
  return identifier;
}

std::string environmentLocale() {
  // The first variable that is set and not empty decides, even when it names the C locale.
  // LC_ALL=C with LANG=de_DE gives an empty result here, not "de_DE".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return identifierFromEnvironmentValue(value);
  }
  return {};
}

// The language tag that the platform reports for a locale identifier.
std::string languageTag(const std::string& identifier) {
  std::size_t underscore = identifier.find('_');
  std::string language = identifier.substr(0, underscore);
  if (language == "zh") {
    std::string region = underscore == std::string::npos ? "" : identifier.substr(underscore + 1);
    // A bare "zh" has an empty region and becomes "zh-Hans"; "zh_TW" becomes "zh-Hant".
    return region == "TW" || region == "HK" || region == "MO" || region == "Hant" ? "zh-Hant" : "zh-Hans";
  }
  return language;
}
}  // namespace

// Stores the text unchanged, so a caller that passes dashes gets no split into language and
// country; localeWithLocaleIdentifier converts them first.
NSLocale::NSLocale(std::string identifier) : identifier_(std::move(identifier)) {}

std::shared_ptr<NSLocale> NSLocale::currentLocale() {
  std::string identifier = environmentLocale();
  return std::make_shared<NSLocale>(identifier.empty() ? "en_US" : identifier);
}

std::shared_ptr<NSLocale> NSLocale::localeWithLocaleIdentifier(std::string_view identifier) {
  std::string normalized(identifier);
  for (char& c : normalized)
    if (c == '-') c = '_';
  return std::make_shared<NSLocale>(normalized);
}

std::shared_ptr<NSArray> NSLocale::preferredLanguages() {
  auto languages = NSMutableArray::array();
  // Keeps the first occurrence of a tag, so a later duplicate cannot change the order of
  // preference.
  auto add = [&](const std::string& tag) {
    if (tag.empty()) return;
    for (const id& existing : *languages)
      if (existing->description() == tag) return;
    languages->addObject(NSStr(tag));
  };
  // With LANGUAGE "de_AT:de:en" and LANG "fr_FR" the result is de, en, fr: the second "de" is a
  // duplicate, and the current locale's language comes last.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest(list);
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string identifier = identifierFromEnvironmentValue(rest.substr(0, colon));
      if (!identifier.empty()) add(languageTag(identifier));
      // The last entry has no colon after it; emptying the rest ends the loop.
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  add(languageTag(currentLocale()->localeIdentifier()));
  return languages->copy();
}

bool NSLocale::isEqual(const NSObject* other) const {
  auto* locale = dynamic_cast<const NSLocale*>(other);
  return locale && locale->identifier_ == identifier_;
}

std::string NSLocale::languageCode() const { return identifier_.substr(0, identifier_.find('_')); }

std::string NSLocale::countryCode() const {
  // The region is the last part made of two letters or three digits: en_US, zh_Hans_CN.
  std::size_t start = identifier_.find('_');
  while (start != std::string::npos) {
    std::size_t end = identifier_.find('_', start + 1);
    std::string part = identifier_.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    bool letters = part.size() == 2 && std::isupper(static_cast<unsigned char>(part[0])) &&
                   std::isupper(static_cast<unsigned char>(part[1]));
    bool digits = part.size() == 3 && std::isdigit(static_cast<unsigned char>(part[0]));
    // The first part that fits wins: "zh_Hans_CN" passes over "Hans" and gives "CN", while
    // "en_US_POSIX" stops at "US".
    if (letters || digits) return part;
    start = end;
  }
  return {};
}

id NSLocale::objectForKey(std::string_view key) const {
  // Keys are compared by their text, not by pointer, so an equal string from elsewhere works too.
  if (key == NSLocaleIdentifier) return NSStr(identifier_);
  if (key == NSLocaleLanguageCode) return NSStr(languageCode());
  if (key == NSLocaleCountryCode) {
    std::string country = countryCode();
    return country.empty() ? nullptr : NSStr(country);
  }
  return nullptr;
}
