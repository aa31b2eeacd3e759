/*
 * Reads the system clock and formats, compares and hashes dates. Clock values count from 1970 and
 * are shifted once to the 2001 reference on the way in; description() shifts back for the C time
 * functions.
 */
#include "platform/foundation/NSDate.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>

NSTimeInterval NSDate::timeIntervalSinceReferenceDateNow() {
  using namespace std::chrono;
  auto now = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return static_cast<double>(now) / 1e6 - NSTimeIntervalSince1970;
}

std::shared_ptr<NSDate> NSDate::date() { return std::make_shared<NSDate>(timeIntervalSinceReferenceDateNow()); }

std::shared_ptr<NSDate> NSDate::dateWithTimeIntervalSinceNow(NSTimeInterval seconds) {
  return std::make_shared<NSDate>(timeIntervalSinceReferenceDateNow() + seconds);
}

std::string NSDate::description() const {
  // Rounds down, not towards zero: half a second before 1970 is -0.5, which must become -1 and
  // print as 23:59:59.
  std::time_t seconds = static_cast<std::time_t>(std::floor(timeIntervalSince1970()));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &parts);
  return buffer;
}

bool NSDate::isEqual(const NSObject* other) const {
  auto* date = dynamic_cast<const NSDate*>(other);
  return date && date->t_ == t_;
}

std::size_t NSDate::hash() const { return std::hash<double>()(t_); }
