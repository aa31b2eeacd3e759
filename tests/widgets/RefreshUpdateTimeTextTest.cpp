/*
 * Checks the pattern refreshUpdateTimeText picks against a fixed now: 今天 with the time on the same
 * day, month and day within the same year, the full date in another year.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "widgets/RefreshUpdateTimeText.h"

namespace {
NSDate localDate(int year, int month, int day, int hour, int minute) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  // -1 has mktime work out daylight saving for that date, so the hour given stays the local hour.
  fields.tm_isdst = -1;
  // mktime counts from 1970 and NSDate from 2001, hence the subtraction.
  return NSDate(static_cast<double>(std::mktime(&fields)) - NSTimeIntervalSince1970);
}
}  // namespace

TEST(RefreshUpdateTimeText, PatternDependsOnHowLongAgo) {
  const NSDate now = localDate(2026, 6, 15, 18, 30);
  struct Case {
    NSDate date;
    const char* text;
  } cases[] = {
      {localDate(2026, 6, 15, 9, 5), "今天 09:05"},
      {localDate(2026, 6, 15, 23, 59), "今天 23:59"},
      {localDate(2026, 5, 15, 9, 5), "05-15 09:05"},  // same day of the month, a month earlier
      {localDate(2026, 6, 14, 23, 59), "06-14 23:59"},
      {localDate(2025, 6, 15, 9, 5), "2025-06-15 09:05"},
      {localDate(2025, 12, 31, 23, 59), "2025-12-31 23:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(refreshUpdateTimeText(c.date, now), c.text);
}
