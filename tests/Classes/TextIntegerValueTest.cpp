/*
 * Checks the lenient reading of an int from text: leading spaces and a sign pass, reading stops at
 * the first other character, and too large values are clamped.
 */
#include <gtest/gtest.h>

#include <climits>

#include "Classes/TextIntegerValue.h"

TEST(TextIntegerValue, ReadsLeadingDigitsWithAnOptionalSign) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"-1", -1},  {"0", 0},        {"14", 14},         {"  7", 7},          {"+3", 3},
      {"12abc", 12}, {"abc", 0},    {"", 0},            {"-", 0},            {"4.9", 4},
      {"99999999999", INT_MAX},     {"-99999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(textIntegerValue(c.text), c.value) << '"' << c.text << '"';
}
