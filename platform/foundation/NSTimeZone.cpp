#include "platform/foundation/NSTimeZone.h"

#include <glib.h>

#include <cstdlib>

NSTimeZone::~NSTimeZone() { g_time_zone_unref(zone_); }

std::shared_ptr<NSTimeZone> NSTimeZone::systemTimeZone() {
  const char* tz = std::getenv("TZ");
  if (tz && *tz) {
    if (auto zone = timeZoneWithName(tz[0] == ':' ? tz + 1 : tz)) return zone;
  }
  GTimeZone* local = g_time_zone_new_local();
  const char* identifier = g_time_zone_get_identifier(local);
  return std::make_shared<NSTimeZone>(identifier ? identifier : "Local", local);
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
  std::string text(name);
  if (text == "GMT") text = "UTC";
  GTimeZone* zone = g_time_zone_new_identifier(text.c_str());
  if (!zone) return nullptr;
  return std::make_shared<NSTimeZone>(std::string(name), zone);
}

long NSTimeZone::secondsFromGMT() const { return secondsFromGMTForDate(*NSDate::date()); }

long NSTimeZone::secondsFromGMTForDate(const NSDate& date) const {
  auto seconds = static_cast<gint64>(date.timeIntervalSince1970());
  int interval = g_time_zone_find_interval(zone_, G_TIME_TYPE_UNIVERSAL, seconds);
  return g_time_zone_get_offset(zone_, interval);
}
