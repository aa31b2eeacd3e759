#pragma once
// A native content ad (template "1"): headline, body, call to action, the
// advertiser, a main image and a logo. Reading the headline and the body is
// what the application must do before impressions and clicks count.

#include "ads/slot/ORVNativeAd.h"

class ORVNativeContentAd : public ORVNativeAd, public ORVAdLoading {
 public:
  // Nothing unless the dictionary makes a native ad with a headline and a body.
  static std::shared_ptr<ORVNativeAd> initWithDictionary(const NSDictionary& dictionary);
  ORVNativeContentAd() = default;
  NS_DECLARE_CLASS(ORVNativeContentAd)

  const ORVAdLoadingClass& adLoadingClass() const override;
  static std::string requiredDelegateProtocol() { return "ORVNativeContentAdLoaderDelegate"; }
  static std::shared_ptr<NSDictionary> requestParametersForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader);
  void didReceiveAdForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader) override;

  // Reading these marks them read.
  const std::optional<std::string>& headline() const;
  const std::optional<std::string>& body() const;

  void setHeadline(const std::optional<std::string>& headline) { headline_ = headline; }
  void setBody(const std::optional<std::string>& body) { body_ = body; }
  const std::optional<std::string>& callToAction() const { return callToAction_; }
  void setCallToAction(const std::optional<std::string>& callToAction) { callToAction_ = callToAction; }
  const std::optional<std::string>& advertiser() const { return advertiser_; }
  const UIImagePtr& image() const { return image_; }
  void setImage(const UIImagePtr& image) { image_ = image; }
  const UIImagePtr& logo() const { return logo_; }
  void setLogo(const UIImagePtr& logo) { logo_ = logo; }
  const NSURLPtr& imageURL() const { return imageURL_; }
  void setImageURL(const NSURLPtr& url) { imageURL_ = url; }
  const NSURLPtr& logoURL() const { return logoURL_; }
  void setLogoURL(const NSURLPtr& url) { logoURL_ = url; }

  void beginLoadingAssets() override;
  bool assetIsValid(const std::string& assetID) const override;
  std::string clickActionTemplateID() const override { return "1"; }
  std::optional<std::set<std::string>> assetsRequiredToBeDisplayed() const override {
    return std::set<std::string>{"headline", "body"};
  }

 protected:
  void setImageForAssetName(const std::string& assetName, const UIImagePtr& image) override;

 private:
  std::optional<std::string> headline_;
  std::optional<std::string> body_;
  std::optional<std::string> callToAction_;
  std::optional<std::string> advertiser_;
  UIImagePtr image_;
  UIImagePtr logo_;
  NSURLPtr imageURL_;
  NSURLPtr logoURL_;
};
