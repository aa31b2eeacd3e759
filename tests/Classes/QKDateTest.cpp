// Dates are written and read in the time zone that TZ names, and relative
// ages are taken at an explicit "now", so that every expectation is fixed.
#include <gtest/gtest.h>

#include <string>

#include "Classes/QKDate.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "tests/Classes/ScopedTimeZone.h"

namespace {

// Each test gets a new fixture from gtest, so zone_ puts Shanghai in force again before every
// body, even after a test that moved to UTC. Local texts can therefore be written as literals.
class QKDateInTimeZone : public testing::Test {
 protected:
  void useTimeZone(const char* zone) { ScopedTimeZone::use(zone); }
  // A local time of the zone in force.
  static std::shared_ptr<NSDate> at(const char* text) {
    // The text is read by the same parser these tests check. EXPECT_TRUE stands here because
    // gtest's ASSERT macros need a function returning void; the null date is still returned, so
    // callers that dereference it must pass a well-formed text.
    auto date = QKDate::stringToDate(text, "yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(date) << text;
    return date;
  }

 private:
  ScopedTimeZone zone_{"Asia/Shanghai"};
};

// 2024-03-05 14:07:09 in Shanghai (UTC+8).
const NSDate kInstant(1709618829.0 - NSTimeIntervalSince1970);

// Single letters write numbers without padding (March is 3, minute 07 is 7), quoted parts are
// copied as they stand, and a doubled quote inside them gives one apostrophe.
TEST_F(QKDateInTimeZone, WritesTheAppsPatternsInTheLocalZone) {
  EXPECT_EQ(QKDate::getDate(kInstant), "2024-03-05");
  EXPECT_EQ(QKDate::getDateTime(kInstant), "2024-03-05 14:07:09");
  struct Case {
    const char* pattern;
    const char* text;
  } cases[] = {
      {"yyyyMMddHHmmss", "20240305140709"},
      {"yy/M/d H:m:s", "24/3/5 14:7:9"},
      {"dd.MM.yyyy 'at' HH'h'", "05.03.2024 at 14h"},
      {"'It''s' HH:mm", "It's 14:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(QKDate::getCustomDate(kInstant, c.pattern), c.text) << c.pattern;

  // Shanghai is eight hours ahead, so 14:07:09 becomes 06:07:09. A formatter that kept the zone of
  // its first use would fail here.
  useTimeZone("UTC");
  EXPECT_EQ(QKDate::getDateTime(kInstant), "2024-03-05 06:07:09") << "the same instant in another zone";
}

TEST_F(QKDateInTimeZone, TheWeekBasedYearDiffersAroundNewYear) {
  // 29 December 2025 is a Monday of the first ISO week of 2026; 1 January
  // 2027 is a Friday of the last week of 2026.
  EXPECT_EQ(QKDate::getCustomDate(*at("2025-12-29 12:00:00"), "YYYY-MM-dd"), "2026-12-29");
  // Only the year is week-based; month and day stay those of the calendar, so 1 January 2027 is
  // written as 2026-01-01.
  EXPECT_EQ(QKDate::getCustomDate(*at("2027-01-01 12:00:00"), "YYYY-MM-dd"), "2026-01-01");
  EXPECT_EQ(QKDate::getCustomDate(*at("2024-06-15 12:00:00"), "YYYY-MM-dd"), "2024-06-15");
}

TEST_F(QKDateInTimeZone, ReadsOnlyTextsThatMatchThePatternAndNameARealTime) {
  auto date = QKDate::stringToDate("2024-03-05 14:07:09", "yyyy-MM-dd HH:mm:ss");
  ASSERT_TRUE(date);
  EXPECT_DOUBLE_EQ(date->timeIntervalSinceReferenceDate(), kInstant.timeIntervalSinceReferenceDate());
  ASSERT_TRUE(QKDate::stringToDate("20240305140709", "yyyyMMddHHmmss"));
  EXPECT_EQ(QKDate::getDateTime(*QKDate::stringToDate("20240305140709", "yyyyMMddHHmmss")), "2024-03-05 14:07:09");
  // Fields the pattern does not name start at zero, which makes a bare day midnight. 2024 is a
  // leap year, so 29 February is accepted here and refused below for 2023.
  EXPECT_EQ(QKDate::getDateTime(*QKDate::stringToDate("2024-02-29", "yyyy-MM-dd")), "2024-02-29 00:00:00");

  // Two kinds of refusal: texts whose shape differs from the pattern (too short, a trailing blank,
  // a T for the blank, a five-digit year) and well-shaped ones naming no real time, which must not
  // roll over into the next month or hour.
  const char* refused[] = {
      "",                      "2024-03-05",           "2024-03-05 14:07",     "2024-03-05 14:07:09 ",
      "2024-03-05T14:07:09",   "2024-13-05 14:07:09",  "2023-02-29 00:00:00",  "2024-04-31 00:00:00",
      "2024-03-05 24:00:00",   "2024-03-05 14:60:00",  "2024-00-05 14:07:09",  "abcd-03-05 14:07:09",
      "12024-03-05 14:07:09",
  };
  for (const char* text : refused) EXPECT_FALSE(QKDate::stringToDate(text, "yyyy-MM-dd HH:mm:ss")) << '"' << text << '"';
}

// The wording is fixed per band, not counted: 10 minutes and 3599 seconds both give the "5分钟前"
// text, 3600 to 86399 seconds give "1小时前", and from 86400 on the day itself is written. A future
// time has a negative age and falls into the first band.
TEST_F(QKDateInTimeZone, AServerTimeBecomesItsAgeAtNow) {
  auto now = at("2026-01-05 12:00:00");
  struct Case {
    const char* time;
    const char* age;
  } cases[] = {
      {"2026-01-05 11:50:00", "5分钟前"},     // 10 minutes
      {"2026-01-05 11:00:01", "5分钟前"},     // a second under an hour
      {"2026-01-05 11:00:00", "1小时前"},     // exactly an hour counts as an hour
      {"2026-01-05 10:00:00", "1小时前"},     // 2 hours
      {"2026-01-04 12:00:01", "1小时前"},     // a second under a day
      {"2026-01-04 12:00:00", "2026-01-04"},  // a day
      {"2026-01-03 12:00:00", "2026-01-03"},  // two days
      {"2026-01-05 13:00:00", "5分钟前"},     // in the future
      {"2025-12-29 10:00:00", "2025-12-29"},  // the calendar year, not the week's
      {"yesterday", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QKDate::getServerTime(c.time, *now), c.age) << c.time;
}

TEST_F(QKDateInTimeZone, LogsTheServerTimeAndTheDayWritten) {
  LogCapture log;
  EXPECT_EQ(QKDate::getServerTime("2026-01-03 12:00:00", *at("2026-01-05 12:00:00")), "2026-01-03");
  EXPECT_TRUE(log.contains("ServerTime=====2026-01-03 12:00:00"));
  // The date is logged in UTC, so noon in Shanghai appears as 04:00, while the day written stays
  // local.
  EXPECT_TRUE(log.contains("date : 2026-01-03 04:00:00 +0000"));
  EXPECT_TRUE(log.contains("str : 2026-01-03"));
}

TEST_F(QKDateInTimeZone, UserDataTimeIsTheDayOfTheTime) {
  EXPECT_EQ(QKDate::getUserDataTime("2024-03-05 14:07:09"), "2024-03-05");
  EXPECT_EQ(QKDate::getUserDataTime("2025-12-31 23:59:59"), "2025-12-31");
  // A day without a time does not match the full pattern and gives an empty text.
  EXPECT_EQ(QKDate::getUserDataTime("2024-03-05"), "");
}

TEST_F(QKDateInTimeZone, ReformatsATextOrTodayWhenThereIsNone) {
  EXPECT_EQ(QKDate::getCustomDateByString(NSStr("2024-03-05"), "yyyy-MM-dd", "dd/MM/yyyy"), "05/03/2024");
  EXPECT_EQ(QKDate::getCustomDateByString(NSStr("2024-03-05 14:07:09"), "yyyy-MM-dd HH:mm:ss", "HH:mm"), "14:07");
  EXPECT_EQ(QKDate::getCustomDateByString(NSStr("5 March"), "yyyy-MM-dd", "dd/MM/yyyy"), "");

  for (const id& missing : {id(), id(NSNull::null()), id(NSStr(""))}) {
    // Today is taken before and after the call because midnight may pass in between; the result
    // must equal one of the two.
    const std::string before = QKDate::getCustomDate(*NSDate::date(), "dd/MM/yyyy");
    const std::string result = QKDate::getCustomDateByString(missing, "yyyy-MM-dd", "dd/MM/yyyy");
    const std::string after = QKDate::getCustomDate(*NSDate::date(), "dd/MM/yyyy");
    EXPECT_TRUE(result == before || result == after) << result;
  }
}

TEST(QKDate, ChecksTheDeviceModel) {
  LogCapture log;
  EXPECT_TRUE(QKDate::checkDevice("iPhone"));
  // A part of the model's name is enough: "Pho" is found inside "iPhone".
  EXPECT_TRUE(QKDate::checkDevice("Pho"));
  EXPECT_FALSE(QKDate::checkDevice("iPad"));
  EXPECT_TRUE(log.contains("deviceType = iPhone"));
}

}  // namespace
