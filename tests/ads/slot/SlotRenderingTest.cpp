/*
 * Follows server answers from a slot's load to what the owner and the web view get to see. The
 * headers and the body decide the road: HTML goes into the web view, a native answer fails, custom
 * rendering is offered to the owner first, and a mediation answer starts mediating. Most tests
 * load a ready-made answer, run the main loop until a slot state or an owner event shows the
 * outcome, and then check the error, the reload timer and the web view. A few skip the fetch and
 * call the slot directly or fail within the load call.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVMacros.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/slot/SlotRoadTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Keeps the logged lines so a test can look for an exact one. The checker is installed through a
// static call, so the test that sets it also has to take it away.
class LogRecorder : public ORVLogChecker {
 public:
  void message(const std::string& text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class SlotRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    slot = bannerSlotOwnedBy(owner);
  }

  // Passes false for auto refresh. Tests below still expect a reload timer once the answer or
  // setReloadInterval has given an interval.
  void load(const std::shared_ptr<ORVRequest>& request) { slot->loadRequestAutoRefresh(request, false); }

  // The fetcher reports after the load call has returned.
  bool waitForState(long state) {
    return runMainLoopUntil([&] { return slot->state() == state; }, 5);
  }
  // Returns at once if an earlier event is still in the owner's list, because nothing here clears
  // it between loads.
  bool waitForEvent() {
    return runMainLoopUntil([&] { return !owner->events.empty(); }, 5);
  }

  std::shared_ptr<SlotRoadOwner> owner = std::make_shared<SlotRoadOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotRendering, ReadyMadeHTMLAdGoesIntoTheWebViewWithItsHeaders) {
  load(readyMadeAdRequest("  <html><body>ad</body></html>\n",
                          {{"X-Orma-Refresh-Rate", "30"}, {"X-Orma-Disable-Activation-And-Scroll", "1"}}));
  EXPECT_EQ(slot->state(), ORVSlotStateFetchingAd);

  ASSERT_TRUE(waitForState(ORVSlotStateRenderingAd));
  ASSERT_EQ(owner->receivedAdViews.size(), 1u);
  // The owner is handed the web view when rendering starts, before it hears of success or failure;
  // the event list is still empty at the end of this test.
  EXPECT_EQ(owner->receivedAdViews[0], slot->webView());
  EXPECT_FALSE(slot->webView()->scrollEnabled());
  // The refresh header's "30" becomes the interval, and the timer is already set while the ad is
  // still rendering.
  EXPECT_EQ(slot->reloadInterval(), 30);
  EXPECT_NE(slot->reloadTimer(), nullptr);
  ASSERT_NE(slot->loadingAd(), nullptr);
  EXPECT_EQ(slot->loadingAd()->responseType(), ORVAdResponseTypeHTML);
  EXPECT_TRUE(owner->events.empty());
}

TEST_F(SlotRendering, HTMLOfOnlyWhiteSpaceFailsAsNoFillWithoutTouchingTheWebView) {
  // White space around markup was accepted in the test above; here nothing is left once it is
  // ignored, so the answer counts as no ad.
  load(readyMadeAdRequest(" \n\t \r\n "));

  ASSERT_TRUE(waitForEvent());
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].name, "failed");
  EXPECT_EQ(owner->events[0].stateThen, ORVSlotStateFailed);
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorNoFill);
  // No request in the web view shows that the blank page was never loaded into it.
  EXPECT_EQ(slot->webView()->request(), nullptr);
  EXPECT_TRUE(owner->receivedAdViews.empty());
  EXPECT_EQ(slot->reloadTimer(), nullptr);
}

// Every case announces 300x250 to a 320x50 slot. A resize needs a banner slot and an owner that
// lists exactly that size. The interstitial row lists it as well, so it differs from the resized
// row only in the ad type.
TEST_F(SlotRendering, AnnouncedSizeResizesOnlyAnOwnerThatListsIt) {
  const struct {
    const char* name;
    bool interstitial;
    // std::nullopt stands for an owner that names no valid sizes at all, which is not the same as
    // an empty list.
    std::optional<std::vector<ORVAdSize>> sizes;
    bool resized;
  } cases[] = {
      {"owner without valid sizes", false, std::nullopt, false},
      {"owner listing the size", false, std::vector<ORVAdSize>{kORVAdSizeBanner, kORVAdSizeMediumRectangle}, true},
      {"owner not listing the size", false, std::vector<ORVAdSize>{kORVAdSizeBanner}, false},
      {"interstitial", true, std::vector<ORVAdSize>{kORVAdSizeBanner, kORVAdSizeMediumRectangle}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto caseSlot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
    auto caseOwner = std::make_shared<SlotRoadOwner>();
    caseOwner->own(*caseSlot, caseOwner);
    caseOwner->sizes = c.sizes;
    // With these bounds the web view's frame tells the outcomes apart: 300x250 after a resize,
    // otherwise the 320x50 the slot was created with.
    caseOwner->ownBounds = CGRectMake(0, 0, 300, 250);
    // A slot whose type is never set serves as the interstitial, so that case just leaves out this
    // call.
    if (!c.interstitial) {
      caseSlot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), false);
    }

    caseSlot->loadRequestAutoRefresh(readyMadeAdRequest("<p>ad</p>", {{"X-Orma-Ad-Size", "300x250"}}), false);
    ASSERT_TRUE(runMainLoopUntil([&] { return caseSlot->state() == ORVSlotStateRenderingAd; }, 5));

    EXPECT_EQ(caseOwner->resizeNotices.size(), c.resized ? 1u : 0u);
    ASSERT_EQ(caseOwner->adoptedSizes.size(), c.resized ? 1u : 0u);
    if (c.resized) {
      EXPECT_TRUE(ORVAdSizesEqual(caseOwner->adoptedSizes[0].first, kORVAdSizeMediumRectangle));
      EXPECT_FALSE(caseOwner->adoptedSizes[0].second);
      EXPECT_TRUE(CGRectEqualToRect(caseSlot->webView()->frame(), CGRectMake(0, 0, 300, 250)));
    } else {
      EXPECT_TRUE(CGRectEqualToRect(caseSlot->webView()->frame(), CGRectMake(0, 0, 320, 50)));
    }
    // The announced size must be cleared whether or not it was adopted, so it cannot carry over
    // into the next load.
    EXPECT_TRUE(CGSizeEqualToSize(caseSlot->newAdSize(), CGSizeZero));
  }
}

// Native ads come through a creative's app events: a native answer is
// nothing the slot can show. Its load fails with a clear error, the refresh
// the server asked for goes on, and the next request is taken.
TEST_F(SlotRendering, ANativeResponseFailsTheLoadAndTheRefreshGoesOn) {
  load(readyMadeAdRequest(
      "{}", {{"X-Orma-Native", "1"}, {"Content-Type", "application/json"}, {"X-Orma-Refresh-Rate", "30"}}));
  ASSERT_TRUE(waitForEvent());
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].name, "failed");
  EXPECT_EQ(owner->events[0].stateThen, ORVSlotStateFailed);
  ASSERT_TRUE(owner->events[0].error);
  EXPECT_EQ(owner->events[0].error->domain(), "com.orvane.ads");
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorServerError);
  EXPECT_EQ(owner->events[0].error->localizedFailureReason(),
            "The server answered with a native ad, which this ad slot cannot show.");
  EXPECT_EQ(slot->reloadInterval(), 30);
  EXPECT_NE(slot->reloadTimer(), nullptr) << "the refresh goes on";
  EXPECT_TRUE(owner->receivedAdViews.empty());

  // The failure above is still in the owner's list, so this load is awaited by state; waiting for
  // an event would succeed immediately.
  load(readyMadeAdRequest("<p>ad</p>"));
  EXPECT_TRUE(waitForState(ORVSlotStateRenderingAd)) << "the next request is taken";
}

TEST_F(SlotRendering, CustomRenderingGoesToTheOwnerOrFallsBackToHTML) {
  const Headers headers = {{"X-Orma-Custom-Rendering-Allowed", "1"}};

  // An owner that declines is asked once, and the ad then takes the ordinary HTML road.
  owner->rendersItself = false;
  load(readyMadeAdRequest("<p>ad</p>", headers));
  ASSERT_TRUE(waitForState(ORVSlotStateRenderingAd));
  EXPECT_EQ(owner->customRenderingQuestions, 1);
  EXPECT_EQ(slot->loadingAd()->responseType(), ORVAdResponseTypeHTML);
  EXPECT_TRUE(slot->reloadable());

  // A second slot with its own owner starts with a question count of zero and an empty web view,
  // so the checks below cannot pick up traces of the first load.
  auto ownSlot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
  auto renderingOwner = std::make_shared<SlotRoadOwner>();
  renderingOwner->own(*ownSlot, renderingOwner);
  renderingOwner->rendersItself = true;
  ownSlot->loadRequestAutoRefresh(readyMadeAdRequest("<p>ad</p>", headers), false);
  // The question is the only signal to wait for: when the owner renders the ad itself, the slot
  // stays in the fetching state and sends no event.
  ASSERT_TRUE(runMainLoopUntil([&] { return renderingOwner->customRenderingQuestions == 1; }, 5));
  EXPECT_EQ(ownSlot->state(), ORVSlotStateFetchingAd);
  // Once the owner has taken over the ad, the slot neither counts as reloadable nor sets a timer.
  EXPECT_FALSE(ownSlot->reloadable());
  EXPECT_EQ(ownSlot->reloadTimer(), nullptr);
  EXPECT_EQ(ownSlot->webView()->request(), nullptr);
  EXPECT_TRUE(renderingOwner->events.empty());
  // The owner's impressions and clicks ping this ad's URLs.
  ASSERT_TRUE(ownSlot->ad());
  EXPECT_EQ(ownSlot->ad()->adHTML(), "<p>ad</p>");
  // The ad has moved from loadingAd to ad, although the web view never received it.
  EXPECT_FALSE(ownSlot->loadingAd());
}

TEST_F(SlotRendering, MediationResponseWithoutAValidTypeMediatesForTheSlotsType) {
  auto log = std::make_shared<LogRecorder>();
  ORVMacros::setLogChecker(log);
  // An empty no-fill list: the exhausted waterfall pings nobody.
  load(readyMadeAdRequest(R"({"ad_networks": [], "settings": {"refresh": 45, "nofill_urls": []}})",
                          {{"X-Orma-Mediation", "1"}, {"Content-Type", "application/json"}}));
  ASSERT_TRUE(runMainLoopUntil([&] { return slot->isMediating(); }, 5));
  ORVMacros::setLogChecker(nullptr);

  // The answer has no ad_type. The warning must name the slot's own banner type, which shows that
  // this type was used in its place.
  const std::string expected = "Warning: mediated ad type is unknown or invalid. Resetting type to " +
                               ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner)->description() + ".";
  EXPECT_NE(std::find(log->lines.begin(), log->lines.end(), expected), log->lines.end());
  // This interval comes from "refresh" in the JSON settings, not from the refresh header used in
  // the HTML tests.
  EXPECT_EQ(slot->reloadInterval(), 45);
}

TEST_F(SlotRendering, MediationConfigurationThatDoesNotParseFailsWithoutReload) {
  // This is well-formed JSON, but it has no ad_networks key. An empty list would be a valid
  // configuration, as the test above shows; a missing one is a data error.
  load(readyMadeAdRequest(R"({"settings": {}})", {{"X-Orma-Mediation", "1"}, {"Content-Type", "application/json"}}));
  ASSERT_TRUE(waitForEvent());
  EXPECT_EQ(owner->events[0].name, "failed");
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorMediationDataError);
  EXPECT_EQ(slot->state(), ORVSlotStateFailed);
  EXPECT_EQ(slot->reloadTimer(), nullptr);
  EXPECT_FALSE(slot->isMediating());
}

TEST_F(SlotRendering, UnusableResponseTypeAtDispatchFailsAsInternalErrorAndReloads) {
  // No server answer supplies an interval here, so it is set by hand to let the failure schedule a
  // reload.
  slot->setReloadInterval(30);
  // Calls the fetcher's callback directly with a newly made ad that never got a usable response
  // type. The failure is reported within the call, so no wait is needed.
  slot->adFetcherDidFetchAd(nullptr, std::make_shared<ORVAd>());
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorInternalError);
  EXPECT_NE(slot->reloadTimer(), nullptr);
}

TEST_F(SlotRendering, ScriptAdWithoutHTMLFailsAndCancels) {
  auto ad = NSMutableDictionary::dictionary();
  // The ad claims to be a script and has a URL but no HTML. That is caught while loading, before
  // anything is fetched, so the checks follow without running the main loop.
  ad->setObjectForKey(NSNumber::numberWithBool(true), "ad_is_javascript");
  ad->setObjectForKey(NSStr("http://ads.example.test/ad"), "ad_url");
  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(ad, "_ad");
  slot->setReloadInterval(30);
  load(requestWithExtras(parameters));

  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorNetworkError);
  EXPECT_EQ(owner->events[0].error->localizedFailureReason(), "Empty ad HTML.");
  // The cancel reached the slot before the owner heard of the failure.
  EXPECT_EQ(owner->events[0].stateThen, ORVSlotStateIdle);
}

TEST_F(SlotRendering, ValidSizeCheckComparesWidthHeightAndFlags) {
  const std::vector<ORVAdSize> valid = {kORVAdSizeBanner, kORVAdSizeMediumRectangle};
  EXPECT_TRUE(ORVSlot::validateAdResponseWithAdSizeAndValidAdSizes(kORVAdSizeMediumRectangle, valid));
  EXPECT_FALSE(ORVSlot::validateAdResponseWithAdSizeAndValidAdSizes(kORVAdSizeLeaderboard, valid));
  // Same 320x50 as the banner in the list; only the flags differ, and that alone makes it invalid.
  EXPECT_FALSE(ORVSlot::validateAdResponseWithAdSizeAndValidAdSizes(ORVAdSize{{320, 50}, kORVAdSizeFlagCustom}, valid));
  // An empty list admits no size; it does not mean that any size will do.
  EXPECT_FALSE(ORVSlot::validateAdResponseWithAdSizeAndValidAdSizes(kORVAdSizeBanner, {}));
}

}  // namespace
