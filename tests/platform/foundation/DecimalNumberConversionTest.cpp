/*
 * Checks that decimal numbers read from text keep their exact value and spelling, and convert
 * correctly to doubles, 64-bit integers and property lists. A number is examined as digits and a
 * power of ten, so different spellings of one value can be compared, while stringValue shows the
 * text it came from. Expected doubles come from the C library, read in a fixed locale. One table
 * of integer edge cases serves both the accessor test and the property list round trip.
 */
#include <gtest/gtest.h>

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"

namespace {

// The nearest double as the "C" locale reads the text: a desktop's decimal
// comma must not change the expected value.
double nearestDouble(const char* text) {
  // Made on the first call and kept for the whole run. strtod_l reads under it without changing
  // the locale of the process.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(text, nullptr, c);
}

}  // namespace

TEST(NSDecimalNumberConversionTest, DoubleValueIsTheNearestDouble) {
  // The values sit where a careless conversion goes wrong. 1e22 is exact as a double and 1e23 is
  // not; 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one,
  // 9007199254740992. The last text has more digits than a double can hold.
  for (const char* text : {"0.1", "123.456", "-1.5e-3", "1e22", "1e23", "9007199254740993", "999999999999999",
                           "0.000001", "4.9e-100", "-1.7976931348623157e100", "12345678901234567890123456789"}) {
    auto number = NSDecimalNumber::decimalNumberWithString(text);
    ASSERT_NE(number, nullptr) << text;
    EXPECT_EQ(number->doubleValue(), nearestDouble(text)) << text;
    EXPECT_EQ(number->stringValue(), text);
  }
}

TEST(NSDecimalNumberConversionTest, NinesBeyondThirtyEightDigitsRoundUpToAPowerOfTen) {
  // One digit more than the 38 that are kept. Rounding up carries through every nine, which leaves
  // the single digit 1 and the exponent 39.
  auto number = NSDecimalNumber::decimalNumberWithString(std::string(39, '9'));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->digits(), "1");
  EXPECT_EQ(number->exponent(), 39);
  EXPECT_EQ(number->stringValue(), "1" + std::string(39, '0'));
  // Nothing is rounded here, so the text keeps its outer zeros while the digits lose them: 12
  // times ten to the -4 is 0.0012.
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->stringValue(), "000.00120");
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->digits(), "12");
  EXPECT_EQ(NSDecimalNumber::decimalNumberWithString("000.00120")->exponent(), -4);
}

TEST(NSDecimalNumberConversionTest, RoundedNumbersAtTheEndsOfTheExponentAreDescribedInFull) {
  // A rounded number is described in plain notation, however many zeros
  // its exponent asks for before or after its digits.
  const std::string ones(38, '1');
  // Each text has 39 digits, and the last, 2 or 4, is rounded away, which raises the exponent by
  // one. So e126 becomes 127 zeros after the ones. With e-129 the exponent is -128, and 128 - 38 =
  // 90 zeros follow the point. With e-20 it is -19, so 38 - 19 = 19 digits stand before the point.
  struct Case {
    std::string text;
    std::string description;
  } cases[] = {
      {"-" + ones + "2e126", "-" + ones + std::string(127, '0')},
      {"-" + ones + "2e-129", "-0." + std::string(90, '0') + ones},
      {ones + "4e-40", "0.0" + ones},
      {ones + "4e-20", ones.substr(0, 19) + "." + ones.substr(19)},
  };
  for (const auto& c : cases) {
    auto number = NSDecimalNumber::decimalNumberWithString(c.text);
    ASSERT_NE(number, nullptr) << c.text;
    EXPECT_EQ(number->stringValue(), c.description) << c.text;
  }
}

// The value is the digits times ten to the exponent, with the sign kept apart: -120 is 12,
// exponent 1, negative. Zero has no digits at all and exponent 0. Leading zeros and a plus sign
// stay in the text only.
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
  // The whole text has to be a number: a lone sign, a trailing letter, a sign in the middle and an
  // empty text all give null.
  for (const char* broken : {"-", "12a", "1-2", ""}) {
    EXPECT_EQ(NSDecimalNumber::decimalNumberWithString(broken), nullptr) << broken;
  }
}

TEST(NSDecimalNumberConversionTest, EverySpellingOfANumberGivesTheSameDigitsAndCompareEqual) {
  // Each row spells one number several ways: its plain form first (held
  // compactly when short enough), then forms that keep their own text.
  const std::vector<std::vector<const char*>> spellings = {
      {"57.23", "57.230", "5.723e1", "0057.23"},
      {"0.05", "0.050", "5e-2", "+0.05"},
      {"-0.5", "-0.50", "-5E-1"},
      {"1000", "1e3", "1000.0", "+1000"},
      {"123456789012345678", "1.23456789012345678e17"},
      {"1234567890123456789", "1234567890123456789.0"},
      {"0.000000000000000001", "1e-18"},
      {"99999999999999999.9", "9.99999999999999999e16"},
  };
  // In the first row every spelling comes down to digits 5723 and exponent -2; in the row of 1000,
  // to digit 1 and exponent 3.
  for (const auto& row : spellings) {
    auto plain = NSDecimalNumber::decimalNumberWithString(row.front());
    ASSERT_NE(plain, nullptr) << row.front();
    EXPECT_EQ(plain->stringValue(), row.front());
    EXPECT_EQ(plain->doubleValue(), nearestDouble(row.front())) << row.front();
    for (const char* text : row) {
      auto other = NSDecimalNumber::decimalNumberWithString(text);
      ASSERT_NE(other, nullptr) << text;
      EXPECT_EQ(other->stringValue(), text);
      EXPECT_EQ(other->digits(), plain->digits()) << text;
      EXPECT_EQ(other->exponent(), plain->exponent()) << text;
      // Compared in both directions, so that each way of holding a number gets its turn on either
      // side.
      EXPECT_EQ(other->compare(*plain), NSOrderedSame) << text << " against " << row.front();
      EXPECT_EQ(plain->compare(*other), NSOrderedSame) << row.front() << " against " << text;
      // The fraction is dropped, so every spelling of 57.23 gives 57.
      EXPECT_EQ(other->longLongValue(), plain->longLongValue()) << text;
    }
  }
  // The digits are 5722 with exponent -2 and 57231 with exponent -3, so the order comes out right
  // only when the exponents are taken into account.
  auto smaller = NSDecimalNumber::decimalNumberWithString("57.22");
  auto larger = NSDecimalNumber::decimalNumberWithString("5.7231e1");
  EXPECT_EQ(smaller->compare(*larger), NSOrderedAscending);
  EXPECT_EQ(larger->compare(*smaller), NSOrderedDescending);
}

TEST(NSDecimalNumberConversionTest, ZeroKeepsItsSign) {
  for (const char* text : {"-0", "-0.0", "-0e5", "-0.000E-2", "0", "0.0", "+0"}) {
    auto number = NSDecimalNumber::decimalNumberWithString(text);
    ASSERT_NE(number, nullptr) << text;
    EXPECT_EQ(number->doubleValue(), 0.0) << text;
    // A negative zero equals a positive one in C++, so the line above can't tell them apart; only
    // the sign bit can.
    EXPECT_EQ(std::signbit(number->doubleValue()), text[0] == '-') << text;
    EXPECT_EQ(number->stringValue(), text);
    EXPECT_FALSE(number->boolValue()) << text;
    // The sign does not matter for equality: every spelling here equals plain zero.
    EXPECT_TRUE(number->isEqual(NSDecimalNumber::zero().get())) << text;
  }
}

// Whole numbers at and around the edges of what a double holds exactly and of
// the two 64-bit types, with what each accessor gives: exact where the type
// holds the number, its nearest limit where it does not.
struct IntegerEdge {
  const char* text;
  long long signedValue;
  unsigned long long unsignedValue;
};

// 9007199254740993 is the first whole number a double can't hold, so a route through double would
// show. Fractions are cut toward zero, so 9007199254740993.75 loses its .75 and -0.9 gives 0. Past
// 2^63 - 1 the signed value stays at INT64_MAX while the unsigned one goes on to 2^64 - 1.
// Negative numbers give 0 when read as unsigned. The spellings with an exponent reach the same
// limit from another form.
const IntegerEdge kIntegerEdges[] = {
    {"9007199254740992", 9007199254740992LL, 9007199254740992ULL},
    {"9007199254740993", 9007199254740993LL, 9007199254740993ULL},
    {"-9007199254740993", -9007199254740993LL, 0},
    {"9007199254740993.75", 9007199254740993LL, 9007199254740993ULL},
    {"123456789012345678", 123456789012345678LL, 123456789012345678ULL},
    {"9200000000000000001", 9200000000000000001LL, 9200000000000000001ULL},
    {"9223372036854775806", 9223372036854775806LL, 9223372036854775806ULL},
    {"9223372036854775807", INT64_MAX, 9223372036854775807ULL},
    {"9223372036854775808", INT64_MAX, 9223372036854775808ULL},
    {"-9210000000000000000", -9210000000000000000LL, 0},
    {"-9223372036854775807", -9223372036854775807LL, 0},
    {"-9223372036854775808", INT64_MIN, 0},
    {"-9223372036854775809", INT64_MIN, 0},
    {"18000000000000000001", INT64_MAX, 18000000000000000001ULL},
    {"18446744073709551615", INT64_MAX, UINT64_MAX},
    {"18446744073709551616", INT64_MAX, UINT64_MAX},
    {"1.8446744073709551615E19", INT64_MAX, UINT64_MAX},
    {"1844674407370955161.5e1", INT64_MAX, 18446744073709551615ULL},
    {"1e30", INT64_MAX, UINT64_MAX},
    {"-1e30", INT64_MIN, 0},
    {"-0.9", 0, 0},
};

TEST(NSDecimalNumberConversionTest, IntegerAccessorsAreExactForEveryValueTheTypeHolds) {
  for (const auto& edge : kIntegerEdges) {
    auto number = NSDecimalNumber::decimalNumberWithString(edge.text);
    ASSERT_NE(number, nullptr) << edge.text;
    EXPECT_EQ(number->longLongValue(), edge.signedValue) << edge.text;
    EXPECT_EQ(number->unsignedLongLongValue(), edge.unsignedValue) << edge.text;
  }
}

TEST(NSDecimalNumberConversionTest, WholeDecimalsReadBackFromAPropertyListAsTheSameNumber) {
  for (const auto& edge : kIntegerEdges) {
    auto number = NSDecimalNumber::decimalNumberWithString(edge.text);
    ASSERT_NE(number, nullptr) << edge.text;
    // The number travels as the only element of an array, through XML and back, and is read as a
    // plain NSNumber.
    auto list = NSArray::arrayWithObjects({number});
    NSErrorPtr error;
    auto data = NSPropertyListSerialization::dataWithPropertyList(list.get(), NSPropertyListXMLFormat_v1_0, 0, &error);
    ASSERT_NE(data, nullptr) << edge.text;
    auto back = as<NSArray>(NSPropertyListSerialization::propertyListWithData(*data, 0, nullptr, &error));
    ASSERT_NE(back, nullptr) << data->toString();
    auto read = as<NSNumber>(back->firstObject());
    ASSERT_NE(read, nullptr) << data->toString();
    // A whole number 64 bits hold comes back as that integer; any other as
    // the nearest double, which is all a real holds.
    if (number->isEqualToNumber(*NSNumber::numberWithLongLong(edge.signedValue))) {
      // The signed value in the table is already clamped, so only numbers that truly fit in the
      // signed type get here, such as -9223372036854775808.
      EXPECT_EQ(read->longLongValue(), edge.signedValue) << data->toString();
      EXPECT_TRUE(read->isEqualToNumber(*number)) << data->toString();
    } else if (number->isEqualToNumber(*NSNumber::numberWithUnsignedLongLong(edge.unsignedValue))) {
      // Whole numbers from 2^63 up to 2^64 - 1 get here: 9223372036854775808 differs from its
      // clamped signed value but matches the unsigned one.
      EXPECT_EQ(read->unsignedLongLongValue(), edge.unsignedValue) << data->toString();
      EXPECT_TRUE(read->isEqualToNumber(*number)) << data->toString();
    } else {
      // Left over are numbers with a fraction, such as 9007199254740993.75 and -0.9, and those
      // outside both types, such as 18446744073709551616 and 1e30.
      EXPECT_EQ(read->doubleValue(), number->doubleValue()) << data->toString();
    }
  }
}
