#pragma once
// One native ad: the parts the application lays out itself, the downloads
// of its images and of its click-handling script, and its impressions and
// clicks. A click is not opened here: it becomes a call of the script that
// a hidden banner holds, so that the banner's own click road (pings, the
// opener, the in-app browser) does the work.
//
// Made by the native ad loaders from the server's configuration; the content
// and app-install subclasses add their assets. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ads/slot/ORVAdLoading.h"
#include "ads/slot/ORVBannerViewDelegate.h"
#include "ads/slot/ORVNativeAdDelegate.h"
#include "ads/slot/ORVNativeAdLoadDelegate.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/NSURLResponse.h"

class OPMBannerView;

// Where the click-handling script lives on the ad script host.
inline constexpr const char kORVNativeAdClickScriptPath[] = "/mads/static/mad/sdk/native/native_ads.js";

class ORVNativeAd : public NSObject, public ORVBannerViewDelegate {
 public:
  // A native ad is only ever made from a configuration.
  static std::shared_ptr<ORVNativeAd> init() { return nullptr; }
  // The ad of the class that the configuration's format and template name,
  // from {"local": {"ad_unit_id", "root_view_controller"}, "native_ad": the
  // configuration}; nothing when no class takes it or it lacks what the
  // class requires.
  static std::shared_ptr<ORVNativeAd> nativeAdWithDictionary(const NSDictionary& dictionary);
  ~ORVNativeAd() override;
  NS_DECLARE_CLASS(ORVNativeAd)

  // The class side of the ad's own class.
  virtual const ORVAdLoadingClass& adLoadingClass() const = 0;

  std::shared_ptr<ORVNativeAdDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ORVNativeAdDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<ORVNativeAdLoadDelegate> loadingDelegate() const { return loadingDelegate_.lock(); }
  void setLoadingDelegate(const std::shared_ptr<ORVNativeAdLoadDelegate>& delegate) { loadingDelegate_ = delegate; }
  const std::optional<std::string>& adUnitID() const { return adUnitID_; }
  void setAdUnitID(const std::optional<std::string>& adUnitID) { adUnitID_ = adUnitID; }
  const std::shared_ptr<NSDictionary>& adConfiguration() const { return adConfiguration_; }
  const std::set<std::string>& impressionTrackingURLs() const { return impressionTrackingURLs_; }
  const std::set<std::string>& thirdPartyClickTrackingURLs() const { return thirdPartyClickTrackingURLs_; }
  const std::string& orvaneClickTrackingURLString() const { return orvaneClickTrackingURLString_; }
  const std::shared_ptr<NSArray>& clickActions() const { return clickActions_; }
  const std::optional<std::string>& clickHandlingJavaScript() const { return clickHandlingJavaScript_; }
  const std::shared_ptr<OPMBannerView>& clickHandlingBannerView() const { return clickHandlingBannerView_; }
  const std::set<std::string>& readAssets() const { return readAssets_; }
  const std::set<std::string>& requestedAssets() const { return requestedAssets_; }
  const std::set<std::string>& completedAssets() const { return completedAssets_; }
  bool failedToLoadRequiredAssets() const { return failedToLoadRequiredAssets_; }

  // The click-handling script, then the class's images; the loading
  // delegate hears once how it went.
  virtual void beginLoadingAssets();
  // Pings the impression URLs (again on every call) once the assets that
  // must be displayed have been read; otherwise logs the refusal.
  void recordImpression();
  // Hands the click on the asset to the click-handling script once the
  // assets that must be displayed have been read; otherwise logs the refusal.
  void performClickOnAsset(const std::string& assetID);
  // Whether the identifier names one of the class's assets.
  virtual bool assetIsValid(const std::string& assetID) const;
  virtual std::string clickActionTemplateID() const { return ""; }
  // The assets the application must have read before impressions and clicks.
  virtual std::optional<std::set<std::string>> assetsRequiredToBeDisplayed() const { return std::nullopt; }
  // Those and the click-handling script: the downloads the ad cannot do without.
  std::set<std::string> requiredAssets() const;

  // --- the hidden banner's events ---
  // The click page has loaded: the clicks made before go to it, in order.
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>& view, const NSErrorPtr& error) override;
  void adViewWillPresentScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewWillDismissScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewDidDismissScreen(const std::shared_ptr<ORVBannerView>& view) override;
  void adViewWillLeaveApplication(const std::shared_ptr<ORVBannerView>& view) override;

 protected:
  ORVNativeAd() = default;
  // The common part of making an ad; false when the dictionary lacks the
  // local values, the configuration or the click tracking URL.
  bool initWithDictionary(const NSDictionary& dictionary);
  // The getters of the assets that must be displayed call this.
  void markAssetWithSelectorAsRead(const std::string& assetName) const { readAssets_.insert(assetName); }
  // Downloads the image and hands it to setImageForAssetName.
  void loadImageWithURL(const NSURLPtr& url, const std::string& assetName);
  virtual void setImageForAssetName(const std::string& assetName, const UIImagePtr& image) = 0;
  // The configuration's text under the key, when it is one.
  std::optional<std::string> configurationString(const std::string& key) const;
  // The URL in the "url" of the configuration's object under the key.
  NSURLPtr configurationImageURL(const std::string& key) const;

 private:
  using CompletionHandler = std::function<void(ORVNativeAd& ad, const std::shared_ptr<NSURLResponse>& response,
                                               const std::shared_ptr<NSData>& data, const NSErrorPtr& error)>;
  void loadContentAtURL(const NSURLPtr& url, const std::string& assetName, CompletionHandler completion);
  void configureClickHandlingBannerViewWithClickHandlingJavaScript(const std::string& script, const NSURLPtr& scriptURL);
  void finishedLoadingAssetWithName(const std::string& assetName);
  void failedToLoadAssetWithName(const std::string& assetName);
  bool requiredAssetsHaveBeenRead() const;
  void tellDelegate(void (ORVNativeAdDelegate::*operation)(const std::shared_ptr<ORVNativeAd>&));
  void handClickToClickPage(const std::string& call);

  std::weak_ptr<ORVNativeAdDelegate> delegate_;
  std::weak_ptr<ORVNativeAdLoadDelegate> loadingDelegate_;
  std::optional<std::string> adUnitID_;
  std::shared_ptr<NSDictionary> adConfiguration_;
  std::set<std::string> impressionTrackingURLs_;
  std::set<std::string> thirdPartyClickTrackingURLs_;
  std::string orvaneClickTrackingURLString_;
  std::shared_ptr<NSArray> clickActions_;
  std::optional<std::string> clickHandlingJavaScript_;
  std::shared_ptr<OPMBannerView> clickHandlingBannerView_;
  mutable std::set<std::string> readAssets_;
  std::set<std::string> requestedAssets_;
  std::set<std::string> completedAssets_;
  bool failedToLoadRequiredAssets_ = false;
  bool clickPageIsReady_ = false;
  // The script calls of clicks made before the click page had loaded.
  std::vector<std::string> clicksAwaitingClickPage_;
};
