#pragma once
// Dates as the application writes them, in the current time zone, and the
// relative age of a server time ("5分钟前", "1小时前", or its day). Class
// operations only.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"

class QKDate : public NSObject {
 public:
  NS_DECLARE_CLASS(QKDate)

  // "yyyy-MM-dd"
  static std::string getDate();
  static std::string getDate(const NSDate& date);
  // "yyyy-MM-dd HH:mm:ss"
  static std::string getDateTime();
  static std::string getDateTime(const NSDate& date);
  // "yyyyMMddHHmmss", for file names.
  static std::string getDateTimeForFileName();
  static std::string getCustomDate(const NSDate& date, std::string_view format);
  // Nothing when the text does not match the pattern.
  static std::shared_ptr<NSDate> stringToDate(std::string_view text, std::string_view format);
  // The text (today as "yyyy-MM-dd" when it is absent, null or empty) read in
  // `format` and written in `returnformat`; empty when it does not match.
  static std::string getCustomDateByString(const id& text, std::string_view format, std::string_view returnformat);
  // Whether the device's model name holds the text.
  static bool checkDevice(std::string_view text);

  // The age of a "yyyy-MM-dd HH:mm:ss" server time at `now`: under an hour
  // (or in the future) "5分钟前", under a day "1小时前", else its day as
  // "yyyy-MM-dd". Empty for a text that is no such time.
  static std::string getServerTime(std::string_view text);
  static std::string getServerTime(std::string_view text, const NSDate& now);
  // The day of a "yyyy-MM-dd HH:mm:ss" time as "yyyy-MM-dd"; empty for a
  // text that is no such time.
  static std::string getUserDataTime(std::string_view text);
};
