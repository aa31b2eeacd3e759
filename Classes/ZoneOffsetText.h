#pragma once
// A time zone's offset from UTC as the zone fields of date patterns write
// it, and read back from any of those forms.

#include <optional>
#include <string>
#include <string_view>

// The zone field `letter` ('Z', 'X', 'x' or 'z') of `letters` letters for
// a zone `offsetSeconds` east of UTC whose abbreviation is `abbreviation`.
std::string zoneFieldText(char letter, int letters, long offsetSeconds, std::string_view abbreviation);

// How a zone field read from text places its time.
struct ZoneFieldReading {
  // Seconds east of UTC; none for a local zone abbreviation.
  std::optional<long> offsetSeconds;
  // For a local abbreviation: whether it names daylight saving time.
  bool daylightSaving = false;
};

// Reads "Z", "+08", "+0800", "+08:00", "GMT" or "UTC" with or without an
// offset and, when `localAbbreviations` is set, the local zone's
// abbreviations, at `at`, which moves past it.
std::optional<ZoneFieldReading> readZoneField(std::string_view text, std::size_t* at, bool localAbbreviations);
