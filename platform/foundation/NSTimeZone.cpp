/*
 * Finds time zones through GLib and reads their offsets from GMT. Each NSTimeZone owns one
 * GTimeZone reference through its Rules, which gives it back on destruction; the factories fill it
 * in and the offset methods just read it.
 */
#include "platform/foundation/NSTimeZone.h"

#include <glib.h>

#include <cstdlib>

struct NSTimeZone::Rules {
  explicit Rules(GTimeZone* zone) : zone(zone) {}
  ~Rules() { g_time_zone_unref(zone); }
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;
  GTimeZone* const zone;
};

NSTimeZone::NSTimeZone(std::string name, std::unique_ptr<Rules> rules)
    : name_(std::move(name)), rules_(std::move(rules)) {}

// Defined here because destroying the unique_ptr needs the complete Rules type.
NSTimeZone::~NSTimeZone() = default;

std::shared_ptr<NSTimeZone> NSTimeZone::systemTimeZone() {
  const char* tz = std::getenv("TZ");
  if (tz && *tz) {
    // A leading colon is dropped, so ":Europe/Zurich" works; an unknown name falls through to the
    // local zone.
    if (auto zone = timeZoneWithName(tz[0] == ':' ? tz + 1 : tz)) return zone;
  }
  GTimeZone* local = g_time_zone_new_local();
  const char* identifier = g_time_zone_get_identifier(local);
  return std::make_shared<NSTimeZone>(identifier ? identifier : "Local", std::make_unique<Rules>(local));
}

std::shared_ptr<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name) {
  std::string text(name);
  // Only the lookup uses "UTC"; the zone keeps the name it was asked for.
  if (text == "GMT") text = "UTC";
  GTimeZone* zone = g_time_zone_new_identifier(text.c_str());
  if (!zone) return nullptr;
  return std::make_shared<NSTimeZone>(std::string(name), std::make_unique<Rules>(zone));
}

long NSTimeZone::secondsFromGMT() const { return secondsFromGMTForDate(*NSDate::date()); }

long NSTimeZone::secondsFromGMTForDate(const NSDate& date) const {
  auto seconds = static_cast<gint64>(date.timeIntervalSince1970());
  // An interval is a stretch with one constant offset, so daylight saving follows the date: Zurich
  // gives 3600 in January and 7200 in July.
  int interval = g_time_zone_find_interval(rules_->zone, G_TIME_TYPE_UNIVERSAL, seconds);
  return g_time_zone_get_offset(rules_->zone, interval);
}
