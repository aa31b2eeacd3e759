#pragma once
// An ad type as mediation handles it: a banner of some size or an
// interstitial. The slot's own ad types live above mediation, so the slot
// hands its type over in this form, with the size's validity and name as the
// slot judges them, and turns the mediation response's type back into its own.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

// A banner size in points with the slot's flag bits.
struct ORVMAdSize {
  CGSize size;
  std::uint64_t flags;
};

inline constexpr ORVMAdSize kORVMAdSizeInvalid{{-1, -1}, 0};

class ORVMAdType : public NSObject {
 public:
  // `sizeIsValid` and `sizeDescription` are the slot's verdict and name for
  // the size; mediation only reports them.
  static std::shared_ptr<ORVMAdType> bannerAdTypeForSize(ORVMAdSize size, bool sizeIsValid,
                                                         std::string sizeDescription);
  static std::shared_ptr<ORVMAdType> interstitialAdType();

  ORVMAdType(bool interstitial, ORVMAdSize size, bool sizeIsValid, std::string sizeDescription)
      : interstitial_(interstitial),
        adSize_(size),
        sizeIsValid_(sizeIsValid),
        sizeDescription_(std::move(sizeDescription)) {}

  NS_DECLARE_CLASS_NAMED("ORVAdType")
  // "<class> interstitial type" or "<class> banner with size: <size name>".
  std::string description() const override;

  bool isInterstitial() const { return interstitial_; }
  ORVMAdSize adSize() const { return adSize_; }
  bool sizeIsValid() const { return sizeIsValid_; }
  const std::string& sizeDescription() const { return sizeDescription_; }
  bool isValid() const { return interstitial_ || sizeIsValid_; }

 private:
  bool interstitial_;
  ORVMAdSize adSize_;
  bool sizeIsValid_;
  std::string sizeDescription_;
};
