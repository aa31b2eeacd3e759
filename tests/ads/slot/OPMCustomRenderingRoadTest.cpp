// Ads the application renders itself, from end to end with the loopback ad
// server: what it reports while it is being handed the ad reaches the
// server, and only a page of the slot's own that never finishes loading
// runs into the render time limit, never an ad the application renders.
#include "ads/foundation/ORVRequestError.h"
#include "tools/adserver/AdServerText.h"
#include "tests/ads/slot/OPMRoad.h"

namespace {

// Reports an impression and a click from inside the render call, as a
// renderer that shows the ad at once does.
class ReportingBannerRenderer : public BannerRenderer {
 public:
  void bannerViewRenderRawHTMLAd(const std::shared_ptr<OPMBannerView>& banner,
                                 const std::shared_ptr<OPMRawHTMLAd>& ad) override {
    BannerRenderer::bannerViewRenderRawHTMLAd(banner, ad);
    ad->recordImpression();
    ad->recordClick();
  }
};

class ReportingInterstitialRenderer : public InterstitialRenderer {
 public:
  void interstitialRenderRawHTMLAd(const std::shared_ptr<OPMInterstitial>& interstitial,
                                   const std::shared_ptr<OPMRawHTMLAd>& ad) override {
    InterstitialRenderer::interstitialRenderRawHTMLAd(interstitial, ad);
    ad->recordImpression();
    ad->recordClick();
  }
};

class BannerOutcomes : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { ++received; }
  void adViewDidFailToReceiveAdWithError(const std::shared_ptr<ORVBannerView>&,
                                         const std::shared_ptr<NSError>& error) override {
    failureCodes.push_back(error ? error->code() : -1);
  }
  int received = 0;
  std::vector<long long> failureCodes;
};

class OPMCustomRenderingRoad : public OPMRoad {
 protected:
  template <typename Banner>
  std::shared_ptr<Banner> placeBanner(const std::shared_ptr<Banner>& banner,
                                      const std::shared_ptr<ORVBannerViewDelegate>& delegate) {
    banner->setRootViewController(scene.rootController);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->setDelegate(delegate);
    scene.rootView()->addSubview(banner);
    return banner;
  }
  // The ad's pings the server got: impression, manual impression, click.
  std::vector<std::size_t> adPings() const {
    return {pingsTo(AdServer::kImpressionPath), pingsTo(kManualImpressionPath), pingsTo(AdServer::kClickPath)};
  }
  bool pingedOnceEach() const { return adPings() == std::vector<std::size_t>{1, 1, 1}; }
};

TEST_F(OPMCustomRenderingRoad, ReportsMadeWhileTheBannerHandsTheAdOverArePinged) {
  scene.ads.server.setAdResponse(opmRawHTMLAd());
  auto renderer = std::make_shared<ReportingBannerRenderer>();
  auto banner = placeBanner(OPMBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100)),
                            std::make_shared<BannerOutcomes>());
  banner->setRawHTMLBannerViewDelegate(renderer);
  banner->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return renderer->rawAd != nullptr; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_TRUE(runMainLoopUntil([&] { return pingedOnceEach(); }, kViewabilityDeadline))
      << testing::PrintToString(adPings());
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kClickPath)[0].target, std::string(AdServer::kClickPath) + "?ad=1");
  EXPECT_EQ(banner->slot()->state(), ORVSlotStateRenderingAd);
  banner->removeFromSuperview();
}

TEST_F(OPMCustomRenderingRoad, ReportsMadeWhileTheInterstitialHandsTheAdOverArePinged) {
  scene.ads.server.setAdResponse(opmRawHTMLAd());
  auto renderer = std::make_shared<ReportingInterstitialRenderer>();
  auto interstitial = OPMInterstitial::init();
  interstitial->setAdUnitID(std::string("ov-app-pub-1/3"));
  interstitial->setRawHTMLInterstitialDelegate(renderer);
  interstitial->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return renderer->rawAd != nullptr; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  ASSERT_TRUE(runMainLoopUntil([&] { return pingedOnceEach(); }, kViewabilityDeadline))
      << testing::PrintToString(adPings());
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kClickPath)[0].target, std::string(AdServer::kClickPath) + "?ad=1");
}

// Two banners side by side: one whose ad the application renders and never
// reports finished, one whose page waits for a picture the server never
// sends. Only the page fails, as a network error, after the limit.
TEST_F(OPMCustomRenderingRoad, TheRenderLimitFailsOnlyAPageThatNeverFinishesLoading) {
  constexpr double kPastTheRenderLimit = 45;
  scene.ads.server.queueAdResponse(opmRawHTMLAd());
  auto renderer = std::make_shared<BannerRenderer>();
  auto rendered = std::make_shared<BannerOutcomes>();
  auto custom = placeBanner(OPMBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100)), rendered);
  custom->setRawHTMLBannerViewDelegate(renderer);
  custom->loadRequest(ORVRequest::request());
  ASSERT_TRUE(runMainLoopUntil([&] { return renderer->rawAd != nullptr; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());

  AdServer::Response hungPage = AdServer::htmlAd();
  for (auto& piece : hungPage.pieces) {
    piece = replacingAll(std::move(piece), "</body>", "<img src=\"{{HTTP_ORIGIN}}/never.png\"></body>");
  }
  scene.ads.server.setResponseForPath("/never.png", AdServer::neverAnswers());
  scene.ads.server.queueAdResponse(hungPage);
  auto hung = std::make_shared<BannerOutcomes>();
  auto plain = placeBanner(ORVBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 200)), hung);
  plain->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return !hung->failureCodes.empty(); }, kPastTheRenderLimit));
  EXPECT_EQ(hung->failureCodes, std::vector<long long>{kORVErrorNetworkError});
  EXPECT_EQ(hung->received, 0);
  runMainLoopFor(0.5);
  EXPECT_TRUE(rendered->failureCodes.empty()) << "the application renders it as long as it takes";
  EXPECT_EQ(custom->slot()->state(), ORVSlotStateRenderingAd);

  renderer->rawAd->finishedRenderingAdView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 50)));
  EXPECT_EQ(custom->slot()->state(), ORVSlotStateValidAd);
  custom->removeFromSuperview();
  plain->removeFromSuperview();
}

}  // namespace
