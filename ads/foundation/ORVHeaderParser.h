#pragma once
// Until when a response may be served from a cache, from its caching headers.

#include <memory>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/net/NSURLResponse.h"

// Nothing when "Pragma: no-cache", "no-store", a max-age below 1, an
// "Expires" not after the base date, or no caching header at all.
std::shared_ptr<NSDate> orv_expirationDate(const NSHTTPURLResponse& response);
// RFC 1123, RFC 850 or asctime dates; nothing for anything else.
std::shared_ptr<NSDate> orv_dateFromHttpDateString(std::string_view text);
