#include "Classes/DatePattern.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace {
struct Token {
  char letter;  // 0 for literal text
  int count;
  std::string literal;
};

bool isPatternLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<Token> tokenize(std::string_view pattern) {
  std::vector<Token> tokens;
  auto addLiteral = [&](char c) {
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
    } else if (isPatternLetter(c)) {
      std::size_t end = i;
      while (end < pattern.size() && pattern[end] == c) ++end;
      tokens.push_back({c, static_cast<int>(end - i), {}});
      i = end;
    } else {
      addLiteral(c);
      ++i;
    }
  }
  return tokens;
}

bool isNumericField(char letter) {
  return letter == 'y' || letter == 'Y' || letter == 'M' || letter == 'd' || letter == 'H' || letter == 'm' ||
         letter == 's';
}

std::string padded(long value, int width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

// The year of the ISO week (weeks from Monday; week 1 holds 4 January).
long isoWeekYear(const std::tm& fields) {
  const int weekday = (fields.tm_wday + 6) % 7;  // Monday 0
  const int thursdayOfWeek = fields.tm_yday - weekday + 3;
  const long year = fields.tm_year + 1900L;
  if (thursdayOfWeek < 0) return year - 1;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (thursdayOfWeek >= (leap ? 366 : 365)) return year + 1;
  return year;
}

std::string field(const std::tm& fields, const Token& token) {
  switch (token.letter) {
    case 'y':
    case 'Y': {
      const long year = token.letter == 'y' ? fields.tm_year + 1900L : isoWeekYear(fields);
      return token.count == 2 ? padded(year % 100, 2) : padded(year, token.count);
    }
    case 'M': return padded(fields.tm_mon + 1, token.count);
    case 'd': return padded(fields.tm_mday, token.count);
    case 'H': return padded(fields.tm_hour, token.count);
    case 'm': return padded(fields.tm_min, token.count);
    case 's': return padded(fields.tm_sec, token.count);
    default: return std::string(token.count, token.letter);
  }
}

int daysInMonth(long year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Reads at least one and at most `width` digits.
bool readNumber(std::string_view text, std::size_t* at, int width, long* value) {
  std::size_t i = *at;
  *value = 0;
  while (i < text.size() && i - *at < static_cast<std::size_t>(width) && text[i] >= '0' && text[i] <= '9') {
    *value = *value * 10 + (text[i] - '0');
    ++i;
  }
  if (i == *at) return false;
  *at = i;
  return true;
}
}  // namespace

std::string formatDateWithPattern(const NSDate& date, std::string_view pattern) {
  const std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm fields{};
  localtime_r(&seconds, &fields);
  std::string text;
  for (const Token& token : tokenize(pattern)) text += token.letter ? field(fields, token) : token.literal;
  return text;
}

std::shared_ptr<NSDate> parseDateWithPattern(std::string_view text, std::string_view pattern) {
  long year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  std::size_t at = 0;
  for (const Token& token : tokenize(pattern)) {
    if (!token.letter || !isNumericField(token.letter)) {
      const std::string expected = token.letter ? std::string(token.count, token.letter) : token.literal;
      if (text.substr(at, expected.size()) != expected) return nullptr;
      at += expected.size();
      continue;
    }
    const bool isYear = token.letter == 'y' || token.letter == 'Y';
    // Fields may touch ("yyyyMMdd"), so none reads beyond its usual width.
    const int width = std::max(token.count, isYear && token.count != 2 ? 4 : 2);
    long value;
    if (!readNumber(text, &at, width, &value)) return nullptr;
    switch (token.letter) {
      case 'y':
      case 'Y': year = token.count == 2 ? 2000 + value : value; break;
      case 'M': month = value; break;
      case 'd': day = value; break;
      case 'H': hour = value; break;
      case 'm': minute = value; break;
      case 's': second = value; break;
    }
  }
  if (at != text.size()) return nullptr;
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, static_cast<int>(month)) || hour > 23 ||
      minute > 59 || second > 59) {
    return nullptr;
  }
  std::tm fields{};
  fields.tm_year = static_cast<int>(year - 1900);
  fields.tm_mon = static_cast<int>(month - 1);
  fields.tm_mday = static_cast<int>(day);
  fields.tm_hour = static_cast<int>(hour);
  fields.tm_min = static_cast<int>(minute);
  fields.tm_sec = static_cast<int>(second);
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  return NSDate::dateWithTimeIntervalSince1970(static_cast<NSTimeInterval>(seconds));
}
