/*
 * Holds either a precise position or a free-text description, and tells the two apart by testing
 * the coordinates rather than by a stored flag. The factories refuse unusable input, while the
 * constructor checks nothing. Text form, dictionary form, comparison and copying all branch on
 * that same test, so a change to it affects each of them.
 */
#include "ads/foundation/ORVLocation.h"

#include <cfloat>
#include <cmath>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSNumber.h"

// The system clock value counts from the start of 2001; adding the constant moves it to seconds
// since 1970.
ORVLocation::ORVLocation(double latitude, double longitude, double accuracy, std::optional<std::string> description)
    : latitude_(latitude),
      longitude_(longitude),
      accuracy_(accuracy),
      locationDescription_(std::move(description)),
      timestamp_(NSDate::timeIntervalSinceReferenceDateNow() + NSTimeIntervalSince1970) {}

std::shared_ptr<ORVLocation> ORVLocation::locationWithLatitude(double latitude, double longitude, double accuracy) {
  auto location = std::make_shared<ORVLocation>(latitude, longitude, accuracy, std::nullopt);
  // The object is built first and then asked, which keeps the range rule in one place.
  return location->isPreciseLocation() ? location : nullptr;
}

std::shared_ptr<ORVLocation> ORVLocation::locationWithDescription(const std::string& description) {
  if (description.empty()) return nullptr;
  // Zero coordinates fail the precision test, and that is what marks this object as a description.
  return std::make_shared<ORVLocation>(0, 0, 0, description);
}

bool ORVLocation::isPreciseLocation() const {
  // NaN fails these comparisons too, so it never counts as precise.
  return std::fabs(latitude_) <= 90 && std::fabs(longitude_) <= 180 && std::fabs(latitude_) > FLT_EPSILON &&
         std::fabs(longitude_) > FLT_EPSILON;
}

std::string ORVLocation::locationDescription() const {
  // A given description wins over coordinates. Without one, 1.5 and 2.25 read "1.500000,2.250000".
  if (locationDescription_) return *locationDescription_;
  if (isPreciseLocation()) return stringWithFormat("%f,%f", latitude_, longitude_);
  return {};
}

std::shared_ptr<NSDictionary> ORVLocation::dictionaryRepresentation() const {
  if (!isPreciseLocation()) return nullptr;
  // Built on the first call and then kept, including its time, so a timestamp has to be set before
  // that call, as copy() does.
  if (!dictionaryRepresentation_) {
    dictionaryRepresentation_ = NSDictionary::withStringKeys({
        {"time", NSNumber::numberWithDouble(timestamp_ * 1000000.0)},
        {"lat", NSNumber::numberWithLongLong(static_cast<long long>(latitude_ * 10000000.0))},
        {"long", NSNumber::numberWithLongLong(static_cast<long long>(longitude_ * 10000000.0))},
        {"radius", NSNumber::numberWithDouble(accuracy_ * 1000.0)},
    });
  }
  return dictionaryRepresentation_;
}

bool ORVLocation::isEqual(const NSObject* other) const {
  if (other == this) return true;
  auto location = dynamic_cast<const ORVLocation*>(other);
  if (!location) return false;
  // A position never equals a description, even one whose text spells out the same coordinates.
  if (isPreciseLocation() != location->isPreciseLocation()) return false;
  if (isPreciseLocation()) {
    // Differences below about 0.00000012 count as equal; the timestamp takes no part.
    return std::fabs(latitude_ - location->latitude_) < FLT_EPSILON &&
           std::fabs(longitude_ - location->longitude_) < FLT_EPSILON &&
           std::fabs(accuracy_ - location->accuracy_) < FLT_EPSILON;
  }
  return locationDescription() == location->locationDescription();
}

std::size_t ORVLocation::hash() const {
  if (auto form = dictionaryRepresentation()) return std::hash<std::string>()(form->description());
  return std::hash<std::string>()(locationDescription());
}

std::shared_ptr<ORVLocation> ORVLocation::copy() const {
  std::shared_ptr<ORVLocation> copy = isPreciseLocation() ? locationWithLatitude(latitude_, longitude_, accuracy_)
                                                          : locationWithDescription(locationDescription());
  // The constructor has stamped the copy with the current time, so the original's time is put
  // back. The factory gives null when there is neither a precise position nor any text.
  if (copy) copy->setTimestamp(timestamp_);
  return copy;
}
