#pragma once
// Told before a banner takes a new size the server chose among its valid
// sizes. Main thread.

#include <memory>

#include "ads/slot/ORVAdSize.h"

class ORVBannerView;

class ORVAdSizeDelegate {
 public:
  virtual ~ORVAdSizeDelegate() = default;
  virtual void adViewWillChangeAdSizeTo(const std::shared_ptr<ORVBannerView>& banner, ORVAdSize size) = 0;
};
