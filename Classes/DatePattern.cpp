/*
 * Writes dates as text by a pattern and reads them back. Both directions cut the pattern into
 * tokens and refuse it if a letter is unknown. Writing breaks the moment into calendar fields, in
 * UTC or local time, and joins the text of the tokens. Reading moves one position through the
 * text, token by token, collecting values in ReadFields; ranges, day of year and hour are settled
 * only after the last token, because fields may come in any order. The collected fields then
 * become seconds since 1970.
 */
#include "Classes/DatePattern.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

#include "Classes/DateNames.h"
#include "Classes/DatePatternTokens.h"
#include "Classes/ZoneOffsetText.h"

namespace {
// Two-digit years are read within the hundred years that start this many
// years before the current one.
constexpr long kTwoDigitYearsBack = 80;

bool isLeapYear(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Zeros fill up to the width and never cut a longer number: 7 at width 2 gives "07", 2024 at width
// 1 stays "2024". A minus sign is not counted in the width.
std::string padded(long value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// The year of the ISO week (weeks from Monday; week 1 holds 4 January).
long isoWeekYear(const std::tm& fields) {
  const int weekday = (fields.tm_wday + 6) % 7;  // Monday 0
  // The ISO year is the one that holds the week's Thursday, counted here as a day of this year
  // from 0. Friday 1 January 2021 has weekday 4 and day 0, so Thursday is -1 and the week belongs
  // to 2020.
  const int thursdayOfWeek = fields.tm_yday - weekday + 3;
  const long year = fields.tm_year + 1900L;
  if (thursdayOfWeek < 0) return year - 1;
  // Tuesday 31 December 2024 is day 365 with weekday 1, so Thursday is 367, past the 366 days of
  // the year, and the week belongs to 2025.
  if (thursdayOfWeek >= (isLeapYear(year) ? 366 : 365)) return year + 1;
  return year;
}

// The moment to write, in the zone it is written in.
struct WrittenMoment {
  std::tm fields{};
  double fraction = 0;  // of the second
};

std::string yearText(long year, int letters) { return letters == 2 ? padded(year % 100, 2) : padded(year, letters); }

// Cuts digits off one at a time without rounding up: 0.25 with three letters gives 2, 5, 0. The
// clamp keeps a small floating-point error from producing a character that is no digit.
std::string fractionText(double fraction, int letters) {
  std::string digits;
  for (int i = 0; i < letters; ++i) {
    fraction *= 10;
    const int digit = std::clamp(static_cast<int>(fraction), 0, 9);
    digits += static_cast<char>('0' + digit);
    fraction -= digit;
  }
  return digits;
}

std::string fieldText(const WrittenMoment& moment, const DatePatternToken& token) {
  const std::tm& f = moment.fields;
  switch (token.letter) {
    case 'y': return yearText(f.tm_year + 1900L, token.count);
    case 'Y': return yearText(isoWeekYear(f), token.count);
    case 'M':
    case 'L':
      return token.count >= 3 ? monthNameForPattern(f.tm_mon + 1, token.count) : padded(f.tm_mon + 1, token.count);
    case 'd': return padded(f.tm_mday, token.count);
    case 'D': return padded(f.tm_yday + 1, token.count);
    case 'E': return weekdayNameForPattern(f.tm_wday, token.count);
    case 'a': return f.tm_hour < 12 ? "AM" : "PM";
    case 'H': return padded(f.tm_hour, token.count);
    case 'k': return padded(f.tm_hour == 0 ? 24 : f.tm_hour, token.count);
    // Both midnight and noon are written as 12, and 13 becomes 1.
    case 'h': return padded(f.tm_hour % 12 == 0 ? 12 : f.tm_hour % 12, token.count);
    case 'K': return padded(f.tm_hour % 12, token.count);
    case 'm': return padded(f.tm_min, token.count);
    case 's': return padded(f.tm_sec, token.count);
    case 'S': return fractionText(moment.fraction, token.count);
    default:  // the zone fields
      // Unknown letters were refused before any field is written, so what arrives here is Z, X, x
      // or z.
      return zoneFieldText(token.letter, token.count, f.tm_gmtoff, f.tm_zone ? f.tm_zone : "");
  }
}

// What a text gives, field by field.
struct ReadFields {
  // These defaults stand for whatever the pattern does not mention.
  long year = 2000, month = 1, day = 1, dayOfYear = 0;
  long hour = 0, minute = 0, second = 0;
  double fraction = 0;
  // The letter is kept with the hour because 12 means noon or midnight under h but plain noon
  // under H, and the AM or PM marker may come later in the text.
  char hourLetter = 'H';
  std::optional<bool> afternoon;
  bool monthOrDayRead = false;
  std::optional<ZoneFieldReading> zone;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads at least one and at most `width` digits; `digits` tells how many.
bool readNumber(std::string_view text, std::size_t* at, int width, long* value, int* digits = nullptr) {
  std::size_t i = *at;
  *value = 0;
  while (i < text.size() && i - *at < static_cast<std::size_t>(width) && isDigit(text[i])) {
    *value = *value * 10 + (text[i] - '0');
    ++i;
  }
  // Without a digit the position stays where it was and the read fails.
  if (i == *at) return false;
  if (digits) *digits = static_cast<int>(i - *at);
  *at = i;
  return true;
}

// The year of the window of a hundred years, from 80 years ago, whose last
// two digits these are.
long yearOfTwoDigits(long lastTwoDigits) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  gmtime_r(&now, &today);
  const long windowStart = today.tm_year + 1900L - kTwoDigitYearsBack;
  // With a current year of 2025 the window starts at 1945: 99 gives 1999 at once, while 24 first
  // gives 1924, which lies before the window and moves on to 2024.
  long year = windowStart - windowStart % 100 + lastTwoDigits;
  if (year < windowStart) year += 100;
  return year;
}

// The widest run of digits a numeric field reads: fields may touch
// ("yyyyMMdd"), so none reads beyond its usual width.
int numericFieldWidth(const DatePatternToken& token) {
  switch (token.letter) {
    case 'y':
    // In "20240315" read by "yyyyMMdd" the year must stop after four digits, or it would swallow
    // the month and day.
    case 'Y': return token.count == 2 ? 2 : std::max(token.count, 4);
    case 'D': return std::max(token.count, 3);
    case 'S': return token.count;
    default: return std::max(token.count, 2);
  }
}

// Names, markers and zones are handled first, and what remains is read as a number. A false result
// ends the whole parse, so values already stored by a failed field are never used.
bool readField(std::string_view text, std::size_t* at, const DatePatternToken& token, ReadFields* read) {
  switch (token.letter) {
    case 'E': return readWeekdayName(text, at) >= 0;
    case 'a': {
      for (const char* marker : {"AM", "am", "PM", "pm"}) {
        if (text.substr(*at, 2) == marker) {
          read->afternoon = marker[0] == 'P' || marker[0] == 'p';
          *at += 2;
          return true;
        }
      }
      return false;
    }
    case 'Z':
    case 'X':
    case 'x':
    case 'z': return (read->zone = readZoneField(text, at, token.letter == 'z')).has_value();
    default: break;
  }
  if ((token.letter == 'M' || token.letter == 'L') && token.count >= 3) {
    read->month = readMonthName(text, at);
    read->monthOrDayRead = true;
    return read->month > 0;
  }
  long value = 0;
  int digits = 0;
  if (!readNumber(text, at, numericFieldWidth(token), &value, &digits)) return false;
  switch (token.letter) {
    case 'y':
    // The hundred-year window applies only when exactly two digits were read for "yy"; otherwise
    // the number itself is the year.
    case 'Y': read->year = token.count == 2 && digits == 2 ? yearOfTwoDigits(value) : value; break;
    case 'M':
    case 'L':
      read->month = value;
      read->monthOrDayRead = true;
      break;
    case 'd':
      read->day = value;
      read->monthOrDayRead = true;
      break;
    case 'D': read->dayOfYear = value; break;
    case 'H':
    case 'k':
    case 'h':
    case 'K':
      read->hour = value;
      read->hourLetter = token.letter;
      break;
    case 'm': read->minute = value; break;
    case 's': read->second = value; break;
    // The digit count keeps leading zeros meaningful: "25" gives 0.25 and "025" gives 0.025.
    case 'S': read->fraction = value / std::pow(10.0, digits); break;
  }
  return true;
}

int daysInMonth(long year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month picks a table entry unchecked, so it must already be 1 to 12.
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The hour of the day the hour field gives, or -1 when it is out of range.
long hourOfDay(const ReadFields& read) {
  switch (read.hourLetter) {
    case 'k': return read.hour >= 1 && read.hour <= 24 ? read.hour % 24 : -1;
    case 'h':
    case 'K': {
      const bool inRange = read.hourLetter == 'h' ? read.hour >= 1 && read.hour <= 12 : read.hour <= 11;
      // Taking the remainder first makes 12 AM hour 0 and 12 PM hour 12, while 5 PM becomes 17.
      // Without a marker the hour counts as morning.
      return inRange ? read.hour % 12 + (read.afternoon.value_or(false) ? 12 : 0) : -1;
    }
    default: return read.hour <= 23 ? read.hour : -1;
  }
}

// Month and day from the day of the year when the pattern names no other.
bool applyDayOfYear(ReadFields* read) {
  // A month or day that was read takes precedence over the day of the year.
  if (!read->dayOfYear || read->monthOrDayRead) return true;
  long left = read->dayOfYear;
  // This bound also keeps the loop below from running past December.
  if (left > (isLeapYear(read->year) ? 366 : 365)) return false;
  read->month = 1;
  // Day 60 leaves 29 after January: in 2023 that exceeds February's 28 and becomes 1 March, in
  // 2024 it stays as 29 February.
  while (left > daysInMonth(read->year, static_cast<int>(read->month)))
    left -= daysInMonth(read->year, static_cast<int>(read->month++));
  read->day = left;
  return true;
}
}  // namespace

std::string formatDateWithPattern(const NSDate& date, std::string_view pattern) {
  const auto tokens = tokenizeDatePattern(pattern);
  if (!datePatternLettersAreKnown(tokens)) return {};
  const double since1970 = date.timeIntervalSince1970();
  // Rounding down, not toward zero, keeps the fraction positive before 1970: -0.25 becomes second
  // -1 and fraction 0.75.
  const std::time_t seconds = static_cast<std::time_t>(std::floor(since1970));
  WrittenMoment moment;
  moment.fraction = since1970 - std::floor(since1970);
  if (datePatternIsUTC(tokens)) {
    gmtime_r(&seconds, &moment.fields);
  } else {
    tzset();  // follow a TZ changed since the last call
    localtime_r(&seconds, &moment.fields);
  }
  std::string text;
  for (const auto& token : tokens) text += token.letter ? fieldText(moment, token) : token.literal;
  return text;
}

std::shared_ptr<NSDate> parseDateWithPattern(std::string_view text, std::string_view pattern) {
  const auto tokens = tokenizeDatePattern(pattern);
  if (!datePatternLettersAreKnown(tokens)) return nullptr;
  ReadFields read;
  std::size_t at = 0;
  for (const auto& token : tokens) {
    if (token.letter) {
      if (!readField(text, &at, token, &read)) return nullptr;
    } else {
      // A text that ends too soon gives a shorter piece here, which fails the comparison.
      if (text.substr(at, token.literal.size()) != token.literal) return nullptr;
      at += token.literal.size();
    }
  }
  // Leftover text is refused. The day of the year is turned into month and day before the range
  // checks, so they cover it too.
  if (at != text.size() || !applyDayOfYear(&read)) return nullptr;
  const long hour = hourOfDay(read);
  // The month is tested first because daysInMonth indexes its table with it.
  if (read.month < 1 || read.month > 12 || read.day < 1 ||
      read.day > daysInMonth(read.year, static_cast<int>(read.month)) || hour < 0 || read.minute > 59 ||
      read.second > 59) {
    return nullptr;
  }
  std::tm fields{};
  fields.tm_year = static_cast<int>(read.year - 1900);
  fields.tm_mon = static_cast<int>(read.month - 1);
  fields.tm_mday = static_cast<int>(read.day);
  fields.tm_hour = static_cast<int>(hour);
  fields.tm_min = static_cast<int>(read.minute);
  fields.tm_sec = static_cast<int>(read.second);
  std::time_t seconds;
  // An offset in the text outranks both a literal "Z" and the local zone. It is subtracted to
  // reach UTC: 08:00 at +08:00, 28800 seconds, is 00:00 UTC.
  if (read.zone && read.zone->offsetSeconds) {
    seconds = timegm(&fields) - *read.zone->offsetSeconds;
  } else if (datePatternIsUTC(tokens)) {
    seconds = timegm(&fields);
  } else {
    // With -1 mktime works out for itself whether daylight saving applies; a zone read without an
    // offset settles it, which matters for the hour that occurs twice when clocks go back.
    fields.tm_isdst = read.zone ? (read.zone->daylightSaving ? 1 : 0) : -1;
    seconds = std::mktime(&fields);
  }
  return NSDate::dateWithTimeIntervalSince1970(static_cast<NSTimeInterval>(seconds) + read.fraction);
}
