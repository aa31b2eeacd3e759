// The OPM banner from end to end with the loopback ad server: the
// creative's app events reaching the application, manual impressions asked
// for and pinged on the application's word, a size the server chose among
// the banner's valid sizes, and a raw HTML ad rendered by the application
// whose impression, click and end of rendering reach the server and the slot.
#include "tests/ads/slot/OPMRoad.h"

namespace {

// Counts the ads received. One instance serves every banner of a test, so a test that loads more
// than once has to reset the count.
class ReceivedAds : public ORVBannerViewDelegate {
 public:
  void adViewDidReceiveAd(const std::shared_ptr<ORVBannerView>&) override { ++received; }
  int received = 0;
};

// Keeps the size announced and, beside it, the size the banner had at that moment, which together
// show whether the notice came before the change.
class SizeListener : public ORVAdSizeDelegate {
 public:
  void adViewWillChangeAdSizeTo(const std::shared_ptr<ORVBannerView>& banner, ORVAdSize size) override {
    notices.push_back(size);
    // Read during the callback on purpose; later the banner would already report the new size.
    sizeBefore = banner->adSize();
  }
  std::vector<ORVAdSize> notices;
  ORVAdSize sizeBefore{};
};

class OPMBannerRoad : public OPMRoad {
 protected:
  // Makes a banner ready to load but does not load it, so a test can still set options that must
  // precede the request. The origin (0, 100) is relied on by the frame check in the size test.
  // Each test removes its banner when done.
  std::shared_ptr<OPMBannerView> placeBanner() {
    auto banner = OPMBannerView::initWithAdSizeOrigin(kORVAdSizeBanner, CGPointMake(0, 100));
    banner->setRootViewController(scene.rootController);
    banner->setAdUnitID(std::string("ov-app-pub-1/2"));
    banner->setDelegate(ads);
    scene.rootView()->addSubview(banner);
    return banner;
  }

  std::shared_ptr<ReceivedAds> ads = std::make_shared<ReceivedAds>();
};

TEST_F(OPMBannerRoad, AppEventsReachTheDelegateAndTheManualImpressionWaitsForTheApplication) {
  // An event without a value is heard as its bare name, so the pair gives "color=deep red" and
  // "ready", in that order.
  scene.ads.server.setAdResponse(opmAppEventAd({{"color", "deep red"}, {"ready", std::nullopt}}));
  auto listener = std::make_shared<AppEventListener>();
  auto banner = placeBanner();
  banner->setAppEventDelegate(listener);
  // Has to come before loadRequest, since the choice travels in the request as d_imp_hdr.
  banner->setEnableManualImpressions(true);
  banner->loadRequest(ORVRequest::request());

  ASSERT_TRUE(runMainLoopUntil([&] { return listener->events.size() == 2; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  EXPECT_EQ(listener->events, (std::vector<std::string>{"color=deep red", "ready"}));
  EXPECT_EQ(listener->lastSender, banner.get());
  EXPECT_EQ(adRequestValue("d_imp_hdr"), "1") << "the request asks for manual impressions";

  // The ad must have arrived before the absence of a ping says anything about waiting for the
  // application.
  ASSERT_TRUE(runMainLoopUntil([&] { return ads->received == 1; }, kViewabilityDeadline));
  EXPECT_EQ(pingsTo(kManualImpressionPath), 0u) << "only the application says when";
  banner->recordImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return pingsTo(kManualImpressionPath) == 1; }, kViewabilityDeadline));
  EXPECT_EQ(scene.ads.server.requestsTo(kManualImpressionPath)[0].target, std::string(kManualImpressionPath) + "?ad=1");
  banner->removeFromSuperview();
}

TEST_F(OPMBannerRoad, TheServersSizeIsTakenOnlyWhenItIsValidAndTheSizeDelegateHearsFirst) {
  struct Case {
    const char* serverSize;
    bool taken;
  };
  // 300x250 is among the valid sizes set below and 728x90 is not, so one answer resizes the banner
  // and the other leaves it alone.
  for (const Case& c : {Case{"300x250", true}, Case{"728x90", false}}) {
    SCOPED_TRACE(c.serverSize);
    scene.ads.server.setAdResponse(opmSizedAd(c.serverSize));
    auto sizes = std::make_shared<SizeListener>();
    auto banner = placeBanner();
    banner->setAdSizeDelegate(sizes);
    // The list is passed as pointers and ended by the null.
    banner->setValidAdSizesWithSizes({&kORVAdSizeBanner, &kORVAdSizeMediumRectangle, nullptr});
    // The server's record grows over both rounds, so the count is taken relative to this one.
    const std::size_t requestsBefore = scene.ads.server.requestsTo(AdServer::kAdPath).size();
    // Without the reset the second round's wait would be satisfied at once by the first round's
    // ad.
    ads->received = 0;
    banner->loadRequest(ORVRequest::request());

    ASSERT_TRUE(runMainLoopUntil([&] { return ads->received == 1; }, kViewabilityDeadline))
        << testing::PrintToString(log.lines());
    const auto adRequests = scene.ads.server.requestsTo(AdServer::kAdPath);
    ASSERT_EQ(adRequests.size(), requestsBefore + 1) << "a new size is taken without a new request";
    // The request offers every valid size, in the order given and joined by a bar.
    EXPECT_EQ(adServerQueryValue(adRequests.back(), "sz"), "320x50|300x250");
    if (c.taken) {
      ASSERT_EQ(sizes->notices.size(), 1u);
      EXPECT_TRUE(ORVAdSizesEqual(sizes->notices[0], kORVAdSizeMediumRectangle));
      EXPECT_TRUE(ORVAdSizesEqual(sizes->sizeBefore, kORVAdSizeBanner)) << "told before the change";
      EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeMediumRectangle));
      // The origin stays at (0, 100); only width and height change.
      EXPECT_EQ(banner->frame(), CGRectMake(0, 100, 300, 250));
    } else {
      // The ad itself was received all the same; only its size was turned down, without a notice.
      EXPECT_TRUE(sizes->notices.empty());
      EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeBanner));
    }
    banner->removeFromSuperview();
  }
}

TEST_F(OPMBannerRoad, ARawHTMLAdIsRenderedByTheApplicationWhichReportsBackThroughIt) {
  scene.ads.server.setAdResponse(opmRawHTMLAd());
  auto renderer = std::make_shared<BannerRenderer>();
  auto banner = placeBanner();
  banner->setRawHTMLBannerViewDelegate(renderer);
  banner->loadRequest(ORVRequest::request());

  // The wait is for the renderer to be handed the ad, as the slot does not count it as valid until
  // the application reports that rendering is finished.
  ASSERT_TRUE(runMainLoopUntil([&] { return renderer->rawAd != nullptr; }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  const auto rawAd = renderer->rawAd;
  EXPECT_EQ(rawAd->adHTML(), opmRawHTML());
  ASSERT_TRUE(rawAd->adBaseURL());
  EXPECT_EQ(rawAd->adBaseURL()->absoluteString(), adOriginRoot());
  EXPECT_EQ(renderer->askedHTML, opmRawHTML());
  EXPECT_EQ(renderer->askedBaseURL->absoluteString(), adOriginRoot());
  auto slot = banner->slot();
  EXPECT_EQ(slot->state(), ORVSlotStateRenderingAd);
  EXPECT_FALSE(slot->reloadable()) << "an ad the application renders is not refreshed";
  EXPECT_EQ(slot->webView()->request(), nullptr) << "nothing goes into the banner's own web view";

  // One call sends two pings, the manual impression and the ordinary one, so both are awaited
  // together.
  rawAd->recordImpression();
  ASSERT_TRUE(runMainLoopUntil([&] { return pingsTo(kManualImpressionPath) == 1 && pingsTo(AdServer::kImpressionPath) == 1; },
                               kViewabilityDeadline));
  rawAd->recordClick();
  ASSERT_TRUE(runMainLoopUntil([&] { return pingsTo(AdServer::kClickPath) == 1; }, kViewabilityDeadline));
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kClickPath)[0].target, std::string(AdServer::kClickPath) + "?ad=1");

  // Handing over the finished view is what moves the slot from rendering to valid. The state is
  // checked with no wait in between, so the change has to happen within the call.
  rawAd->finishedRenderingAdView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 50)));
  EXPECT_EQ(slot->state(), ORVSlotStateValidAd);
  runMainLoopFor(0.2);
  // After a further 0.2 seconds the first ad request is still the only one, so finishing the
  // rendering set off no new load.
  EXPECT_EQ(scene.ads.server.requestsTo(AdServer::kAdPath).size(), 1u);
  banner->removeFromSuperview();
}

}  // namespace
