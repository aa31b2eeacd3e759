#pragma once
// A screen that shows only a banner advertisement along its bottom edge,
// asking for test ads when it runs on the simulator.

#include <memory>

#include "ads/slot/ORVBannerView.h"
#include "ads/slot/ORVRequest.h"
#include "platform/ui/UIViewController.h"

class BannerExampleViewController : public UIViewController, public ORVBannerViewDelegate {
 public:
  BannerExampleViewController() = default;
  // The banner forgets its delegate before it goes with the screen.
  ~BannerExampleViewController() override;
  NS_DECLARE_CLASS(BannerExampleViewController)

  void viewDidLoad() override;
  // A new default request whose one test device is "Simulator".
  std::shared_ptr<ORVRequest> request() const;
  unsigned long supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }

  const std::shared_ptr<ORVBannerView>& adBanner() const { return adBanner_; }
  void setAdBanner(std::shared_ptr<ORVBannerView> banner) { adBanner_ = std::move(banner); }

  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                         const std::shared_ptr<NSError>& error) override;

 private:
  std::shared_ptr<ORVBannerView> adBanner_;
};
