#pragma once
// The photo browser of an article's pictures, with a 320 x 50 banner
// advertisement along the bottom edge that keeps clear of the browser's
// toolbar: above it while the controls show, at the very bottom while they
// are hidden. The browser stays in portrait.

#include <memory>

#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVRequest.h"
#include "photobrowser/PVPhotoBrowser.h"

class RuvPVPhotoBrowser : public PVPhotoBrowser, public ORVBannerViewDelegate {
 public:
  // Room left for the toolbar under the banner while the controls show.
  static constexpr CGFloat kToolbarAllowance = 44;

  RuvPVPhotoBrowser() = default;
  // The banner forgets its delegate before it goes with the browser.
  ~RuvPVPhotoBrowser() override;
  NS_DECLARE_CLASS(RuvPVPhotoBrowser)

  // The browser's own, then the banner at the bottom edge, asked for an ad.
  void viewDidLoad() override;
  // A new default request: no test devices, no extras.
  std::shared_ptr<ORVRequest> request() const;

  const std::shared_ptr<ORVBannerView>& adBanner() const { return adBanner_; }
  void setAdBanner(std::shared_ptr<ORVBannerView> banner) { adBanner_ = std::move(banner); }
  bool isHiddenToolbar() const { return isHiddenToolbar_; }

  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                         const std::shared_ptr<NSError>& error) override;

  // Moves the banner to the bottom edge, above the toolbar unless `hidden`.
  void setAdPosition(bool hidden);
  // The controls are about to show or hide.
  void hiddenBar(bool hidden) override;
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation fromOrientation) override;
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
  unsigned long supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }

 private:
  // Moves the banner, animated, to the middle of the width at that distance above the bottom edge.
  void moveBannerAboveBottom(CGFloat lift);

  std::shared_ptr<ORVBannerView> adBanner_;
  bool isHiddenToolbar_ = false;
};
