#pragma once
// The whole of a mediation response: its ad type, settings, ping templates
// and the ad networks in the server's order.

#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/ORVMAdNetworkConfig.h"
#include "ads/mediation/ORVMAdType.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSError.h"

class ORVMConfig : public NSObject {
 public:
  // Nothing, with the error, when the response is unusable (code 7).
  static std::shared_ptr<ORVMConfig> initWithAppKeyConfigDictError(const std::string& appKey,
                                                                    const std::shared_ptr<NSDictionary>& configDict,
                                                                    std::shared_ptr<NSError>* error);

  // The ad type named by "ad_type"; a banner of the invalid size for an
  // unknown or missing name.
  static std::shared_ptr<ORVMAdType> peekAdTypeFromConfig(const NSDictionary& configDict);
  static std::shared_ptr<ORVMAdType> adTypeFromString(const id& name);

  NS_DECLARE_CLASS(ORVMConfig)
  std::string description() const override;

  const std::shared_ptr<NSMutableArray>& adNetworkConfigs() const { return adNetworkConfigs_; }
  double refreshInterval() const { return refreshInterval_; }
  // 30000 s or more means no refresh.
  void setRefreshInterval(double seconds) { refreshInterval_ = seconds >= 30000 ? 0 : seconds; }
  long long bannerAnimationType() const { return bannerAnimationType_; }
  void setBannerAnimationType(long long type) { bannerAnimationType_ = type; }
  double adNetworkTimeout() const { return adNetworkTimeout_; }
  void setAdNetworkTimeout(double seconds) { adNetworkTimeout_ = seconds; }
  // Absent lists ping the built-in template; empty lists ping nothing.
  std::shared_ptr<NSArray> impressionURLs() const { return impressionURLs_; }
  void setImpressionURLs(const std::shared_ptr<NSArray>& urls);
  std::shared_ptr<NSArray> clickURLs() const { return clickURLs_; }
  void setClickURLs(const std::shared_ptr<NSArray>& urls);
  std::shared_ptr<NSArray> noFillURLs() const { return noFillURLs_; }
  void setNoFillURLs(const std::shared_ptr<NSArray>& urls);
  const std::optional<std::string>& qdata() const { return qdata_; }
  void setQdata(std::optional<std::string> qdata) { qdata_ = std::move(qdata); }
  const std::shared_ptr<ORVMAdType>& adType() const { return adType_; }
  void setAdType(const std::shared_ptr<ORVMAdType>& adType) { adType_ = adType; }
  const std::string& appKey() const { return appKey_; }
  void setAppKey(std::string appKey) { appKey_ = std::move(appKey); }

 private:
  bool parseConfig(const NSDictionary& configDict, std::shared_ptr<NSError>* error);
  void parseSettingsConfig(const NSDictionary& settings);

  std::shared_ptr<NSMutableArray> adNetworkConfigs_ = NSMutableArray::array();
  double refreshInterval_ = 0;
  long long bannerAnimationType_ = 8;
  double adNetworkTimeout_ = 10.0;
  std::shared_ptr<NSArray> impressionURLs_;
  std::shared_ptr<NSArray> clickURLs_;
  std::shared_ptr<NSArray> noFillURLs_;
  std::optional<std::string> qdata_;
  std::shared_ptr<ORVMAdType> adType_;
  std::string appKey_;
};
