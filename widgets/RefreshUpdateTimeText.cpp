/*
 * Picks a shorter pattern the closer the date is to now, comparing calendar fields in local time
 * rather than elapsed hours.
 */
#include "widgets/RefreshUpdateTimeText.h"

#include <cmath>
#include <ctime>

namespace {
std::tm localTime(const NSDate& date) {
  // Rounding down keeps times before 1970 in their own second: -0.5 becomes -1, where a plain cast
  // would give 0.
  std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
  std::tm fields{};
  localtime_r(&seconds, &fields);
  return fields;
}

std::string formatted(const std::tm& fields, const char* pattern) {
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, pattern, &fields);
  return std::string(text, length);
}
}  // namespace

std::string refreshUpdateTimeText(const NSDate& date, const NSDate& now) {
  std::tm when = localTime(date);
  std::tm today = localTime(now);
  if (when.tm_year != today.tm_year) return formatted(when, "%Y-%m-%d %H:%M");
  if (when.tm_mon != today.tm_mon || when.tm_mday != today.tm_mday) return formatted(when, "%m-%d %H:%M");
  return "今天 " + formatted(when, "%H:%M");
}
