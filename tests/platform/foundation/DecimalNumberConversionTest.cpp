#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/foundation/NSDecimalNumber.h"

namespace {

// The nearest double as the "C" locale reads the text: a desktop's decimal
// comma must not change the expected value.
double nearestDouble(const char* text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, nullptr, c);
}

}  // namespace

TEST(NSDecimalNumberConversionTest, DoubleValueIsTheNearestDouble) {
  for (const char* text : {"0.1", "123.456", "-1.5e-3", "1e22", "1e23", "9007199254740993", "999999999999999",
                           "0.000001", "4.9e-100", "-1.7976931348623157e100", "12345678901234567890123456789"}) {
    auto number = NSDecimalNumber::decimalNumberWithString(text);
    ASSERT_NE(number, nullptr) << text;
    EXPECT_EQ(number->doubleValue(), nearestDouble(text)) << text;
    EXPECT_EQ(number->stringValue(), text);
  }
}

TEST(NSDecimalNumberConversionTest, NinesBeyondThirtyEightDigitsRoundUpToAPowerOfTen) {
  auto number = NSDecimalNumber::decimalNumberWithString(std::string(39, '9'));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->digits(), "1");
  EXPECT_EQ(number->exponent(), 39);
  EXPECT_EQ(number->stringValue(), "1" + std::string(39, '0'));
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->stringValue(), "000.00120");
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->digits(), "12");
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->exponent(), -4);
}

TEST(NSDecimalNumberConversionTest, IntegersKeepTheirTextAndDropTrailingZerosFromTheDigits) {
  struct Case {
    const char* text;
    const char* digits;
    int exponent;
    bool negative;
  } cases[] = {
      {"7", "7", 0, false},
      {"-120", "12", 1, true},
      {"1000", "1", 3, false},
      {"123456789012345", "123456789012345", 0, false},
      {"1234567890123456", "1234567890123456", 0, false},
      {"-900000000000000000", "9", 17, true},
      {"0", "", 0, false},
      {"007", "7", 0, false},
      {"+5", "5", 0, false},
  };
  for (const auto& c : cases) {
    auto number = NSDecimalNumber::decimalNumberWithString(c.text);
    ASSERT_NE(number, nullptr) << c.text;
    EXPECT_EQ(number->digits(), c.digits) << c.text;
    EXPECT_EQ(number->exponent(), c.exponent) << c.text;
    EXPECT_EQ(number->isNegative(), c.negative) << c.text;
    EXPECT_EQ(number->stringValue(), c.text) << c.text;
    EXPECT_EQ(number->doubleValue(), nearestDouble(c.text)) << c.text;
    EXPECT_EQ(number->longLongValue(), std::strtoll(c.text, nullptr, 10)) << c.text;
  }
  for (const char* broken : {"-", "12a", "1-2", ""}) {
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString(broken), nullptr) << broken;
  }
}

TEST(NSDecimalNumberConversionTest, ZeroKeepsItsSign) {
  for (const char* text : {"-0", "-0.0", "-0e5", "-0.000E-2", "0", "0.0", "+0"}) {
    auto number = NSDecimalNumber::decimalNumberWithString(text);
    ASSERT_NE(number, nullptr) << text;
    EXPECT_EQ(number->doubleValue(), 0.0) << text;
    EXPECT_EQ(std::signbit(number->doubleValue()), text[0] == '-') << text;
    EXPECT_EQ(number->stringValue(), text);
    EXPECT_FALSE(number->boolValue()) << text;
    EXPECT_TRUE(number->isEqual(NSDecimalNumber::zero().get())) << text;
  }
}
