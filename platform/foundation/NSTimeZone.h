#pragma once
// Time zones by name, with their offset from GMT. The system time zone is
// the one $TZ names, else the machine's local zone.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSObject.h"

class NSTimeZone : public NSObject {
 public:
  ~NSTimeZone() override;
  static std::shared_ptr<NSTimeZone> systemTimeZone();
  // An Olson name ("Europe/Zurich"), "UTC", "GMT" or an offset ("+08:00");
  // nothing for a name the machine does not know.
  static std::shared_ptr<NSTimeZone> timeZoneWithName(std::string_view name);

  NS_DECLARE_CLASS_NAMED("__NSTimeZone")
  std::string description() const override { return name_; }

  const std::string& name() const { return name_; }
  // The offset in force now, or at the date.
  long secondsFromGMT() const;
  long secondsFromGMTForDate(const NSDate& date) const;

  // The zone's rules, as the system keeps them (defined in NSTimeZone.cpp).
  struct Rules;
  // Made by systemTimeZone and timeZoneWithName; takes over the rules.
  NSTimeZone(std::string name, std::unique_ptr<Rules> rules);

 private:
  std::string name_;
  std::unique_ptr<Rules> rules_;
};
