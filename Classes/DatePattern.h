#pragma once
// Dates written and read in the platform's date-format patterns, in the
// process's time zone ($TZ, else the machine's). A pattern is made of runs
// of one letter and of literal text ('quoted' text is literal too, '' a
// single quote). The letters understood:
//   y     calendar year ("yy": its last two digits)
//   Y     year of the ISO week the day falls in (written; read as y)
//   M     month, d day of the month
//   H     hour 0 to 23, m minute, s second
// Other letters stand for themselves.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"

std::string formatDateWithPattern(const NSDate& date, std::string_view pattern);

// The date the whole text gives in that pattern; nothing when the text does
// not match it or names no such day or time (a 13th month, 31 February, 24
// o'clock). Fields the pattern lacks are those of 1 January 2000, midnight.
std::shared_ptr<NSDate> parseDateWithPattern(std::string_view text, std::string_view pattern);
