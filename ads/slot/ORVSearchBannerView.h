/*
 * Gives the banner view's factories a search-specific type, so that each way of creating one
 * returns an ORVSearchBannerView while everything else is inherited.
 */
#pragma once
// A banner view offered for showing search ads; it behaves as any banner.

#include <memory>

#include "ads/slot/ORVBannerView.h"

class ORVSearchBannerView : public ORVBannerView {
 public:
  static std::shared_ptr<ORVSearchBannerView> initWithAdSize(ORVAdSize adSize) {
    return makeWithAdSize<ORVSearchBannerView>(adSize);
  }
  static std::shared_ptr<ORVSearchBannerView> initWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin) {
    return makeWithAdSizeOrigin<ORVSearchBannerView>(adSize, origin);
  }
  static std::shared_ptr<ORVSearchBannerView> initWithFrameAdSize(CGRect frame, ORVAdSize adSize) {
    return makeWithFrameAdSize<ORVSearchBannerView>(frame, adSize);
  }
  static std::shared_ptr<ORVSearchBannerView> initWithFrame(CGRect frame) {
    return makeWithFrame<ORVSearchBannerView>(frame);
  }
  // Starts with an empty frame at the origin.
  static std::shared_ptr<ORVSearchBannerView> init() { return initWithFrame(CGRectZero); }
  NS_DECLARE_CLASS(ORVSearchBannerView)

 private:
  // The constructor is private, so instances come from the factories above; friendship lets the
  // base class's code call it.
  friend class ORVBannerView;
  explicit ORVSearchBannerView(CGRect frame) : ORVBannerView(frame) {}
};
