#pragma once
// Whether a slot shows a banner of some size or an interstitial.

#include <memory>
#include <string>

#include "ads/slot/ORVAdSize.h"
#include "platform/foundation/NSObject.h"

class ORVAdType : public NSObject {
 public:
  static std::shared_ptr<ORVAdType> bannerAdTypeForSize(ORVAdSize size);
  static std::shared_ptr<ORVAdType> interstitialAdType();

  ORVAdType(bool interstitial, ORVAdSize size) : interstitial_(interstitial), adSize_(size) {}

  NS_DECLARE_CLASS(ORVAdType)
  // "<class> interstitial type" or "<class> banner with size: <size>".
  std::string description() const override;
  // Interstitials are all equal; banners compare their sizes, so a banner of
  // the invalid size equals an interstitial.
  bool isEqual(const NSObject* other) const override;
  std::size_t hash() const override;

  bool isValid() const;
  bool isInterstitial() const { return interstitial_; }
  ORVAdSize adSize() const { return adSize_; }
  void setAdSize(ORVAdSize size) { adSize_ = size; }

 private:
  bool interstitial_;
  ORVAdSize adSize_;
};
