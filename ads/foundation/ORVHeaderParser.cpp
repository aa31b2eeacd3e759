#include "ads/foundation/ORVHeaderParser.h"

#include <cctype>
#include <cstdlib>

#include "platform/net/HTTPDate.h"

std::shared_ptr<NSDate> orv_dateFromHttpDateString(std::string_view text) { return dateFromHTTPDateString(text); }

std::shared_ptr<NSDate> orv_expirationDate(const NSHTTPURLResponse& response) {
  if (response.valueForHTTPHeaderField("Pragma") == std::optional<std::string>("no-cache")) return nullptr;
  auto now = NSDate::date();
  // A "Date" that cannot be read counts as now, as a missing one does.
  std::shared_ptr<NSDate> base = now;
  if (auto date = response.valueForHTTPHeaderField("Date")) {
    if (auto parsed = orv_dateFromHttpDateString(*date)) base = parsed;
  }
  if (auto cacheControl = response.valueForHTTPHeaderField("Cache-Control")) {
    // Tested before max-age, so "no-store, max-age=60" yields no expiry.
    if (cacheControl->find("no-store") != std::string::npos) return nullptr;
    if (auto at = cacheControl->find("max-age="); at != std::string::npos) {
      const char* start = cacheControl->c_str() + at + 8;
      while (*start == ' ') ++start;
      char* end = nullptr;
      long long seconds = std::strtoll(start, &end, 10);
      // With no digits after "max-age=", end stays at start and the search goes on to Expires.
      if (end != start) {
        if (seconds < 1) return nullptr;
        return base->dateByAddingTimeInterval(static_cast<double>(seconds));
      }
    }
  }
  if (auto expires = response.valueForHTTPHeaderField("Expires")) {
    auto expiry = orv_dateFromHttpDateString(*expires);
    if (!expiry) return nullptr;
    double lifetime = expiry->timeIntervalSinceDate(*base);
    if (lifetime <= 0) return nullptr;
    // The lifetime is the gap between the response's own two dates, added to the local clock so
    // that a clock difference cancels out: Date 12:00 and Expires 12:10 with a local time of 12:03
    // give 12:13.
    return now->dateByAddingTimeInterval(lifetime);
  }
  return nullptr;
}
