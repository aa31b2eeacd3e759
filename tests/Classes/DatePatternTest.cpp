// The date helper's patterns, written and read in three time zones set
// through TZ: UTC, Shanghai (UTC+8, no daylight saving) and New York
// (UTC-4 in July).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/QKDate.h"
#include "tests/Classes/ScopedTimeZone.h"

namespace {

// Thursday 4 July 2024, 15:04:05.25 UTC.
const NSDate kJulyFourth(1720105445.25 - NSTimeIntervalSince1970);

struct Zone {
  const char* name;
  std::size_t column;  // of the expectations below
};
// The column numbers follow the order of the texts in WrittenCase; a new zone needs a new text in
// each case as well.
const Zone kZones[] = {{"UTC", 0}, {"Asia/Shanghai", 1}, {"America/New_York", 2}};

// A pattern reads back only if its text fixes date, time and zone. "hh:mm a" has no date, so it is
// checked for writing alone.
struct WrittenCase {
  const char* pattern;
  const char* texts[3];  // in UTC, Shanghai, New York
  bool readsBack;        // the text names the instant to the second
};

// Day 186 is 4 July in a leap year: 182 days to the end of June, plus 4. A quoted 'Z' makes the
// clock UTC, which is why that text is the same in the three columns, while an unquoted Z writes
// the local time and its offset.
const WrittenCase kWrittenCases[] = {
    {"hh:mm a", {"03:04 PM", "11:04 PM", "11:04 AM"}, false},
    {"EEE, dd MMM", {"Thu, 04 Jul", "Thu, 04 Jul", "Thu, 04 Jul"}, false},
    {"EEEE d MMMM yyyy", {"Thursday 4 July 2024", "Thursday 4 July 2024", "Thursday 4 July 2024"}, false},
    {"MMMMM EEEEE EEEEEE", {"J T Th", "J T Th", "J T Th"}, false},
    {"yy/M/d k:m", {"24/7/4 15:4", "24/7/4 23:4", "24/7/4 11:4"}, false},
    {"D K a", {"186 3 PM", "186 11 PM", "186 11 AM"}, false},
    {"yyyy-MM-dd hh:mm:ss a", {"2024-07-04 03:04:05 PM", "2024-07-04 11:04:05 PM", "2024-07-04 11:04:05 AM"}, true},
    {"yyyy-MM-dd'T'HH:mm:ssZ",
     {"2024-07-04T15:04:05+0000", "2024-07-04T23:04:05+0800", "2024-07-04T11:04:05-0400"},
     true},
    {"yyyy-MM-dd'T'HH:mm:ss'Z'", {"2024-07-04T15:04:05Z", "2024-07-04T15:04:05Z", "2024-07-04T15:04:05Z"}, true},
    {"yyyy-MM-dd'T'HH:mm:ss.SSSXXX",
     {"2024-07-04T15:04:05.250Z", "2024-07-04T23:04:05.250+08:00", "2024-07-04T11:04:05.250-04:00"},
     true},
    {"h:mm:ss a ZZZZ", {"3:04:05 PM GMT", "11:04:05 PM GMT+08:00", "11:04:05 AM GMT-04:00"}, false},
    {"ZZZZZ X xx", {"Z Z +0000", "+08:00 +08 +0800", "-04:00 -04 -0400"}, false},
    {"HH:mm z", {"15:04 UTC", "23:04 CST", "11:04 EDT"}, false},
    {"EEE, dd MMM yyyy HH:mm:ss zzzz",
     {"Thu, 04 Jul 2024 15:04:05 GMT", "Thu, 04 Jul 2024 23:04:05 GMT+08:00", "Thu, 04 Jul 2024 11:04:05 GMT-04:00"},
     true},
};

TEST(DatePattern, WritesEachPatternInTheZoneInForceAndReadsItBack) {
  for (const Zone& zone : kZones) {
    // Holds for the whole inner loop, so writing and reading back happen in the same zone.
    ScopedTimeZone inZone(zone.name);
    for (const auto& c : kWrittenCases) {
      SCOPED_TRACE(std::string(zone.name) + " " + c.pattern);
      const std::string text = QKDate::getCustomDate(kJulyFourth, c.pattern);
      EXPECT_EQ(text, c.texts[zone.column]);
      if (!c.readsBack) continue;
      auto read = QKDate::stringToDate(text, c.pattern);
      ASSERT_TRUE(read) << text;
      // Only a pattern with a capital S carries the quarter second. The others lose it in the
      // text, so they are expected to read back as the whole second 1720105445.
      const bool withFraction = std::string(c.pattern).find('S') != std::string::npos;
      EXPECT_DOUBLE_EQ(read->timeIntervalSince1970(), withFraction ? kJulyFourth.timeIntervalSince1970() : 1720105445.0)
          << text;
    }
  }
}

// Texts that name their zone, or say UTC with "Z", give the same instant
// whatever zone the process is in.
TEST(DatePattern, ReadsZonesAndTwelveHourClocksTheSameInEveryZone) {
  // Twelve o'clock is the edge here: 12:04:05 AM is hour 0, 54000 seconds (15 hours) before
  // 15:04:05, and 12:04:05 PM is 10800 seconds before it. With kk, hour 24 is hour 0 of the same
  // day. Day and month names are read in either case, and offsets with or without a colon or
  // minutes.
  struct Case {
    const char* text;
    const char* pattern;
    double since1970;
  } cases[] = {
      {"2024-07-04T15:04:05Z", "yyyy-MM-dd'T'HH:mm:ssZ", 1720105445},
      {"2024-07-04T15:04:05+0000", "yyyy-MM-dd'T'HH:mm:ssZ", 1720105445},
      {"2024-07-04T23:04:05+08:00", "yyyy-MM-dd'T'HH:mm:ssZ", 1720105445},
      {"2024-07-04T11:04:05-04", "yyyy-MM-dd'T'HH:mm:ssX", 1720105445},
      {"2024-07-04T15:04:05Z", "yyyy-MM-dd'T'HH:mm:ss'Z'", 1720105445},
      {"2024-07-04T15:04:05.5Z", "yyyy-MM-dd'T'HH:mm:ss.SSSXXX", 1720105445.5},
      {"Thu, 04 Jul 2024 15:04:05 GMT", "EEE, dd MMM yyyy HH:mm:ss z", 1720105445},
      {"thursday, 04 JULY 2024 23:04:05 UTC+8", "EEEE, dd MMMM yyyy HH:mm:ss z", 1720105445},
      {"2024-07-04 12:04:05 AM +0000", "yyyy-MM-dd hh:mm:ss a Z", 1720051445},
      {"2024-07-04 12:04:05 PM +0000", "yyyy-MM-dd hh:mm:ss a Z", 1720094645},
      {"2024-07-04 24:04:05 +0000", "yyyy-MM-dd kk:mm:ss Z", 1720051445},
      {"2024.186 15:04:05 Z", "yyyy.D HH:mm:ss Z", 1720105445},
  };
  // A reader that fell back on the process's zone would be 8 hours off in Shanghai and 4 in New
  // York, though right in UTC.
  for (const Zone& zone : kZones) {
    ScopedTimeZone inZone(zone.name);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(zone.name) + " " + c.text);
      auto read = QKDate::stringToDate(c.text, c.pattern);
      ASSERT_TRUE(read);
      EXPECT_DOUBLE_EQ(read->timeIntervalSince1970(), c.since1970);
    }
  }
}

// Two digits of a year are read within the hundred years from 80 years ago.
TEST(DatePattern, TwoDigitYearsFallInTheCenturyAroundToday) {
  ScopedTimeZone inZone("UTC");
  // The window moves with the clock. In 2030 it starts at 1950, so 69 is 1969 and not 2069, and 24
  // is 2024.
  struct Case {
    const char* text;
    const char* year;
  } cases[] = {{"99-01-02", "1999"}, {"69-01-02", "1969"}, {"24-01-02", "2024"}, {"00-01-02", "2000"}};
  for (const auto& c : cases) {
    auto read = QKDate::stringToDate(c.text, "yy-MM-dd");
    ASSERT_TRUE(read) << c.text;
    EXPECT_EQ(QKDate::getCustomDate(*read, "yyyy"), c.year) << c.text;
  }
  // The same digits with four letters stay in the first century, and writing the year pads it back
  // to four digits.
  auto fourDigits = QKDate::stringToDate("0099-01-02", "yyyy-MM-dd");
  ASSERT_TRUE(fourDigits);
  EXPECT_EQ(QKDate::getCustomDate(*fourDigits, "yyyy"), "0099") << "four letters read the year as written";
}

TEST(DatePattern, RefusesTextsOutOfRangeAndPatternsWithLettersItDoesNotKnow) {
  ScopedTimeZone inZone("Asia/Shanghai");
  // The hour of a twelve-hour clock runs from 1 to 12, so both 13 and 00 are refused. A missing
  // offset is refused and not taken as local time, and 2023 has only 365 days. The last case fails
  // for its pattern, since w is a letter the helper does not know.
  struct Case {
    const char* text;
    const char* pattern;
  } refused[] = {
      {"13:04 PM", "hh:mm a"},
      {"00:04 AM", "hh:mm a"},
      {"12:04 XM", "hh:mm a"},
      {"Thx, 04 Jul 2024", "EEE, dd MMM yyyy"},
      {"Thu, 04 Jux 2024", "EEE, dd MMM yyyy"},
      {"2024-07-04T15:04:05+2500", "yyyy-MM-dd'T'HH:mm:ssZ"},
      {"2024-07-04T15:04:05", "yyyy-MM-dd'T'HH:mm:ssZ"},
      {"2024-07-04T15:04:05 CET", "yyyy-MM-dd'T'HH:mm:ss z"},
      {"2023.366", "yyyy.D"},
      {"2024-27", "yyyy-ww"},
  };
  for (const auto& c : refused) EXPECT_FALSE(QKDate::stringToDate(c.text, c.pattern)) << c.text << " / " << c.pattern;
  // The whole result is empty, even though yyyy alone could have been written.
  EXPECT_EQ(QKDate::getCustomDate(kJulyFourth, "yyyy-ww"), "") << "a letter it does not know writes nothing";
  // Without the quotes the k would be an hour and the w an unknown letter.
  EXPECT_EQ(QKDate::getCustomDate(kJulyFourth, "'week' yyyy"), "week 2024") << "quoted letters are text";
}

}  // namespace
