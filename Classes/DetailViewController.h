#pragma once
// One article: its title in the navigation bar and its text, 16-point with
// 10 points of line spacing, in a scroll view between the navigation bar and
// a 320 x 50 banner advertisement along the bottom edge. Text and banner are
// built 0.1 s after the view loads, once the view has its size on screen.

#include <memory>

#include "ads/slot/ORVBannerView.h"
#include "Classes/ScreenBanner.h"
#include "ads/slot/ORVRequest.h"
#include "platform/ui/UIViewController.h"

class UILabel;
class UIScrollView;

class DetailViewController : public UIViewController, public ORVBannerViewDelegate {
 public:
  // The ad unit of every banner of the application.
  static constexpr const char* kBannerAdUnitID = kScreenBannerAdUnitID;

  // `initWithNibName:bundle:` with neither: the platform's own initialisation.
  DetailViewController() = default;
  // The banner forgets its delegate before it goes with the screen.
  ~DetailViewController() override;
  NS_DECLARE_CLASS(DetailViewController)

  void viewDidLoad() override;
  // Builds the title, the text label and its scroll view from the item the
  // list handed to the application delegate, then the banner.
  void gettext();
  // A new default request: no test devices, no extras.
  std::shared_ptr<ORVRequest> request() const;

  const std::shared_ptr<ORVBannerView>& adBanner() const { return adBanner_; }
  void setAdBanner(std::shared_ptr<ORVBannerView> banner) { adBanner_ = std::move(banner); }

  // Each outcome of the banner's loads is one log line.
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view,
                                         const std::shared_ptr<NSError>& error) override;

  // The views built by gettext(); none before.
  std::shared_ptr<UILabel> textLabel() const { return textLabel_.lock(); }
  std::shared_ptr<UIScrollView> textScrollView() const { return textScrollView_.lock(); }

 private:
  // Places the banner along the bottom edge and asks it for an ad.
  void addBanner();

  std::shared_ptr<ORVBannerView> adBanner_;
  std::weak_ptr<UILabel> textLabel_;
  std::weak_ptr<UIScrollView> textScrollView_;
};
