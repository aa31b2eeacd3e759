#pragma once
// What the OPM road tests share: the scene with its loopback ad server, the
// application's listeners that write down what reaches them, and the
// requests the server recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/slot/OPMBannerView.h"
#include "ads/slot/OPMInterstitial.h"
#include "ads/slot/OPMRawHTMLAd.h"
#include "platform/foundation/LogCapture.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tools/adserver/AdServerOPM.h"

// Every app event of either format, as "name=info" ("name" alone without info).
class AppEventListener : public ORVAppEventDelegate {
 public:
  void adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>& banner, const std::string& name,
                                        const std::optional<std::string>& info) override {
    record(name, info);
    lastSender = banner.get();
  }
  void interstitialDidReceiveAppEventWithInfo(const std::shared_ptr<ORVInterstitial>& interstitial,
                                              const std::string& name,
                                              const std::optional<std::string>& info) override {
    record(name, info);
    lastSender = interstitial.get();
  }
  bool respondsToSelector(const std::string&) const override { return true; }

  std::vector<std::string> events;
  const void* lastSender = nullptr;

 private:
  void record(const std::string& name, const std::optional<std::string>& info) {
    events.push_back(info ? name + "=" + *info : name);
  }
};

// Takes every raw HTML ad it is offered and keeps it, with what it was asked.
class BannerRenderer : public OPMRawHTMLBannerViewDelegate {
 public:
  bool bannerViewShouldUseCustomRenderingForAdHTMLBaseURL(const std::shared_ptr<OPMBannerView>&,
                                                          const std::string& html, const NSURLPtr& baseURL) override {
    askedHTML = html;
    askedBaseURL = baseURL;
    return true;
  }
  void bannerViewRenderRawHTMLAd(const std::shared_ptr<OPMBannerView>&,
                                 const std::shared_ptr<OPMRawHTMLAd>& ad) override {
    rawAd = ad;
  }
  bool respondsToSelector(const std::string&) const override { return true; }

  std::optional<std::string> askedHTML;
  NSURLPtr askedBaseURL;
  std::shared_ptr<OPMRawHTMLAd> rawAd;
};

// Implements the render operation only, so it takes every raw HTML ad.
class InterstitialRenderer : public OPMRawHTMLInterstitialViewDelegate {
 public:
  void interstitialRenderRawHTMLAd(const std::shared_ptr<OPMInterstitial>&,
                                   const std::shared_ptr<OPMRawHTMLAd>& ad) override {
    rawAd = ad;
  }
  bool respondsToSelector(const std::string& name) const override { return name == kRenderRawHTMLAd; }
  std::shared_ptr<OPMRawHTMLAd> rawAd;
};

class OPMRoad : public ::testing::Test {
 protected:
  // The one ad request the server got; fails the test on any other count.
  AdServer::RecordedRequest onlyAdRequest() const {
    std::vector<AdServer::RecordedRequest> ads;
    for (const auto& recorded : scene.ads.server.requests()) {
      if (recorded.request.path == AdServer::kAdPath) ads.push_back(recorded);
    }
    EXPECT_EQ(ads.size(), 1u);
    return ads.empty() ? AdServer::RecordedRequest{} : ads.front();
  }
  std::string adRequestValue(const std::string& key) const {
    return adServerQueryValue(onlyAdRequest().request, key).value_or("<none>");
  }
  std::size_t pingsTo(const char* path) const { return scene.ads.server.requestsTo(path).size(); }
  // The root of the origin the ad came from.
  std::string adOriginRoot() const {
    const auto& server = scene.ads.server;
    return (onlyAdRequest().secure ? server.httpsOrigin() : server.httpOrigin()) + "/";
  }

  ViewabilityScene scene;
  LogCapture log;
};
