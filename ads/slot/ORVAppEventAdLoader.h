#pragma once
// One native ad load: a hidden banner asks the server for an ad with the
// native formats the loader wants; the creative it renders sends the ad's
// configuration as the app event "native_ad_content"; the native ad made
// from it loads its assets; then the delegate hears the outcome, exactly
// once. Within 5 seconds of the banner's ad the event must have come.
//
// Made by ORVAdLoader for each of its loads. Main thread only.

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ads/slot/ORVAppEventAdLoaderDelegate.h"
#include "ads/slot/ORVAppEventDelegate.h"
#include "ads/slot/ORVBannerViewDelegate.h"
#include "ads/slot/ORVNativeAdLoadDelegate.h"
#include "ads/slot/ORVRequest.h"
#include "platform/ui/UIViewController.h"

class OPMBannerView;

inline constexpr const char kORVNativeAdContentAppEvent[] = "native_ad_content";
// How long after the hidden banner's ad its configuration may take to come.
inline constexpr double kORVAdConfigurationWait = 5;

class ORVAppEventAdLoader : public NSObject,
                            public ORVBannerViewDelegate,
                            public ORVAppEventDelegate,
                            public ORVNativeAdLoadDelegate {
 public:
  // Raises: a load needs its ad unit, view controller and ad types.
  [[noreturn]] static std::shared_ptr<ORVAppEventAdLoader> init();
  static std::shared_ptr<ORVAppEventAdLoader> initWithAdUnitID(
      const std::optional<std::string>& adUnitID, const std::shared_ptr<UIViewController>& rootViewController,
      const std::set<std::string>& adTypes);
  ORVAppEventAdLoader(std::optional<std::string> adUnitID, const std::shared_ptr<UIViewController>& rootViewController,
                      std::set<std::string> adTypes);
  ~ORVAppEventAdLoader() override;
  NS_DECLARE_CLASS(ORVAppEventAdLoader)

  std::shared_ptr<ORVAppEventAdLoaderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVAppEventAdLoaderDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<OPMBannerView>& loadingBannerView() const { return loadingBannerView_; }
  const std::shared_ptr<ORVNativeAd>& loadingNativeAd() const { return loadingNativeAd_; }
  const std::optional<std::string>& adUnitID() const { return adUnitID_; }
  const std::set<std::string>& adTypes() const { return adTypes_; }
  std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_.lock(); }

  // Cancels the load in progress and starts this one.
  void loadRequest(const std::shared_ptr<ORVRequest>& request);
  void cancelBannerView();
  void cancelNativeAd();
  void cancel();
  // Cancels and tells the delegate; nothing stands for "Couldn't load ad.".
  void failedToLoadAdWithError(const NSErrorPtr& error);
  // Makes the native ad of the configuration and starts its assets.
  void beginLoadingAssetsForAdConfiguration(const id& configuration, const std::optional<std::string>& adUnitID);

  // --- the hidden banner ---
  bool respondsToSelector(const std::string& name) const override {
    return name == ORVAppEventDelegate::kAdViewDidReceiveAppEvent;
  }
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view, const NSErrorPtr& error) override;
  void adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>& view, const std::string& name,
                                        const std::optional<std::string>& info) override;

  // --- the native ad ---
  void nativeAdDidFinishLoadingAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) override;
  void nativeAdDidFailToLoadRequiredAssets(const std::shared_ptr<ORVNativeAd>& nativeAd) override;

 private:
  std::shared_ptr<NSArray> formatParameters();

  std::weak_ptr<ORVAppEventAdLoaderDelegate> delegate_;
  std::shared_ptr<OPMBannerView> loadingBannerView_;
  std::shared_ptr<ORVNativeAd> loadingNativeAd_;
  std::optional<std::string> adUnitID_;
  std::weak_ptr<UIViewController> rootViewController_;
  std::set<std::string> adTypes_;
};
