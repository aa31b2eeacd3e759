/*
 * Pins down with two tables how NSString reads numbers and truth values out of loose text.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NSString.h"

namespace {

// Leading whitespace and a sign are accepted, and reading stops where the number does: "12.5.3"
// gives 12.5. No number at the front gives 0.
TEST(StringValues, DoubleValueReadsTheNumberTheTextBeginsWith) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"320", 320},     {"300.5", 300.5}, {"  -12.25", -12.25}, {"+7", 7},      {"1e3", 1000},
      {"7px", 7},       {"12.5.3", 12.5}, {"", 0},              {"wide", 0},    {"px7", 0},
      {"\t\n 4", 4},    {"-", 0},         {".5", 0.5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(NSString(c.text).doubleValue(), c.value) << '"' << c.text << '"';
}

// Whitespace, a sign and zeros are skipped and the next character decides: " 007" is true by its
// 7.
TEST(StringValues, BoolValueLooksAtTheFirstMeaningfulCharacter) {
  const struct {
    const char* text;
    bool value;
  } cases[] = {
      {"YES", true},  {"yes", true},  {"true", true},   {"T", true},    {"1", true},      {"9", true},
      {" 007", true}, {"-1", true},   {"+0001", true},  {"NO", false},  {"false", false}, {"0", false},
      {"000", false}, {"", false},    {"  ", false},    {"x", false},   {"on", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NSString(c.text).boolValue(), c.value) << '"' << c.text << '"';
}

}  // namespace
