/*
 * Builds the banner and interstitial ad types and puts them into words.
 */
#include "ads/mediation/ORVMAdType.h"

#include "platform/foundation/NSFormat.h"

std::shared_ptr<ORVMAdType> ORVMAdType::bannerAdTypeForSize(ORVMAdSize size, bool sizeIsValid,
                                                           std::string sizeDescription) {
  return std::make_shared<ORVMAdType>(false, size, sizeIsValid, std::move(sizeDescription));
}

std::shared_ptr<ORVMAdType> ORVMAdType::interstitialAdType() {
  // The size is only a filler: isValid() still answers true because it accepts any interstitial,
  // so check isInterstitial() before using the size.
  return std::make_shared<ORVMAdType>(true, kORVMAdSizeInvalid, false, "kORVAdSizeInvalid");
}

std::string ORVMAdType::description() const {
  if (interstitial_) return stringWithFormat("%@ interstitial type", className());
  return stringWithFormat("%@ banner with size: %@", className(), sizeDescription_);
}
