/*
 * Builds an app-install ad from a server dictionary, starts its image downloads and hands the ad
 * to the loader's delegate. The dictionary supplies texts and image URLs first; the images stay
 * empty until setImageForAssetName stores them. Reading the headline, call to action or icon
 * through its getter also records the read.
 */
#include "ads/slot/ORVNativeAppInstallAd.h"

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/slot/ORVAdLoader.h"

NS_REGISTER_CLASS(NSClassDescription::of<ORVNativeAppInstallAd, ORVNativeAd>()
                      .factory([] { return id(); })
                      .protocols({"ORVAdLoading"}));

std::shared_ptr<ORVNativeAd> ORVNativeAppInstallAd::initWithDictionary(const NSDictionary& dictionary) {
  auto ad = std::make_shared<ORVNativeAppInstallAd>();
  // The qualified call reaches the base version, which the static function of the same name hides;
  // unqualified, it would call this function again.
  if (!ad->ORVNativeAd::initWithDictionary(dictionary)) return nullptr;
  ad->headline_ = ad->configurationString("headline");
  ad->callToAction_ = ad->configurationString("call_to_action");
  ad->body_ = ad->configurationString("body");
  ad->store_ = ad->configurationString("store");
  ad->price_ = ad->configurationString("price");
  ad->imageURL_ = ad->configurationImageURL("image");
  ad->iconURL_ = ad->configurationImageURL("app_icon");
  // The rating goes through its text form to become a decimal. When it is missing or does not
  // parse, the field keeps its initial zero.
  if (auto rating = orv_objectForKey<NSNumber>(*ad->adConfiguration(), "rating")) {
    if (auto decimal = NSDecimalNumber::decimalNumberWithString(rating->stringValue())) ad->starRating_ = decimal;
  }
  // Only these three are required; an ad without a main image, price or rating is still made.
  if (!ad->headline_ || !ad->callToAction_ || !ad->iconURL_) return nullptr;
  return ad;
}

const ORVAdLoadingClass& ORVNativeAppInstallAd::adLoadingClass() const {
  return ORVAdLoadingClassOf<ORVNativeAppInstallAd>();
}

std::shared_ptr<NSDictionary> ORVNativeAppInstallAd::requestParametersForAdLoader(const std::shared_ptr<ORVAdLoader>&) {
  return NSDictionary::withStringKeys({{"format", NSNumber::numberWithInt(2)}});
}

void ORVNativeAppInstallAd::didReceiveAdForAdLoader(const std::shared_ptr<ORVAdLoader>& adLoader) {
  // The cast gives null both when the loader has no delegate and when the delegate does not take
  // app-install ads; neither is told.
  auto delegate = std::dynamic_pointer_cast<ORVNativeAppInstallAdLoaderDelegate>(adLoader->delegate());
  if (delegate) delegate->adLoaderDidReceiveNativeAppInstallAd(adLoader, self<ORVNativeAppInstallAd>());
}

const std::optional<std::string>& ORVNativeAppInstallAd::headline() const {
  markAssetWithSelectorAsRead("headline");
  return headline_;
}

const std::optional<std::string>& ORVNativeAppInstallAd::callToAction() const {
  markAssetWithSelectorAsRead("callToAction");
  return callToAction_;
}

const UIImagePtr& ORVNativeAppInstallAd::icon() const {
  markAssetWithSelectorAsRead("icon");
  return icon_;
}

void ORVNativeAppInstallAd::beginLoadingAssets() {
  ORVNativeAd::beginLoadingAssets();
  // The names "image" and "icon" are the ones setImageForAssetName compares with, so both places
  // must change together.
  if (imageURL_) loadImageWithURL(imageURL_, "image");
  if (iconURL_) loadImageWithURL(iconURL_, "icon");
}

bool ORVNativeAppInstallAd::assetIsValid(const std::string& assetID) const {
  static const std::set<std::string> valid = {"2001", "2002", "2003", "2004", "2005", "2006", "2007", "2008"};
  return valid.contains(assetID);
}

void ORVNativeAppInstallAd::setImageForAssetName(const std::string& assetName, const UIImagePtr& image) {
  if (assetName == "image") image_ = image;
  if (assetName == "icon") icon_ = image;
}
