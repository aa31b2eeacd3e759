#pragma once
// What the native ad tests share: a key window with a root view controller,
// the loopback ad server as the ad server and the ad script host, a
// publisher delegate that adopts both native ad protocols and writes down
// what it hears, and native ads made from the server's configurations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/foundation/ORVJSONAdditions.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/slot/OPMBannerView.h"
#include "ads/slot/ORVAdLoader.h"
#include "ads/slot/ORVNativeAppInstallAd.h"
#include "ads/slot/ORVNativeContentAd.h"
#include "platform/foundation/LogCapture.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tools/adserver/AdServerNative.h"
#include "tools/adserver/AdServerText.h"

class RecordingAdLoaderDelegate : public ORVNativeContentAdLoaderDelegate, public ORVNativeAppInstallAdLoaderDelegate {
 public:
  void adLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAdLoader>& loader, const NSErrorPtr& error) override {
    errors.push_back(error);
    loadsLeftAtOutcome.push_back(loader->appEventAdLoaders().size());
  }
  void adLoaderDidReceiveNativeContentAd(const std::shared_ptr<ORVAdLoader>& loader,
                                         const std::shared_ptr<ORVNativeContentAd>& ad) override {
    contentAds.push_back(ad);
    loadsLeftAtOutcome.push_back(loader->appEventAdLoaders().size());
  }
  void adLoaderDidReceiveNativeAppInstallAd(const std::shared_ptr<ORVAdLoader>& loader,
                                            const std::shared_ptr<ORVNativeAppInstallAd>& ad) override {
    appInstallAds.push_back(ad);
    loadsLeftAtOutcome.push_back(loader->appEventAdLoaders().size());
  }
  std::size_t outcomes() const { return errors.size() + contentAds.size() + appInstallAds.size(); }

  std::vector<NSErrorPtr> errors;
  std::vector<std::shared_ptr<ORVNativeContentAd>> contentAds;
  std::vector<std::shared_ptr<ORVNativeAppInstallAd>> appInstallAds;
  // How many loads the loader still kept as it told each outcome.
  std::vector<std::size_t> loadsLeftAtOutcome;
};

class ContentOnlyAdLoaderDelegate : public ORVNativeContentAdLoaderDelegate {
 public:
  void adLoaderDidFailToReceiveAdWithError(const std::shared_ptr<ORVAdLoader>&, const NSErrorPtr& error) override {
    errors.push_back(error);
  }
  void adLoaderDidReceiveNativeContentAd(const std::shared_ptr<ORVAdLoader>&,
                                         const std::shared_ptr<ORVNativeContentAd>&) override {}
  std::vector<NSErrorPtr> errors;
};

class RecordingNativeAdLoadDelegate : public ORVNativeAdLoadDelegate {
 public:
  void nativeAdDidFinishLoadingAssets(const std::shared_ptr<ORVNativeAd>&) override { ++finished; }
  void nativeAdDidFailToLoadRequiredAssets(const std::shared_ptr<ORVNativeAd>&) override { ++failed; }
  int finished = 0;
  int failed = 0;
};

// The screens a native ad's clicks open, as its delegate heard of them.
class RecordingNativeAdDelegate : public ORVNativeAdDelegate {
 public:
  void nativeAdWillPresentScreen(const std::shared_ptr<ORVNativeAd>&) override { calls.push_back("willPresent"); }
  void nativeAdWillDismissScreen(const std::shared_ptr<ORVNativeAd>&) override { calls.push_back("willDismiss"); }
  void nativeAdDidDismissScreen(const std::shared_ptr<ORVNativeAd>&) override { calls.push_back("didDismiss"); }
  void nativeAdWillLeaveApplication(const std::shared_ptr<ORVNativeAd>&) override { calls.push_back("willLeave"); }
  std::vector<std::string> calls;
};

class NativeAdScene : public ::testing::Test {
 protected:
  static constexpr const char* kAdUnitID = "ov-app-pub-1/native";

  void SetUp() override { ORVServerHosts::setAdScriptHost(server().plainHost()); }

  AdServer& server() { return scene.ads.server; }

  // The server's configuration text as it serves it, for ad number 1.
  std::string served(const std::string& json) {
    return replacingAll(replacingAll(json, "{{HTTP_ORIGIN}}", server().httpOrigin()), "{{AD_ID}}", "1");
  }
  std::shared_ptr<NSMutableDictionary> configurationOf(const std::string& adJSON) {
    auto decoded = std::dynamic_pointer_cast<NSDictionary>(orv_decodedJSONObject(served(adJSON), nullptr));
    return decoded ? decoded->mutableCopy() : nullptr;
  }
  // What the loaders make a native ad from.
  std::shared_ptr<NSDictionary> adDictionary(const std::shared_ptr<NSDictionary>& configuration) {
    auto local = NSDictionary::withStringKeys({{"ad_unit_id", NSStr(kAdUnitID)}, {"root_view_controller", scene.rootController}});
    return NSDictionary::withStringKeys({{"local", local}, {"native_ad", configuration}});
  }
  std::shared_ptr<ORVNativeAd> nativeAdOf(const std::string& adJSON) {
    return ORVNativeAd::nativeAdWithDictionary(*adDictionary(configurationOf(adJSON)));
  }
  // The ad, its assets loaded (or failed) as the loading delegate heard.
  template <class Ad>
  std::shared_ptr<Ad> loadedAd(const std::string& adJSON) {
    auto ad = std::dynamic_pointer_cast<Ad>(nativeAdOf(adJSON));
    EXPECT_TRUE(ad);
    if (!ad) return nullptr;
    ad->setLoadingDelegate(loading);
    ad->beginLoadingAssets();
    EXPECT_TRUE(runMainLoopUntil([&] { return loading->finished + loading->failed > 0; }, kViewabilityDeadline));
    return ad;
  }
  std::size_t requestsTo(const char* path) { return server().requestsTo(path).size(); }

  ViewabilityScene scene;
  LogCapture log;
  std::shared_ptr<RecordingNativeAdLoadDelegate> loading = std::make_shared<RecordingNativeAdLoadDelegate>();
};
