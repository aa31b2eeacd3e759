/*
 * Converts ad types to and from their mediation form, with interstitials settled before any size
 * is read.
 */
#include "ads/slot/ORVAdTypeMediation.h"

std::shared_ptr<ORVMAdType> ORVMAdTypeFromAdType(const std::shared_ptr<ORVAdType>& adType) {
  if (!adType) return nullptr;
  if (adType->isInterstitial()) return ORVMAdType::interstitialAdType();
  ORVAdSize size = adType->adSize();
  // Validity and description are worked out here and handed over; the way back needs only size and
  // flags.
  return ORVMAdType::bannerAdTypeForSize({size.size, size.flags}, ORVAdSizeIsValid(size), ORVAdSizeDescription(size));
}

std::shared_ptr<ORVAdType> ORVAdTypeFromMediationAdType(const std::shared_ptr<ORVMAdType>& adType) {
  if (!adType) return nullptr;
  if (adType->isInterstitial()) return ORVAdType::interstitialAdType();
  return ORVAdType::bannerAdTypeForSize({adType->adSize().size, adType->adSize().flags});
}
