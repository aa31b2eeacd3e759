#pragma once
// Dates written and read in the platform's date-format patterns, in the
// process's time zone ($TZ, else the machine's), with English names. A
// pattern is made of runs of one letter and of literal text ('quoted' text
// is literal too, '' a single quote). The letters understood:
//   y     calendar year ("yy": its last two digits; read in the century
//         from 80 years ago to 20 years ahead, so "99" is 1999)
//   Y     year of the ISO week the day falls in (written; read as y)
//   M, L  month: 1 or 2 letters a number, 3 "Jan", 4 "January", 5 "J"
//   d     day of the month, D day of the year
//   E     day of the week: 1 to 3 letters "Mon", 4 "Monday", 5 "M", 6 "Mo"
//         (read and not checked against the date)
//   a     "AM" or "PM"
//   H     hour 0 to 23, k 1 to 24, h 1 to 12, K 0 to 11 (h and K with a)
//   m     minute, s second, S fractions of the second (as many digits)
//   Z     the zone's offset: 1 to 3 letters "+0800", 4 "GMT+08:00" ("GMT"),
//         5 "+08:00" ("Z" at UTC)
//   X, x  ISO 8601 offsets "+08", "+0800", "+08:00" (1, 2, 3 letters); X
//         writes "Z" at UTC, x does not
//   z     the zone's abbreviation ("CST"); 4 letters as ZZZZ
// Any zone field reads "Z", "+08", "+0800", "+08:00" and "GMT" or "UTC"
// with or without an offset; z also reads the local zone's abbreviations.
// A literal "Z" ('Z') marks the time as UTC: the whole date is written and
// read in UTC, so that the label never names a local time.
// A pattern with any other letter is refused: it writes the empty text and
// reads nothing.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"

std::string formatDateWithPattern(const NSDate& date, std::string_view pattern);

// The date the whole text gives in that pattern; nothing when the text does
// not match it or names no such day or time (a 13th month, 31 February, 24
// o'clock). Fields the pattern lacks are those of 1 January 2000, midnight.
// A time with a zone field is read in that zone.
std::shared_ptr<NSDate> parseDateWithPattern(std::string_view text, std::string_view pattern);
