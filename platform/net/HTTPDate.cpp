/*
 * Converts between HTTP date text and NSDate. Reading trims the text, picks a form by its comma,
 * first character and number of parts, and lets that form's parser check the pieces; makeDate then
 * checks the day against the month and counts seconds from 1970. Helpers report bad input as an
 * empty optional and the parsers as a null pointer, so no partly read date comes out. Writing runs
 * the same calendar arithmetic backwards. Both directions use the name tables, whose order carries
 * the month and weekday numbers.
 */
#include "platform/net/HTTPDate.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/net/HTTPHeaderFields.h"

namespace {
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongDays = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, so the leap day falls last in a year
  // that starts in March.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, from 0: for 6 November the month index is 8, (153 * 8 + 2) / 5
  // gives the 245 days before 1 November, and adding 6 - 1 makes 250.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

bool isLeap(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(long long y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

std::vector<std::string_view> splitOnBlanks(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) parts.push_back(text.substr(start, i - start));
  }
  return parts;
}

// Digits only, so a sign or blank is refused; the length limit, at most 4 for the callers here,
// keeps the value far from overflow.
std::optional<long> number(std::string_view digits, std::size_t minLength, std::size_t maxLength) {
  if (digits.size() < minLength || digits.size() > maxLength) return std::nullopt;
  long value = 0;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<unsigned> month(std::string_view name) {
  for (unsigned i = 0; i < kMonths.size(); ++i) {
    if (equalsIgnoringCase(name, kMonths[i])) return i + 1;
  }
  return std::nullopt;
}

template <std::size_t N>
bool isOneOf(std::string_view name, const std::array<const char*, N>& names) {
  for (const char* candidate : names) {
    if (equalsIgnoringCase(name, candidate)) return true;
  }
  return false;
}

struct Clock {
  long hour, minute, second;
};

// "HH:mm" or "HH:mm:ss".
std::optional<Clock> clock(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one past the last character so that the final piece is stored as well; a trailing colon
  // yields an empty piece, which number() refuses.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ':') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  auto h = number(parts[0], 1, 2), m = number(parts[1], 2, 2);
  auto s = parts.size() == 3 ? number(parts[2], 2, 2) : std::optional<long>(0);
  // Second 60 is let through, as in a leap second; makeDate's sum carries it into the next minute.
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return std::nullopt;
  return Clock{*h, *m, *s};
}

// Seconds to subtract from the local time to get GMT.
std::optional<long> zoneOffset(std::string_view zone) {
  struct Named {
    const char* name;
    long hours;
  };
  static const Named named[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},   {"EST", -5}, {"EDT", -4},
                                {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& entry : named) {
    if (equalsIgnoringCase(zone, entry.name)) return entry.hours * 3600;
  }
  if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-')) {
    auto hh = number(zone.substr(1, 2), 2, 2), mm = number(zone.substr(3, 2), 2, 2);
    if (!hh || !mm || *hh > 23 || *mm > 59) return std::nullopt;
    // For -0530 this is 5 * 3600 + 30 * 60 = 19800, returned as -19800; subtracting that moves the
    // time later.
    long offset = *hh * 3600 + *mm * 60;
    return zone[0] == '-' ? -offset : offset;
  }
  return std::nullopt;
}

std::shared_ptr<NSDate> makeDate(long year, unsigned mon, long day, const Clock& time, long offset) {
  if (day < 1 || day > static_cast<long>(daysInMonth(year, mon))) return nullptr;
  // 12:00 +0200 becomes 10:00 GMT; working in seconds lets the offset cross midnight, a month or a
  // year without extra steps.
  long long seconds = daysFromCivil(year, mon, static_cast<unsigned>(day)) * 86400LL + time.hour * 3600LL +
                      time.minute * 60LL + time.second - offset;
  return NSDate::dateWithTimeIntervalSince1970(static_cast<double>(seconds));
}

// "06 Nov 1994 08:49:37 GMT"
std::shared_ptr<NSDate> parseRFC1123(const std::vector<std::string_view>& parts) {
  if (parts.size() != 5) return nullptr;
  auto day = number(parts[0], 1, 2);
  auto mon = month(parts[1]);
  auto year = number(parts[2], 4, 4);
  auto time = clock(parts[3]);
  auto offset = zoneOffset(parts[4]);
  if (!day || !mon || !year || !time || !offset) return nullptr;
  return makeDate(*year, *mon, *day, *time, *offset);
}

// "06-Nov-94 08:49:37 GMT"
std::shared_ptr<NSDate> parseRFC850(const std::vector<std::string_view>& parts) {
  if (parts.size() != 3) return nullptr;
  std::string_view date = parts[0];
  auto dash1 = date.find('-');
  auto dash2 = date.find('-', dash1 == std::string_view::npos ? dash1 : dash1 + 1);
  if (dash1 == std::string_view::npos || dash2 == std::string_view::npos) return nullptr;
  auto day = number(date.substr(0, dash1), 1, 2);
  auto mon = month(date.substr(dash1 + 1, dash2 - dash1 - 1));
  auto year = number(date.substr(dash2 + 1), 2, 4);
  auto time = clock(parts[1]);
  auto offset = zoneOffset(parts[2]);
  if (!day || !mon || !year || !time || !offset) return nullptr;
  long fullYear = *year;
  // Two digits 00 to 69 mean 2000 to 2069 and 70 to 99 mean 1970 to 1999; a longer year is taken
  // as written.
  if (date.size() - dash2 - 1 == 2) fullYear += fullYear < 70 ? 2000 : 1900;
  return makeDate(fullYear, *mon, *day, *time, *offset);
}

// "Nov  6 08:49:37 1994" (after the weekday)
std::shared_ptr<NSDate> parseAsctime(const std::vector<std::string_view>& parts) {
  if (parts.size() != 4) return nullptr;
  auto mon = month(parts[0]);
  auto day = number(parts[1], 1, 2);
  auto time = clock(parts[2]);
  auto year = number(parts[3], 4, 4);
  if (!day || !mon || !year || !time) return nullptr;
  return makeDate(*year, *mon, *day, *time, 0);
}
}  // namespace

std::shared_ptr<NSDate> dateFromHTTPDateString(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  if (text.empty()) return nullptr;

  if (auto comma = text.find(','); comma != std::string_view::npos) {
    std::string_view weekday = text.substr(0, comma);
    auto parts = splitOnBlanks(text.substr(comma + 1));
    bool isWeekday = isOneOf(weekday, kShortDays) || isOneOf(weekday, kLongDays);
    // The dashed form has three parts because its date is one piece, which sets it apart from the
    // spaced form with five.
    if (parts.size() == 3 && isWeekday) return parseRFC850(parts);
    if (isWeekday) return parseRFC1123(parts);
    return nullptr;
  }
  auto parts = splitOnBlanks(text);
  if (std::isdigit(static_cast<unsigned char>(text.front()))) return parseRFC1123(parts);
  if (parts.size() == 5 && isOneOf(parts[0], kShortDays)) {
    return parseAsctime(std::vector<std::string_view>(parts.begin() + 1, parts.end()));
  }
  return nullptr;
}

std::string HTTPDateString(const NSDate& date) {
  // Rounds down before 1970 too: -0.5 becomes -1, which is 23:59:59 on 31 December 1969.
  long long seconds = static_cast<long long>(std::floor(date.timeIntervalSince1970()));
  // Integer division rounds towards zero, so negative seconds are shifted first: -1 gives day -1
  // and second 86399.
  long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  long long secondOfDay = seconds - days * 86400;
  // Civil date from days since 1970-01-01.
  long long z = days + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days counted so far, so that dividing by 365 gives the year of the cycle, 0
  // to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The reverse of the month formula in daysFromCivil: day 250 gives index 8, then day 250 - 245 +
  // 1 = 6 and month 11.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned day = doy - (153 * mp + 2) / 5 + 1;
  const unsigned mon = mp < 10 ? mp + 3 : mp - 9;
  const long long year = static_cast<long long>(yoe) + era * 400 + (mon <= 2);
  // The remainder is -6 to 6, so adding 11 keeps it positive; day 0 gives 11 % 7 = 4, the index of
  // "Thu".
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s, %02u %s %04lld %02lld:%02lld:%02lld GMT", kShortDays[weekday], day,
                kMonths[mon - 1], year, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
  return buffer;
}
