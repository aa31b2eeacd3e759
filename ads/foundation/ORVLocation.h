#pragma once
// The user location a publisher attaches to an ad request: a precise
// position or a free-text description. Immutable once made.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSDictionary.h"

class ORVLocation : public NSObject {
 public:
  // Nothing unless the position is precise (see isPreciseLocation).
  static std::shared_ptr<ORVLocation> locationWithLatitude(double latitude, double longitude, double accuracy);
  // Nothing for an empty description.
  static std::shared_ptr<ORVLocation> locationWithDescription(const std::string& description);

  NS_DECLARE_CLASS(ORVLocation)
  std::string description() const override { return locationDescription(); }
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  // Within range and off the equator and the prime meridian (by more than
  // the single-precision epsilon).
  bool isPreciseLocation() const;
  double latitude() const { return latitude_; }
  double longitude() const { return longitude_; }
  double accuracy() const { return accuracy_; }
  // Seconds since 1970 at creation (of the original, for a copy).
  double timestamp() const { return timestamp_; }
  void setTimestamp(double seconds) { timestamp_ = seconds; }
  // The description, or "%f,%f" of a precise position.
  std::string locationDescription() const;
  // "time", "lat", "long" and "radius" of a precise location; nothing otherwise.
  std::shared_ptr<NSDictionary> dictionaryRepresentation() const;

  std::shared_ptr<ORVLocation> copy() const;

  ORVLocation(double latitude, double longitude, double accuracy, std::optional<std::string> description);

 private:
  double latitude_;
  double longitude_;
  double accuracy_;
  std::optional<std::string> locationDescription_;
  double timestamp_;
  mutable std::shared_ptr<NSDictionary> dictionaryRepresentation_;
};
