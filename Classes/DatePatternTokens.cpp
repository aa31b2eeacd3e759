/*
 * Cuts a pattern into runs of one letter and stretches of literal text in a single pass, and
 * answers two questions about the result. A letter of 0 marks a token as literal, and the checks
 * rely on that.
 */
#include "Classes/DatePatternTokens.h"

#include <algorithm>

namespace {
bool isDatePatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

std::vector<DatePatternToken> tokenizeDatePattern(std::string_view pattern) {
  std::vector<DatePatternToken> tokens;
  auto addLiteral = [&](char c) {
    // Adjoining literal characters, quoted or not, join one token, so "h 'o''clock'" gives the
    // field h and the single literal " o'clock".
    if (tokens.empty() || tokens.back().letter != 0) tokens.push_back({0, 0, {}});
    tokens.back().literal += c;
  };
  for (std::size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        addLiteral('\'');
        i += 2;
        continue;
      }
      // Letters inside quotes are plain text. A quote that is never closed runs to the end of the
      // pattern.
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          addLiteral(pattern[i]);
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          addLiteral('\'');
          ++i;
        } else {
          break;
        }
      }
      ++i;
    } else if (isDatePatternLetter(c)) {
      std::size_t end = i;
      while (end < pattern.size() && pattern[end] == c) ++end;
      // The run's length becomes the count: "yyyyMM" gives y with 4, then M with 2.
      tokens.push_back({c, static_cast<int>(end - i), {}});
      i = end;
    } else {
      addLiteral(c);
      ++i;
    }
  }
  return tokens;
}

bool datePatternLettersAreKnown(const std::vector<DatePatternToken>& tokens) {
  constexpr std::string_view kKnownLetters = "yYMLdDEahHkKmsSZXxz";
  return std::all_of(tokens.begin(), tokens.end(), [&](const DatePatternToken& token) {
    return !token.letter || kKnownLetters.find(token.letter) != std::string_view::npos;
  });
}

bool datePatternIsUTC(const std::vector<DatePatternToken>& tokens) {
  // The whole literal is compared, and an unquoted Z does not count because it is a field.
  return std::any_of(tokens.begin(), tokens.end(),
                     [](const DatePatternToken& token) { return !token.letter && token.literal == "Z"; });
}
