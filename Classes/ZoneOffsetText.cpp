/*
 * Converts between an offset in seconds and the zone text of a date. The writer picks a form by
 * letter and letter count and builds it from signedOffsetText. The reader tries "Z", then the
 * universal names, then a bare offset, then the local abbreviations, and moves the caller's
 * position only when one of them matches.
 */
#include "Classes/ZoneOffsetText.h"

#include <ctime>

namespace {
// Expects 0 to 99; a larger value would give a first character that is no digit.
std::string twoDigits(long value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// "+08", "+0800", "+08:00"; the minutes are left out of the short form
// only when there are none.
std::string signedOffsetText(long offsetSeconds, bool minutes, bool colon) {
  // Splitting the magnitude keeps the sign out of the division: -12600 gives 3 hours and 30
  // minutes, "-03:30". Seconds short of a minute are dropped.
  const long magnitude = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  const long hours = magnitude / 3600, restMinutes = magnitude % 3600 / 60;
  std::string text = (offsetSeconds < 0 ? "-" : "+") + twoDigits(hours);
  if (minutes || restMinutes) text += (colon ? ":" : "") + twoDigits(restMinutes);
  return text;
}

std::string GMTText(long offsetSeconds) {
  return offsetSeconds == 0 ? "GMT" : "GMT" + signedOffsetText(offsetSeconds, true, true);
}

// `at` may equal the text's size, where nothing matches, but beyond it substr throws.
bool textHas(std::string_view text, std::size_t at, std::string_view word) {
  return text.substr(at, word.size()) == word;
}

bool isDigitAt(std::string_view text, std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; }

// "+8", "+08", "+0800", "+08:00" at `at`.
std::optional<long> readSignedOffset(std::string_view text, std::size_t* at) {
  std::size_t i = *at;
  if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return std::nullopt;
  const long sign = text[i++] == '-' ? -1 : 1;
  if (!isDigitAt(text, i)) return std::nullopt;
  long hours = text[i++] - '0';
  // Two digits are taken as hours whenever they are there, so "+830" reads as 83 hours and is
  // rejected below.
  if (isDigitAt(text, i)) hours = hours * 10 + (text[i++] - '0');
  long minutes = 0;
  // The colon is consumed only when two minute digits follow; "+08:" stops before it.
  std::size_t minutesAt = i + (i < text.size() && text[i] == ':' ? 1 : 0);
  if (isDigitAt(text, minutesAt) && isDigitAt(text, minutesAt + 1)) {
    minutes = (text[minutesAt] - '0') * 10 + (text[minutesAt + 1] - '0');
    i = minutesAt + 2;
  }
  if (hours > 23 || minutes > 59) return std::nullopt;
  *at = i;
  return sign * (hours * 3600 + minutes * 60);
}
}  // namespace

std::string zoneFieldText(char letter, int letters, long offsetSeconds, std::string_view abbreviation) {
  const bool utc = offsetSeconds == 0;
  switch (letter) {
    case 'Z':
      if (letters == 4) return GMTText(offsetSeconds);
      if (letters >= 5) return utc ? "Z" : signedOffsetText(offsetSeconds, true, true);
      return signedOffsetText(offsetSeconds, true, false);
    case 'X':
    case 'x':
      // Only 'X' shortens a zero offset to "Z"; 'x' writes "+00".
      if (letter == 'X' && utc) return "Z";
      if (letters == 1) return signedOffsetText(offsetSeconds, false, false);
      return signedOffsetText(offsetSeconds, true, letters == 3 || letters >= 5);
    default:  // 'z'
      if (letters >= 4 || abbreviation.empty()) return GMTText(offsetSeconds);
      return std::string(abbreviation);
  }
}

std::optional<ZoneFieldReading> readZoneField(std::string_view text, std::size_t* at, bool localAbbreviations) {
  if (textHas(text, *at, "Z")) {
    ++*at;
    return ZoneFieldReading{0};
  }
  // "UTC" must come before "UT", or "UTC+2" would match the shorter name and leave "C+2" unread.
  for (std::string_view universal : {"GMT", "UTC", "UT"}) {
    if (!textHas(text, *at, universal)) continue;
    std::size_t i = *at + universal.size();
    // With no valid offset after the name, `i` stays just past it and the offset is 0.
    const long offset = readSignedOffset(text, &i).value_or(0);
    *at = i;
    return ZoneFieldReading{offset};
  }
  if (auto offset = readSignedOffset(text, at)) return ZoneFieldReading{*offset};
  if (localAbbreviations) {
    tzset();
    // Index 0 of tzname is the standard name and 1 the daylight one; if both are equal, standard
    // wins.
    for (int daylight = 0; daylight < 2; ++daylight) {
      const std::string_view name = tzname[daylight] ? tzname[daylight] : "";
      if (!name.empty() && textHas(text, *at, name)) {
        *at += name.size();
        return ZoneFieldReading{std::nullopt, daylight == 1};
      }
    }
  }
  return std::nullopt;
}
