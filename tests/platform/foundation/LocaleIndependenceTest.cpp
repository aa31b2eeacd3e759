#include <gtest/gtest.h>

#include "platform/foundation/CaseMapping.h"
#include "platform/foundation/MIMETypes.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/ScopedLocale.h"
#include "tests/support/TemporaryHome.h"

namespace {

// GTK sets the process's locale from the desktop; what goes over the wire
// must read and write a decimal point all the same.
TEST(LocaleIndependence, NumbersKeepTheirDecimalPointUnderAGermanDesktop) {
  TemporaryHome home;
  NSUserDefaults::resetStandardUserDefaults();
  ScopedLocale german(kGermanLocale);
  EXPECT_EQ(stringWithFormat("%f|%.2f|%g|%e", 2.0, 0.125, 2.5, 1.5), "2.000000|0.12|2.5|1.500000e+00");
  EXPECT_EQ(stringWithFormat("%@", 2.5), "2.500000");

  auto parsed = as<NSArray>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString("[2.5, -1e-3]")));
  ASSERT_TRUE(parsed);
  EXPECT_DOUBLE_EQ(as<NSNumber>(parsed->objectAtIndex(0))->doubleValue(), 2.5);
  EXPECT_DOUBLE_EQ(as<NSNumber>(parsed->objectAtIndex(1))->doubleValue(), -0.001);
  auto written = NSJSONSerialization::dataWithJSONObject(NSArray::arrayWithObjects({NSNumber::numberWithDouble(0.5)}).get());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->toString(), "[0.5]");

  auto defaults = NSUserDefaults::standardUserDefaults();
  defaults->setObjectForKey(NSStr("2.5"), "interval");
  EXPECT_DOUBLE_EQ(defaults->doubleForKey("interval"), 2.5);
  NSUserDefaults::resetStandardUserDefaults();

  // More digits than a double keeps: read through the C library.
  auto decimal = NSDecimalNumber::decimalNumberWithString("0.12345678901234567891");
  EXPECT_DOUBLE_EQ(decimal->doubleValue(), 0.12345678901234567891);
}

// Under a Turkish locale the C library leaves 'I' as it is and GLib's
// lower-casing gives a dotless 'ı'; protocol tokens keep to ASCII.
TEST(LocaleIndependence, ProtocolTokensKeepTheirCaseRulesUnderATurkishDesktop) {
  ScopedLocale turkish(kTurkishLocale);
  EXPECT_EQ(asciiLowercased("LINK.EXAMPLE.COM ID"), "link.example.com id");
  EXPECT_EQ(asciiUppercased("digest-sess, auth-int"), "DIGEST-SESS, AUTH-INT");
  EXPECT_TRUE(asciiCaseInsensitiveEquals("IF-MODIFIED-SINCE", "if-modified-since"));
  EXPECT_FALSE(asciiCaseInsensitiveEquals("ID", "ıd"));
  EXPECT_EQ(unicodeLowercased("ISTANBUL İZMİR ÇAY"), "istanbul izmir çay");
  EXPECT_EQ(unicodeUppercased("istanbul izmir çay"), "ISTANBUL IZMIR ÇAY");

  EXPECT_EQ(MIMETypeForPathExtension("GIF"), "image/gif");
  EXPECT_TRUE(NSURL::URLWithString("FILE:///tmp/x")->isFileURL());
  EXPECT_EQ(NSStr("LINK ID")->rangeOfString("link id", NSCaseInsensitiveSearch).location, 0u);
}

}  // namespace
