/*
 * Makes banner and interstitial ad types and gives them equality, a hash, a validity check and a
 * description.
 */
#include "ads/slot/ORVAdType.h"

#include "platform/foundation/NSFormat.h"

std::shared_ptr<ORVAdType> ORVAdType::bannerAdTypeForSize(ORVAdSize size) {
  return std::make_shared<ORVAdType>(false, size);
}

std::shared_ptr<ORVAdType> ORVAdType::interstitialAdType() {
  return std::make_shared<ORVAdType>(true, kORVAdSizeInvalid);
}

bool ORVAdType::isEqual(const NSObject* other) const {
  if (other == this) return true;
  auto type = dynamic_cast<const ORVAdType*>(other);
  if (!type) return false;
  // Decided before the sizes, because setAdSize can leave two interstitials with different ones.
  if (interstitial_ && type->interstitial_) return true;
  return ORVAdSizesEqual(adSize_, type->adSize_);
}

std::size_t ORVAdType::hash() const {
  if (interstitial_) return 1;
  // Uses the size and flags that isEqual compares for banners. setAdSize therefore changes the
  // hash, so a banner type must not be resized while it is a key in a hashed collection.
  return std::hash<std::string>()(stringWithFormat("%@ %lu", NSStringFromCGSize(adSize_.size), adSize_.flags));
}

bool ORVAdType::isValid() const { return interstitial_ || ORVAdSizeIsValid(adSize_); }

std::string ORVAdType::description() const {
  if (interstitial_) return stringWithFormat("%@ interstitial type", className());
  return stringWithFormat("%@ banner with size: %@", className(), ORVAdSizeDescription(adSize_));
}
