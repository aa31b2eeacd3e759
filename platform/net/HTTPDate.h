#pragma once
// HTTP dates. Reading accepts the three forms HTTP/1.1 allows:
//   RFC 1123   "Sun, 06 Nov 1994 08:49:37 GMT" (the weekday and the seconds
//              may be left out: "06 Nov 1994 08:49 GMT")
//   RFC 850    "Sunday, 06-Nov-94 08:49:37 GMT" (also as cookies write it,
//              "Sun, 06-Nov-1994 08:49:37 GMT")
//   asctime    "Sun Nov  6 08:49:37 1994" (always GMT)
// with the zone GMT, UT, UTC, Z, a US zone name (EST ... PDT) or a numeric
// offset (+0200). A weekday, when given, must be a weekday name; it is not
// checked against the date. Month names ignore letter case.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"

// Nothing when the text is not a date in one of the forms, or names a day
// or time that does not exist.
std::shared_ptr<NSDate> dateFromHTTPDateString(std::string_view text);
// The RFC 1123 form in GMT, whole seconds: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string HTTPDateString(const NSDate& date);
