/*
 * Checks the HTTP date reader against accepted and refused texts, then the writer against fixed
 * times, and finally passes the current time through both.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSDate.h"
#include "platform/net/HTTPDate.h"

TEST(HTTPDate, ReadsEveryAllowedForm) {
  // Forms without seconds expect 37 less. The zoned ones land on the same instant: 10:49:37 less
  // two hours and 00:49:37 plus eight are both 08:49:37 GMT.
  const double expected = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
  struct Case {
    const char* text;
    double seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", expected},
      {"  Sun, 06 Nov 1994 08:49:37 GMT ", expected},
      {"Sunday, 06-Nov-94 08:49:37 GMT", expected},
      {"Sun, 06-Nov-1994 08:49:37 GMT", expected},
      {"Sun Nov  6 08:49:37 1994", expected},
      {"06 Nov 1994 08:49 GMT", expected - 37},
      {"Sun, 06 Nov 1994 08:49 GMT", expected - 37},
      {"Sun, 06 nov 1994 10:49:37 +0200", expected},
      {"Sun, 06 Nov 1994 00:49:37 PST", expected},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29 Feb 2000 12:00:00 UTC", 951825600},
  };
  for (const auto& c : cases) {
    auto date = dateFromHTTPDateString(c.text);
    // Failure is a null date, not zero seconds, since 1970 itself is a valid answer. The assertion
    // also guards the dereference below.
    ASSERT_TRUE(date) << c.text;
    EXPECT_DOUBLE_EQ(date->timeIntervalSince1970(), c.seconds) << c.text;
  }
}

TEST(HTTPDate, RefusesMalformedDates) {
  for (const char* text : {"", "yesterday", "Sun, 06 Nov 1994", "Sun, 31 Feb 1994 08:49:37 GMT",
                           "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT",
                           "Sun, 06 Nov 1994 08:49:37 XYZ", "Xyz, 06 Nov 1994 08:49:37 GMT",
                           "Sun, 06 Nov 1994 08:49:37:12 GMT", "Sun, 06 Nov 1994 08:4a:37 GMT", "0"}) {
    EXPECT_FALSE(dateFromHTTPDateString(text)) << text;
  }
}

TEST(HTTPDate, WritesRFC1123AndReadsItBack) {
  // The fraction is dropped, not rounded: 777.6 still prints second 37.
  EXPECT_EQ(HTTPDateString(*NSDate::dateWithTimeIntervalSince1970(784111777.6)), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(HTTPDateString(*NSDate::dateWithTimeIntervalSince1970(951825600)), "Tue, 29 Feb 2000 12:00:00 GMT");
  EXPECT_EQ(HTTPDateString(*NSDate::dateWithTimeIntervalSince1970(-86400)), "Wed, 31 Dec 1969 00:00:00 GMT");
  auto now = NSDate::date();
  auto back = dateFromHTTPDateString(HTTPDateString(*now));
  ASSERT_TRUE(back);
  // The text holds whole seconds, so the round trip may lose up to one.
  EXPECT_NEAR(back->timeIntervalSince1970(), now->timeIntervalSince1970(), 1.0);
}
