/*
 * Builds a content ad from a server dictionary, requests its main image and logo, and passes the
 * ad to the loader's delegate. Creation fills the texts and URLs, and the pictures arrive later
 * through setImageForAssetName. The headline and body getters also mark those assets as read, so
 * they are more than plain accessors.
 */
#include "ads/slot/ORVNativeContentAd.h"

#include "ads/slot/ORVAdLoader.h"

NS_REGISTER_CLASS(NSClassDescription::of<ORVNativeContentAd, ORVNativeAd>()
                      .factory([] { return id(); })
                      .protocols({"ORVAdLoading"}));

std::shared_ptr<ORVNativeAd> ORVNativeContentAd::initWithDictionary(const NSDictionary& dictionary) {
  auto ad = std::make_shared<ORVNativeContentAd>();
  if (!ad->ORVNativeAd::initWithDictionary(dictionary)) return nullptr;
  ad->headline_ = ad->configurationString("headline");
  ad->body_ = ad->configurationString("body");
  ad->callToAction_ = ad->configurationString("call_to_action");
  // Two keys differ from the fields they fill: "attribution" gives the advertiser and
  // "secondary_image" the logo URL.
  ad->advertiser_ = ad->configurationString("attribution");
  ad->imageURL_ = ad->configurationImageURL("image");
  ad->logoURL_ = ad->configurationImageURL("secondary_image");
  // Neither picture is required here, unlike the icon of an app-install ad.
  if (!ad->headline_ || !ad->body_) return nullptr;
  return ad;
}

const ORVAdLoadingClass& ORVNativeContentAd::adLoadingClass() const { return ORVAdLoadingClassOf<ORVNativeContentAd>(); }

std::shared_ptr<NSDictionary> ORVNativeContentAd::requestParametersForAdLoader(const std::shared_ptr<ORVAdLoader>&) {
  return NSDictionary::withStringKeys({{"format", NSNumber::numberWithInt(1)}});
}

void ORVNativeContentAd::didReceiveAdForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader) {
  // A missing delegate and one that does not implement the content ad protocol both end as null
  // here, and the ad is then not announced.
  auto delegate = std::dynamic_pointer_cast<ORVNativeContentAdLoaderDelegate>(adLoader->delegate());
  if (delegate) delegate->adLoaderDidReceiveNativeContentAd(adLoader, self<ORVNativeContentAd>());
}

const std::optional<std::string>& ORVNativeContentAd::headline() const {
  markAssetWithSelectorAsRead("headline");
  return headline_;
}

const std::optional<std::string>& ORVNativeContentAd::body() const {
  markAssetWithSelectorAsRead("body");
  return body_;
}

void ORVNativeContentAd::beginLoadingAssets() {
  ORVNativeAd::beginLoadingAssets();
  // An absent URL starts no download, and the matching image stays empty.
  if (imageURL_) loadImageWithURL(imageURL_, "image");
  if (logoURL_) loadImageWithURL(logoURL_, "logo");
}

bool ORVNativeContentAd::assetIsValid(const std::string& assetID) const {
  static const std::set<std::string> valid = {"1001", "1002", "1003", "1004", "1005", "1006"};
  return valid.contains(assetID);
}

void ORVNativeContentAd::setImageForAssetName(const std::string& assetName, const UIImagePtr& image) {
  // A name other than "image" or "logo" is ignored.
  if (assetName == "image") image_ = image;
  if (assetName == "logo") logo_ = image;
}
