#pragma once
// What a full-screen screen needs of the interstitial it shows. The
// interstitial lives above the screens and implements this.

#include <memory>

#include "ads/web/ORVSlotProtocol.h"

class ORVScreenInterstitial {
 public:
  virtual ~ORVScreenInterstitial() = default;
  // The interstitial's ad slot.
  virtual std::shared_ptr<ORVSlotProtocol> interstitialSlot() const = 0;
};
