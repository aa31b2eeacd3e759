// The OPM banner on its own slot: its initializers, valid sizes, manual
// impressions, app events and the decision to hand an ad to the
// application's renderer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/slot/OPMBannerView.h"
#include "ads/slot/OPMRawHTMLAd.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSFormat.h"

namespace {

// Drives an OPM banner with no server and no load: the tests build a banner, call its
// slot-delegate methods by hand with the banner's own slot, and check what reaches the recording
// delegates and how the slot is left. The banner consults respondsToSelector before it calls a
// delegate, so constructor flags let one class stand for delegates that implement different
// operations. A hand-off runs from the ad built by rawAd(), through the renderer's answer, to the
// OPMRawHTMLAd the renderer keeps, whose calls go back to the banner.
class RecordingAppEventDelegate : public ORVAppEventDelegate {
 public:
  explicit RecordingAppEventDelegate(bool answersBanner) : answersBanner_(answersBanner) {}
  void adViewDidReceiveAppEventWithInfo(const std::shared_ptr<ORVBannerView>& banner, const std::string& name,
                                        const std::optional<std::string>& info) override {
    events.push_back(name + "=" + info.value_or("(none)"));
    // A bare pointer is enough to compare identity, and it does not prolong the banner's life.
    lastBanner = banner.get();
  }
  // The method above exists either way; this answer alone decides whether the delegate claims to
  // implement it.
  bool respondsToSelector(const std::string& name) const override {
    return answersBanner_ && name == kAdViewDidReceiveAppEvent;
  }
  std::vector<std::string> events;
  ORVBannerView* lastBanner = nullptr;

 private:
  bool answersBanner_;
};

class RecordingSizeDelegate : public ORVAdSizeDelegate {
 public:
  void adViewWillChangeAdSizeTo(const std::shared_ptr<ORVBannerView>& banner, ORVAdSize size) override {
    sizes.push_back(size);
    bannerSizeThen = banner->adSize();
  }
  std::vector<ORVAdSize> sizes;
  ORVAdSize bannerSizeThen{};
};

// A renderer that implements the operations it is told to.
class Renderer : public OPMRawHTMLBannerViewDelegate, public NSObject {
 public:
  // answersShouldUse and answersRender decide which operations are claimed. shouldUse is the
  // answer given if the question is put, so it has no effect when answersShouldUse is false.
  Renderer(bool answersShouldUse, bool shouldUse, bool answersRender)
      : answersShouldUse_(answersShouldUse), shouldUse_(shouldUse), answersRender_(answersRender) {}
  bool bannerViewShouldUseCustomRenderingForAdHTMLBaseURL(const std::shared_ptr<OPMBannerView>&,
                                                          const std::string& html, const NSURLPtr& baseURL) override {
    askedHTML = html;
    askedBaseURL = baseURL;
    return shouldUse_;
  }
  void bannerViewRenderRawHTMLAd(const std::shared_ptr<OPMBannerView>&,
                                 const std::shared_ptr<OPMRawHTMLAd>& ad) override {
    rawAd = ad;
  }
  bool respondsToSelector(const std::string& name) const override {
    return (answersShouldUse_ && name == kShouldUseCustomRendering) || (answersRender_ && name == kRenderRawHTMLAd);
  }
  std::string description() const override { return "<Renderer>"; }

  // Has no value until the question is put, which keeps "never asked" apart from "asked about an
  // empty page".
  std::optional<std::string> askedHTML;
  NSURLPtr askedBaseURL;
  // Owning the ad keeps it alive after the render call returns, even past the end of its banner,
  // which the last test relies on.
  std::shared_ptr<OPMRawHTMLAd> rawAd;

 private:
  bool answersShouldUse_;
  bool shouldUse_;
  bool answersRender_;
};

std::shared_ptr<ORVAd> rawAd(const char* html, const char* baseURL) {
  auto ad = std::make_shared<ORVAd>();
  ad->setAdHTML(html);
  ad->setAdBaseURL(NSURL::URLWithString(baseURL));
  return ad;
}

TEST(OPMBannerView, TheBannerInitializersMakeOPMBanners) {
  auto banner = OPMBannerView::initWithAdSizeOrigin(kORVAdSizeMediumRectangle, CGPointMake(0, 20));
  ASSERT_TRUE(banner);
  EXPECT_EQ(banner->frame(), CGRectMake(0, 20, 300, 250));
  // The cast selects the banner's ORVSlotDelegate base, so that both sides are pointers of the
  // same type to the same subobject.
  EXPECT_EQ(banner->slot()->slotDelegate().get(), static_cast<ORVSlotDelegate*>(banner.get()))
      << "the slot asks the OPM banner its questions";
  EXPECT_EQ(banner->className(), "OPMBannerView");
  EXPECT_TRUE(OPMBannerView::initWithFrame(CGRectMake(0, 0, 320, 50)));
  EXPECT_TRUE(OPMBannerView::init());

  // The capture starts only here, so the count covers the refused size and nothing the
  // initializers above may have logged. The second refusal comes after the count is checked.
  LogCapture log;
  EXPECT_FALSE(OPMBannerView::initWithAdSize(kORVAdSizeInvalid));
  EXPECT_EQ(log.lines().size(), 1u) << "an invalid size is logged as for any banner";
  EXPECT_FALSE(OPMBannerView::initWithFrameAdSize(CGRectZero, kORVAdSizeInvalid));
}

TEST(OPMBannerView, ValidSizesKeepTheirOrderUpToTheFirstNullAndStartUnset) {
  auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  EXPECT_FALSE(banner->validAdSizes()) << "no sizes until they are set";

  // The list ends at its first null, so the banner size behind it is not taken.
  banner->setValidAdSizesWithSizes({nullptr, &kORVAdSizeBanner});
  ASSERT_TRUE(banner->validAdSizes());
  EXPECT_TRUE(banner->validAdSizes()->empty()) << "a null first size leaves an empty list, not none";

  const ORVAdSize custom = ORVAdSizeFromCGSize(CGSizeMake(250, 90));
  // Sizes are passed by address and the null closes the list: three come before it, so three are
  // kept, in the order given.
  banner->setValidAdSizesWithSizes({&kORVAdSizeMediumRectangle, &kORVAdSizeBanner, &custom, nullptr});
  const auto sizes = banner->validAdSizes();
  ASSERT_EQ(sizes->size(), 3u);
  EXPECT_TRUE(ORVAdSizesEqual((*sizes)[0], kORVAdSizeMediumRectangle));
  EXPECT_TRUE(ORVAdSizesEqual((*sizes)[1], kORVAdSizeBanner));
  EXPECT_TRUE(ORVAdSizesEqual((*sizes)[2], custom));
}

TEST(OPMBannerView, ResizeTakesTheSizeWithoutARequestOrTheSizeDelegate) {
  auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  auto sizeDelegate = std::make_shared<RecordingSizeDelegate>();
  banner->setAdSizeDelegate(sizeDelegate);
  // With an ad unit in place, a missing one cannot be the reason that no request starts below.
  banner->setAdUnitID("unit");

  banner->resize(kORVAdSizeMediumRectangle);
  EXPECT_TRUE(ORVAdSizesEqual(banner->adSize(), kORVAdSizeMediumRectangle));
  EXPECT_EQ(banner->frame().size, CGSizeMake(300, 250));
  EXPECT_EQ(banner->slot()->state(), ORVSlotStateIdle) << "no request started";
  EXPECT_TRUE(sizeDelegate->sizes.empty());

  // The slot's notice of a server-chosen size goes to the size delegate.
  banner->slotWillResizeToAdSize(banner->slot().get(), kORVAdSizeBanner);
  ASSERT_EQ(sizeDelegate->sizes.size(), 1u);
  EXPECT_TRUE(ORVAdSizesEqual(sizeDelegate->sizes[0], kORVAdSizeBanner));
}

TEST(OPMBannerView, ManualImpressionsAreTheSlotsFlag) {
  auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  EXPECT_FALSE(banner->enableManualImpressions());
  // Written through the banner and read from the slot, then the other way round. A copy kept in
  // the banner would still say true at the end.
  banner->setEnableManualImpressions(true);
  EXPECT_TRUE(banner->slot()->manualImpressionsEnabled());
  banner->slot()->setManualImpressionsEnabled(false);
  EXPECT_FALSE(banner->enableManualImpressions());
}

TEST(OPMBannerView, AppEventsReachOnlyADelegateThatAnswersTheBannerOperation) {
  auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  banner->slotDidReceiveAppEventWithInfo(banner->slot().get(), "dropped", "no delegate");

  // This delegate has the method but denies it, so its empty list shows that the banner asks
  // before it calls.
  auto deaf = std::make_shared<RecordingAppEventDelegate>(false);
  banner->setAppEventDelegate(deaf);
  banner->slotDidReceiveAppEventWithInfo(banner->slot().get(), "dropped", std::nullopt);
  EXPECT_TRUE(deaf->events.empty());

  auto listener = std::make_shared<RecordingAppEventDelegate>(true);
  banner->setAppEventDelegate(listener);
  banner->slotDidReceiveAppEventWithInfo(banner->slot().get(), "color", "red");
  banner->slotDidReceiveAppEventWithInfo(banner->slot().get(), "bare", std::nullopt);
  // Missing info arrives as no value and is written "(none)"; an empty string would have given
  // "bare=".
  EXPECT_EQ(listener->events, (std::vector<std::string>{"color=red", "bare=(none)"}));
  EXPECT_EQ(listener->lastBanner, banner.get());
}

TEST(OPMBannerView, TheCustomRenderingDecisionFollowsTheRenderersAnswers) {
  struct Case {
    const char* name;
    bool hasRenderer, answersShouldUse, shouldUse, answersRender;
    bool expected, handedOver, logged;
  };
  // A renderer that does not claim the question but claims the render operation takes the ad: the
  // fourth row has shouldUse false and still expects true. expected and handedOver part only in
  // the last row, where the renderer accepts but has no operation to receive the ad.
  const Case cases[] = {
      {"no renderer", false, false, false, false, false, false, false},
      {"renderer declines", true, true, false, true, false, false, false},
      {"renderer accepts", true, true, true, true, true, true, false},
      {"render operation only takes every ad", true, false, false, true, true, true, false},
      {"no render operation is logged, still custom", true, true, true, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
    // Made even for the row that does not attach it, so the checks below can show that nothing
    // reached it.
    auto renderer = std::make_shared<Renderer>(c.answersShouldUse, c.shouldUse, c.answersRender);
    if (c.hasRenderer) banner->setRawHTMLBannerViewDelegate(renderer);
    LogCapture log;

    const bool custom = banner->slotShouldUseCustomRenderingForAd(
        banner->slot().get(), rawAd("<p>raw</p>", "http://ads.example.test:8123/deep/under/page.html?q=1"));

    EXPECT_EQ(custom, c.expected);
    // The decision itself moves the slot: a custom ad puts it into the rendering state at once,
    // while a declined one leaves it idle as it was.
    EXPECT_EQ(banner->slot()->state(), custom ? ORVSlotStateRenderingAd : ORVSlotStateIdle);
    EXPECT_EQ(renderer->rawAd != nullptr, c.handedOver);
    // Only a renderer that is attached and claims the question has been asked; for the others
    // askedHTML has no value.
    if (c.answersShouldUse && c.hasRenderer) {
      EXPECT_EQ(renderer->askedHTML, "<p>raw</p>");
      ASSERT_TRUE(renderer->askedBaseURL);
      // The base URL is cut to the root of its origin: "/deep/under/page.html?q=1" goes, while
      // scheme, host and port 8123 stay.
      EXPECT_EQ(renderer->askedBaseURL->absoluteString(), "http://ads.example.test:8123/");
    }
    if (renderer->rawAd) {
      EXPECT_EQ(renderer->rawAd->adHTML(), "<p>raw</p>");
      EXPECT_EQ(renderer->rawAd->adBaseURL()->absoluteString(), "http://ads.example.test:8123/");
      EXPECT_EQ(renderer->rawAd->delegate().get(), static_cast<OPMRawHTMLAdDelegate*>(banner.get()));
    }
    if (c.logged) {
      // The banner's part of the message is formatted from the object itself, and "<Renderer>"
      // comes from the description() override above.
      EXPECT_EQ(log.lines(), std::vector<std::string>{stringWithFormat(
                                 "<Orvane> Ignoring delegate callback. Delegate does not conform to "
                                 "OPMRawHTMLAdDelegate.\nBanner view: %@\nDelegate: <Renderer>",
                                 banner)});
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
  }
}

TEST(OPMBannerView, FinishedRenderingMakesTheSlotValid) {
  auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
  auto renderer = std::make_shared<Renderer>(false, true, true);
  banner->setRawHTMLBannerViewDelegate(renderer);
  // The hand-off has to succeed first, because rawAd is null until then and the next line
  // dereferences it. This renderer does not claim the question, so the ad is taken without asking.
  ASSERT_TRUE(banner->slotShouldUseCustomRenderingForAd(banner->slot().get(), rawAd("<p/>", "http://a.test/x/")));
  renderer->rawAd->finishedRenderingAdView(nullptr);
  EXPECT_EQ(banner->slot()->state(), ORVSlotStateValidAd);
}

TEST(OPMRawHTMLAd, HasNoEmptyFormAndReportsNowhereOnceItsBannerIsGone) {
  EXPECT_FALSE(OPMRawHTMLAd::init());
  auto renderer = std::make_shared<Renderer>(false, true, true);
  {
    // The inner scope ends the test's only strong reference to the banner, while the renderer
    // outside it goes on holding the ad. The ad's delegate then reads as null, so the ad does not
    // keep its banner alive.
    auto banner = OPMBannerView::initWithAdSize(kORVAdSizeBanner);
    banner->setRawHTMLBannerViewDelegate(renderer);
    banner->slotShouldUseCustomRenderingForAd(banner->slot().get(), rawAd("<p/>", "http://a.test/x/"));
  }
  ASSERT_TRUE(renderer->rawAd);
  EXPECT_FALSE(renderer->rawAd->delegate());
  // With no delegate left these calls have nowhere to report; the test asks only that they return.
  renderer->rawAd->recordImpression();
  renderer->rawAd->recordClick();
  renderer->rawAd->finishedRenderingAdView(nullptr);
}

}  // namespace
