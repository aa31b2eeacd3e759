#pragma once
// A date-format pattern cut into its fields and its literal text.

#include <string>
#include <string_view>
#include <vector>

struct DatePatternToken {
  char letter;  // 0 for literal text
  int count;
  std::string literal;
};

std::vector<DatePatternToken> tokenizeDatePattern(std::string_view pattern);

// Whether every field of the pattern is one the date helper understands.
bool datePatternLettersAreKnown(const std::vector<DatePatternToken>& tokens);

// Whether the pattern labels its time with a literal "Z": the time is UTC.
bool datePatternIsUTC(const std::vector<DatePatternToken>& tokens);
