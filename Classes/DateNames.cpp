/*
 * Turns month and weekday numbers into English names and finds such names in text. Both directions
 * share the two tables, where months start at position 0 and so are shifted by one at the edges,
 * while weekdays are used as they are.
 */
#include "Classes/DateNames.h"

#include <array>

namespace {
constexpr std::array<std::string_view, 12> kMonthNames = {"January",   "February", "March",    "April",
                                                          "May",       "June",     "July",     "August",
                                                          "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                           "Thursday", "Friday", "Saturday"};

// Four letters give the full name, five its initial and six its first two characters; any other
// count falls through to three characters.
std::string nameForPattern(std::string_view name, int letters) {
  if (letters == 4) return std::string(name);
  if (letters == 5) return std::string(name.substr(0, 1));
  if (letters == 6) return std::string(name.substr(0, 2));
  return std::string(name.substr(0, 3));
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(text[i]) != lower(prefix[i])) return false;
  }
  return true;
}

template <std::size_t N>
int readName(const std::array<std::string_view, N>& names, std::string_view text, std::size_t* at) {
  // The position must not lie beyond the end of the text, or substr throws.
  const std::string_view rest = text.substr(*at);
  // Full names go first because a short one would match too early: "January" would be read as
  // "Jan", leaving "uary" behind for the next field.
  for (std::size_t length : {std::size_t(0), std::size_t(3)}) {  // 0: the full name first
    for (std::size_t i = 0; i < N; ++i) {
      const std::string_view name = length ? names[i].substr(0, length) : names[i];
      if (startsWithIgnoringCase(rest, name)) {
        *at += name.size();
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}
}  // namespace

// The month is not checked here, so the caller must pass 1 to 12 to stay inside the table.
std::string monthNameForPattern(int month, int letters) { return nameForPattern(kMonthNames[month - 1], letters); }

std::string weekdayNameForPattern(int weekday, int letters) { return nameForPattern(kWeekdayNames[weekday], letters); }

int readMonthName(std::string_view text, std::size_t* at) {
  const int index = readName(kMonthNames, text, at);
  return index < 0 ? -1 : index + 1;
}

int readWeekdayName(std::string_view text, std::size_t* at) { return readName(kWeekdayNames, text, at); }
