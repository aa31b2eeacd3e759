#pragma once
// Shows an interstitial at application start: covers the application's
// window with a start image at once, presents the interstitial from itself
// when its ad arrives, and gives the window back as it was (its views, root
// view controller and status bar) when the ad fails, does not come in time
// or is dismissed. It hears the interstitial's events before the publisher's
// delegate does.
//
// Made by the interstitial's load-and-display road. Main thread only.

#include <memory>
#include <vector>

#include "ads/slot/ORVInterstitialDelegate.h"
#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

class ORVInterstitialAppController : public UIViewController, public ORVInterstitialDelegate {
 public:
  static std::shared_ptr<ORVInterstitialAppController> initWithWindowImageTimeoutInterstitial(
      const std::shared_ptr<UIWindow>& window, const UIImagePtr& image, double timeout,
      const std::shared_ptr<ORVInterstitial>& interstitial);
  ~ORVInterstitialAppController() override;
  NS_DECLARE_CLASS(ORVInterstitialAppController)

  // --- ORVInterstitialDelegate ---
  void interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) override;
  void interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>& interstitial,
                                               const std::shared_ptr<NSError>& error) override;
  void interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>& interstitial) override;

  // The ad did not come in time: recorded, logged, the window given back and
  // the interstitial failed with the time-out error.
  void timeout(NSTimer* timer);
  void restoreWindow();
  // Ends the pair the controller and its interstitial make.
  void removeSelfAsDelegate();

  const std::shared_ptr<ORVInterstitial>& interstitial() const { return interstitial_; }
  const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

  bool shouldAutorotate() const override { return true; }
  unsigned long supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskPortrait; }
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override {
    return orientation == UIInterfaceOrientationPortrait;
  }

 private:
  ORVInterstitialAppController() = default;
  // Stores the value in the current ad's statistics, when there is an ad.
  void recordStatistic(const char* key);

  std::shared_ptr<UIWindow> window_;
  std::vector<UIViewPtr> storedUserViews_;
  std::shared_ptr<UIImageView> imageView_;
  std::shared_ptr<NSTimer> timeout_;
  bool hideStatusBar_ = false;
  std::shared_ptr<ORVInterstitial> interstitial_;
  std::shared_ptr<UIViewController> originalRootViewController_;
};
