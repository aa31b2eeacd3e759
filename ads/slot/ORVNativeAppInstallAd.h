#pragma once
// A native app-install ad (template "2"): headline, body, call to action,
// store, price, star rating, an icon and a main image. The headline, the
// call to action and the icon are what the application must read before
// impressions and clicks count; the icon is a download the ad cannot do
// without.

#include "ads/slot/ORVNativeAd.h"
#include "platform/foundation/NSDecimalNumber.h"

class ORVNativeAppInstallAd : public ORVNativeAd, public ORVAdLoading {
 public:
  // Nothing unless the dictionary makes a native ad with a headline, a call
  // to action and an icon URL.
  static std::shared_ptr<ORVNativeAd> initWithDictionary(const NSDictionary& dictionary);
  ORVNativeAppInstallAd() = default;
  NS_DECLARE_CLASS(ORVNativeAppInstallAd)

  const ORVAdLoadingClass& adLoadingClass() const override;
  static std::string requiredDelegateProtocol() { return "ORVNativeAppInstallAdLoaderDelegate"; }
  static std::shared_ptr<NSDictionary> requestParametersForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader);
  void didReceiveAdForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader) override;

  // Reading these marks them read.
  const std::optional<std::string>& headline() const;
  const std::optional<std::string>& callToAction() const;
  const UIImagePtr& icon() const;

  void setHeadline(const std::optional<std::string>& headline) { headline_ = headline; }
  void setCallToAction(const std::optional<std::string>& callToAction) { callToAction_ = callToAction; }
  void setIcon(const UIImagePtr& icon) { icon_ = icon; }
  const std::optional<std::string>& body() const { return body_; }
  void setBody(const std::optional<std::string>& body) { body_ = body; }
  const std::optional<std::string>& store() const { return store_; }
  void setStore(const std::optional<std::string>& store) { store_ = store; }
  const std::optional<std::string>& price() const { return price_; }
  void setPrice(const std::optional<std::string>& price) { price_ = price; }
  const UIImagePtr& image() const { return image_; }
  void setImage(const UIImagePtr& image) { image_ = image; }
  const std::shared_ptr<NSDecimalNumber>& starRating() const { return starRating_; }
  void setStarRating(const std::shared_ptr<NSDecimalNumber>& rating) { starRating_ = rating; }
  const NSURLPtr& imageURL() const { return imageURL_; }
  void setImageURL(const NSURLPtr& url) { imageURL_ = url; }
  const NSURLPtr& iconURL() const { return iconURL_; }
  void setIconURL(const NSURLPtr& url) { iconURL_ = url; }

  void beginLoadingAssets() override;
  bool assetIsValid(const std::string& assetID) const override;
  std::string clickActionTemplateID() const override { return "2"; }
  std::optional<std::set<std::string>> assetsRequiredToBeDisplayed() const override {
    return std::set<std::string>{"headline", "callToAction", "icon"};
  }

 protected:
  void setImageForAssetName(const std::string& assetName, const UIImagePtr& image) override;

 private:
  std::optional<std::string> headline_;
  std::optional<std::string> callToAction_;
  std::optional<std::string> body_;
  std::optional<std::string> store_;
  std::optional<std::string> price_;
  UIImagePtr icon_;
  UIImagePtr image_;
  std::shared_ptr<NSDecimalNumber> starRating_ = NSDecimalNumber::zero();
  NSURLPtr imageURL_;
  NSURLPtr iconURL_;
};
