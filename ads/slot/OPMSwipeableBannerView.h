/*
 * Wraps the base's templated makers so that each factory here returns this banner type rather than
 * the base one. Apart from the swipe delegate accessors it adds no state or behaviour of its own.
 */
#pragma once
// An OPM banner whose swipe delegate is inert: it keeps nothing and
// answers nothing.

#include <memory>

#include "ads/slot/OPMBannerView.h"

class OPMSwipeableBannerView : public OPMBannerView {
 public:
  static std::shared_ptr<OPMSwipeableBannerView> initWithAdSize(ORVAdSize adSize) {
    return makeWithAdSize<OPMSwipeableBannerView>(adSize);
  }
  static std::shared_ptr<OPMSwipeableBannerView> initWithAdSizeOrigin(ORVAdSize adSize, CGPoint origin) {
    return makeWithAdSizeOrigin<OPMSwipeableBannerView>(adSize, origin);
  }
  static std::shared_ptr<OPMSwipeableBannerView> initWithFrameAdSize(CGRect frame, ORVAdSize adSize) {
    return makeWithFrameAdSize<OPMSwipeableBannerView>(frame, adSize);
  }
  static std::shared_ptr<OPMSwipeableBannerView> initWithFrame(CGRect frame) {
    return makeWithFrame<OPMSwipeableBannerView>(frame);
  }
  static std::shared_ptr<OPMSwipeableBannerView> init() { return initWithFrame(CGRectZero); }
  NS_DECLARE_CLASS(OPMSwipeableBannerView)

  id swipeDelegate() const { return nullptr; }
  void setSwipeDelegate(const id&) {}

 private:
  // The constructor below is private, so code in ORVBannerView needs this friendship to build the
  // object. Friendship is not inherited, so a friend declared in a base class would not be enough.
  friend class ORVBannerView;
  explicit OPMSwipeableBannerView(CGRect frame) : OPMBannerView(frame) {}
};
