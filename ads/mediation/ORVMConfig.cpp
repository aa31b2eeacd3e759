/*
 * Turns a mediation response dictionary into a config object, or into nothing when the response
 * cannot be used. The factory method fills a fresh object and returns it after parseConfig
 * succeeds, so a half-filled one does not get out. Settings are optional and a missing one leaves
 * its default, while the list of networks is required. Ping lists are deep-copied on the way in.
 */
#include "ads/mediation/ORVMConfig.h"

#include <array>
#include <utility>

#include "ads/foundation/ORVDictionaryAdditions.h"
#include "ads/foundation/ORVMacros.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/mediation/ORVMJSONValues.h"
#include "platform/foundation/NSFormat.h"
#include "platform/foundation/NSString.h"

namespace {

struct NamedBannerSize {
  const char* adTypeName;
  ORVMAdSize size;
  // How the slot names the size in its messages.
  const char* sizeName;
};

constexpr std::array<NamedBannerSize, 6> kNamedBannerSizes = {{
    {"banner", {{320, 50}, 0}, "kORVAdSizeBanner"},
    {"largebanner", {{320, 100}, 0}, "kORVAdSizeLargeBanner"},
    {"mrec", {{300, 250}, 0}, "kORVAdSizeMediumRectangle"},
    {"fullbanner", {{468, 60}, 0}, "kORVAdSizeFullBanner"},
    {"leaderboard", {{728, 90}, 0}, "kORVAdSizeLeaderboard"},
    {"skyscraper", {{120, 600}, 0}, "kORVAdSizeSkyscraper"},
}};

std::shared_ptr<NSArray> arrayCopy(const std::shared_ptr<NSArray>& array) {
  // The cast holds because the deep copy of an array is an array; null stays null, which leaves
  // the list absent.
  return std::static_pointer_cast<NSArray>(ORVMDeepCopy(array));
}

}  // namespace

std::shared_ptr<ORVMConfig> ORVMConfig::initWithAppKeyConfigDictError(const std::string& appKey,
                                                                     const std::shared_ptr<NSDictionary>& configDict,
                                                                     std::shared_ptr<NSError>* error) {
  if (error) *error = nullptr;
  auto config = std::make_shared<ORVMConfig>();
  config->appKey_ = appKey;
  static const NSDictionary empty;
  // A null dictionary is parsed as an empty one and so fails for want of "ad_networks".
  if (!config->parseConfig(configDict ? *configDict : empty, error)) return nullptr;
  return config;
}

std::shared_ptr<ORVMAdType> ORVMConfig::adTypeFromString(const id& name) {
  // Names match exactly: "mrec" gives 300 x 250, while "MREC" or a value that is not text falls
  // through to the invalid size.
  if (auto text = as<NSString>(name)) {
    if (text->str() == "interstitial") return ORVMAdType::interstitialAdType();
    for (const auto& named : kNamedBannerSizes) {
      if (text->str() == named.adTypeName) return ORVMAdType::bannerAdTypeForSize(named.size, true, named.sizeName);
    }
  }
  return ORVMAdType::bannerAdTypeForSize(kORVMAdSizeInvalid, false, "kORVAdSizeInvalid");
}

std::shared_ptr<ORVMAdType> ORVMConfig::peekAdTypeFromConfig(const NSDictionary& configDict) {
  return adTypeFromString(configDict.objectForKey("ad_type"));
}

bool ORVMConfig::parseConfig(const NSDictionary& configDict, std::shared_ptr<NSError>* error) {
  adType_ = peekAdTypeFromConfig(configDict);
  if (auto settings = orv_objectForKey<NSDictionary>(configDict, "settings")) parseSettingsConfig(*settings);
  if (id qdata = configDict.objectForKey("qdata")) qdata_ = qdata->description();

  auto networks = orv_objectForKey<NSArray>(configDict, "ad_networks");
  // An empty array passes and gives a config without networks; no array at all is an error.
  if (!networks) {
    if (error) *error = ORVRequestError::errorWithCode(kORVErrorMediationDataError);
    return false;
  }
  for (const auto& entry : *networks) {
    auto networkDict = as<NSDictionary>(entry);
    if (!networkDict) continue;
    std::shared_ptr<NSError> networkError;
    auto network = ORVMAdNetworkConfig::initWithDictionary(*networkDict, &networkError);
    if (network) adNetworkConfigs_->addObject(network);
    if (!networkError) continue;
    // An adapter error is logged and the remaining networks are still read; any other error
    // rejects the whole response, networks already added included.
    if (networkError->code() == kORVErrorMediationAdapterError) {
      ORVMacros::pubLog(stringWithFormat("%@", networkError->localizedDescription()));
      continue;
    }
    if (error) *error = networkError;
    return false;
  }
  return true;
}

void ORVMConfig::parseSettingsConfig(const NSDictionary& settings) {
  // The setter turns very long intervals into 0: 29999 stays, 45000 becomes 0.
  if (auto refresh = ORVMIntegerValue(settings.objectForKey("refresh"))) setRefreshInterval(*refresh);
  if (auto timeout = ORVMIntegerValue(settings.objectForKey("ad_network_timeout_millis"))) {
    // 2500 becomes 2.5 s; dividing by 1000.0 keeps the fraction.
    adNetworkTimeout_ = *timeout / 1000.0;
  }
  if (auto animation = ORVMIntegerValue(settings.objectForKey("ad_transition_anim"))) {
    // A value out of range, such as 9, keeps the current type, 8 by default.
    if (*animation >= 0 && *animation <= 8) bannerAnimationType_ = *animation;
  }
  if (auto urls = orv_objectForKey<NSArray>(settings, "imp_urls")) setImpressionURLs(urls);
  if (auto urls = orv_objectForKey<NSArray>(settings, "click_urls")) setClickURLs(urls);
  if (auto urls = orv_objectForKey<NSArray>(settings, "nofill_urls")) setNoFillURLs(urls);
}

// Copied deeply, so later changes to the caller's array do not reach the config.
void ORVMConfig::setImpressionURLs(const std::shared_ptr<NSArray>& urls) { impressionURLs_ = arrayCopy(urls); }

void ORVMConfig::setClickURLs(const std::shared_ptr<NSArray>& urls) { clickURLs_ = arrayCopy(urls); }

void ORVMConfig::setNoFillURLs(const std::shared_ptr<NSArray>& urls) { noFillURLs_ = arrayCopy(urls); }

std::string ORVMConfig::description() const {
  // The app key, the network timeout and the ping lists are left out of the text.
  std::string settings = stringWithFormat("qdata:%@ adTypeString:%@ refresh:%f transition:%ld",
                                          qdata_ ? id(NSStr(*qdata_)) : id(), adType_, refreshInterval_,
                                          bannerAnimationType_);
  return stringWithFormat("%@:\n%@ ad_networks:%@", NSObject::description(), settings, adNetworkConfigs_);
}
