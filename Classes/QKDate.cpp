/*
 * Converts between text and dates by handing patterns to parseDateWithPattern and
 * formatDateWithPattern, and words the age of a server time. The overloads that take no date pass
 * the current moment to those that do, so the age rules can also be run against a fixed `now`. No
 * state is kept, and text that does not parse comes back as an empty string or null.
 */
#include "Classes/QKDate.h"

#include "Classes/DatePattern.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/UIDevice.h"

namespace {
constexpr std::string_view kDate = "yyyy-MM-dd";
constexpr std::string_view kDateTime = "yyyy-MM-dd HH:mm:ss";
// Without separators, 14:07:09 on 5 March 2024 becomes "20240305140709", so names sort in order of
// time.
constexpr std::string_view kFileNameDateTime = "yyyyMMddHHmmss";
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// The day of a time a day or more old. Written with the calendar year: the
// year of the week would put the last days of December into the next year.
std::string dayOf(std::string_view text) {
  // The text is parsed and written again, not just cut after the day, so a text that is no full
  // date and time gives an empty result.
  auto date = parseDateWithPattern(text, kDateTime);
  NSLog("date : %@", date);
  if (!date) return {};
  std::string day = formatDateWithPattern(*date, kDate);
  NSLog("str : %@", day);
  return day;
}
}  // namespace

std::string QKDate::getDate() { return getDate(*NSDate::date()); }
std::string QKDate::getDate(const NSDate& date) { return formatDateWithPattern(date, kDate); }
std::string QKDate::getDateTime() { return getDateTime(*NSDate::date()); }
std::string QKDate::getDateTime(const NSDate& date) { return formatDateWithPattern(date, kDateTime); }
std::string QKDate::getDateTimeForFileName() { return formatDateWithPattern(*NSDate::date(), kFileNameDateTime); }

std::string QKDate::getCustomDate(const NSDate& date, std::string_view format) {
  return formatDateWithPattern(date, format);
}

std::shared_ptr<NSDate> QKDate::stringToDate(std::string_view text, std::string_view format) {
  return parseDateWithPattern(text, format);
}

std::string QKDate::getCustomDateByString(const id& text, std::string_view format, std::string_view returnformat) {
  auto given = as<NSString>(text);
  // Today's date is then read with the caller's `format` like any other text, so the fallback
  // gives a result only if that pattern accepts "yyyy-MM-dd".
  const std::string taken = given && !given->str().empty() ? given->str() : getDate();
  NSLog("stringDate=%@", taken);
  auto date = parseDateWithPattern(taken, format);
  const std::string result = date ? formatDateWithPattern(*date, returnformat) : std::string();
  NSLog("currentDateStr=%@", result);
  return result;
}

bool QKDate::checkDevice(std::string_view text) {
  const std::string model = UIDevice::currentDevice()->model();
  NSLog("deviceType = %@", model);
  // Part of the name is enough and case counts: "Pad" is found in "iPad", "pad" is not. An empty
  // text matches every model.
  return model.find(text) != std::string::npos;
}

std::string QKDate::getServerTime(std::string_view text) { return getServerTime(text, *NSDate::date()); }

std::string QKDate::getServerTime(std::string_view text, const NSDate& now) {
  NSLog("ServerTime=====%@", text);
  auto date = parseDateWithPattern(text, kDateTime);
  if (!date) return {};
  const double age = now.timeIntervalSinceDate(*date);
  // Each bound belongs to the older case: an age of 3599 seconds gives "5分钟前", 3600 gives "1小时前"
  // and 86400 gives the day.
  if (age < kHour) return "5分钟前";
  if (age < kDay) return "1小时前";
  return dayOf(text);
}

std::string QKDate::getUserDataTime(std::string_view text) { return dayOf(text); }
