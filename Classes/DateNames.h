#pragma once
// English names of months and days of the week, as date patterns write
// them by the number of letters, and read back from text in any case.

#include <string>
#include <string_view>

// Month 1 to 12: 3 letters "Jan", 4 "January", 5 "J".
std::string monthNameForPattern(int month, int letters);
// Day of the week 0 (Sunday) to 6: 1 to 3 letters "Sun", 4 "Sunday", 5
// "S", 6 "Su".
std::string weekdayNameForPattern(int weekday, int letters);

// The month (1 to 12) or day of the week (0 to 6) whose full or short name
// begins the text at `at`, which moves past it; -1 when none does.
int readMonthName(std::string_view text, std::size_t* at);
int readWeekdayName(std::string_view text, std::size_t* at);
