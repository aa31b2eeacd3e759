/*
 * Holds a moment as one double counted from the 2001 reference date and converts it to and from
 * 1970-based time and intervals. No method changes the stored value; adding an interval makes a
 * new date.
 */
#pragma once
// Points in time, as seconds relative to 1 January 2001 00:00:00 UTC.

#include "platform/foundation/NSObject.h"

using NSTimeInterval = double;
// The 11323 days from 1970 to 2001 (31 years, 8 of them leap years) times 86400 seconds. Subtract
// it to go from 1970-based to 2001-based time, add it to go back.
inline constexpr NSTimeInterval NSTimeIntervalSince1970 = 978307200.0;

class NSDate : public NSObject {
 public:
  explicit NSDate(NSTimeInterval sinceReferenceDate) : t_(sinceReferenceDate) {}
  static std::shared_ptr<NSDate> date();
  static std::shared_ptr<NSDate> dateWithTimeIntervalSinceNow(NSTimeInterval seconds);
  static std::shared_ptr<NSDate> dateWithTimeIntervalSince1970(NSTimeInterval seconds) {
    return std::make_shared<NSDate>(seconds - NSTimeIntervalSince1970);
  }
  // Both distant dates are ordinary finite values, so comparing them and adding intervals work as
  // for other dates.
  static std::shared_ptr<NSDate> distantFuture() { return std::make_shared<NSDate>(63113904000.0); }
  static std::shared_ptr<NSDate> distantPast() { return std::make_shared<NSDate>(-63114076800.0); }
  // The current time in seconds since the reference date.
  static NSTimeInterval timeIntervalSinceReferenceDateNow();

  NS_DECLARE_CLASS_NAMED("__NSDate")
  // "2001-01-01 00:00:00 +0000"
  std::string description() const override;
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  NSTimeInterval timeIntervalSinceReferenceDate() const { return t_; }
  NSTimeInterval timeIntervalSince1970() const { return t_ + NSTimeIntervalSince1970; }
  // Negative for a moment already past. The clock is read at each call, so two calls can differ.
  NSTimeInterval timeIntervalSinceNow() const { return t_ - timeIntervalSinceReferenceDateNow(); }
  NSTimeInterval timeIntervalSinceDate(const NSDate& other) const { return t_ - other.t_; }
  std::shared_ptr<NSDate> dateByAddingTimeInterval(NSTimeInterval seconds) const {
    return std::make_shared<NSDate>(t_ + seconds);
  }

 private:
  NSTimeInterval t_;
};
