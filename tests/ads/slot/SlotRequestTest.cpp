/*
 * Checks how a slot asks for an ad: the parameters it builds, and how it takes the answer of the
 * SDK-core page. The tests play the page themselves. A load or willRequestAdURL makes a request
 * pending, and then answer() or one of the page failure calls settles it; without a pending
 * request these are dropped, so the order matters. Application statistics and user defaults are
 * shared by the whole process, so tests drain, reset or remove what they touch there.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "ads/screens/ORVPublisherToolbarCredentials.h"
#include "ads/slot/ORVSlot.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/ads/slot/SlotRoadTestSupport.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

class SlotRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Statistics other tests left pending are not this slot's to report.
    ORVApplication::sharedApplication()->pendingAdStatistics();
    slot = makeSlot(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), owner);
  }

  // The owner is attached before the type is set. An interstitial type is never passed to the
  // slot, because a slot without a set type already acts as one; the argument then only decides
  // that the call is skipped.
  static std::shared_ptr<ORVSlot> makeSlot(const std::shared_ptr<ORVAdType>& type,
                                           const std::shared_ptr<SlotRoadOwner>& slotOwner) {
    auto made = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
    slotOwner->own(*made, slotOwner);
    if (!type->isInterstitial()) made->setAdTypeAndReloadRequest(type, false);
    return made;
  }

  static bool has(const NSDictionary& parameters, const char* key) { return parameters.objectForKey(key) != nullptr; }
  static std::string text(const NSDictionary& parameters, const char* key) {
    auto value = parameters.objectForKey(key);
    return value ? value->description() : "<none>";
  }

  // Answers the slot's pending request as the SDK-core page does.
  void answer(const std::vector<std::pair<std::string, std::string>>& entries) {
    auto userInfo = NSMutableDictionary::dictionary();
    for (const auto& [key, value] : entries) userInfo->setObjectForKey(NSStr(value), key);
    // Calls the handler directly instead of posting the notification, so the slot has taken the
    // answer when this returns. A fetch started by it still reports later.
    slot->loadAdURL(NSNotification::notificationWithName("loadAdURL", nullptr, userInfo));
  }

  // The requests the tests start go to the loopback; only the tests answer.
  SilentAdServer ads;
  std::shared_ptr<SlotRoadOwner> owner = std::make_shared<SlotRoadOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotRequest, PlacementParametersFollowTheAdType) {
  auto banner = slot->requestParameters();
  EXPECT_FALSE(has(*banner, "format"));
  EXPECT_FALSE(has(*banner, "sz"));

  auto interstitialOwner = std::make_shared<SlotRoadOwner>();
  // The owner has a frame and valid sizes on purpose: the interstitial must leave out sz, ad_frame
  // and ad_bounds even when the values are there.
  interstitialOwner->ownFrame = CGRectMake(0, 0, 320, 480);
  interstitialOwner->sizes = std::vector<ORVAdSize>{kORVAdSizeBanner};
  auto interstitial = makeSlot(ORVAdType::interstitialAdType(), interstitialOwner)->requestParameters();
  EXPECT_EQ(text(*interstitial, "format"), "interstitial_mb");
  for (const char* key : {"sz", "ad_frame", "ad_bounds"}) EXPECT_FALSE(has(*interstitial, key)) << key;
}

TEST_F(SlotRequest, ValidSizesAreJoinedInOrder) {
  owner->sizes = std::vector<ORVAdSize>{kORVAdSizeBanner, kORVAdSizeMediumRectangle};
  EXPECT_EQ(text(*slot->requestParameters(), "sz"), "320x50|300x250");
  // An empty list sends no sz at all, rather than an empty string.
  owner->sizes = std::vector<ORVAdSize>{};
  EXPECT_FALSE(has(*slot->requestParameters(), "sz"));
  // Fractions are cut off, not rounded: 320.7 becomes 320, where rounding would give 321.
  EXPECT_EQ(ORVSlot::multipleAdSizeParameterFromSizes({ORVAdSize{{320.7, 50.2}, kORVAdSizeFlagCustom}}), "320x50");
}

// Width and height are decided separately by the size's flags. A 0x50 size with only the
// full-width flag sends smart_w as "full" and no smart_h, while a smart banner sends both.
TEST_F(SlotRequest, SmartSizesAskForFullWidthAndAutomaticHeight) {
  const struct {
    const char* name;
    ORVAdSize size;
    const char* smartWidth;
    const char* smartHeight;
  } cases[] = {
      {"smart banner", kORVAdSizeSmartBannerPortrait, "full", "auto"},
      {"full width only", ORVAdSize{{0, 50}, kORVAdSizeFlagFullWidth}, "full", "<none>"},
      {"standard", kORVAdSizeBanner, "<none>", "<none>"},
  };
  for (const auto& c : cases) {
    auto caseOwner = std::make_shared<SlotRoadOwner>();
    auto parameters = makeSlot(ORVAdType::bannerAdTypeForSize(c.size), caseOwner)->requestParameters();
    EXPECT_EQ(text(*parameters, "smart_w"), c.smartWidth) << c.name;
    EXPECT_EQ(text(*parameters, "smart_h"), c.smartHeight) << c.name;
  }
}

TEST_F(SlotRequest, FlagsAreSentOnlyWhenSet) {
  auto plain = slot->requestParameters();
  for (const char* key : {"dpt", "cladr", "d_imp_hdr", "iap_set", "forceHttps", "request_id", "ad_pos"}) {
    EXPECT_FALSE(has(*plain, key)) << key;
  }

  auto defaults = NSUserDefaults::standardUserDefaults();
  // An empty dictionary is enough: the presence of the credentials counts, not what they hold.
  defaults->setObjectForKey(NSDictionary::dictionary(), kORVPublisherToolbarCredentialsKey);
  defaults->setBool(true, "orvane_orv_use_https");
  slot->setManualImpressionsEnabled(true);
  slot->setCalledLoadAndDisplayRequest(true);
  slot->setRequestID("7");
  owner->position = NSDictionary::withStringKeys({{"x", NSNumber::numberWithInt(0)}});
  auto set = slot->requestParameters();
  // Removed as soon as the parameters are built and before any check, because the standard
  // defaults outlive this test and would switch the flags on in others.
  defaults->removeObjectForKey(kORVPublisherToolbarCredentialsKey);
  defaults->removeObjectForKey("orvane_orv_use_https");

  for (const char* key : {"dpt", "cladr", "d_imp_hdr", "forceHttps"}) EXPECT_EQ(text(*set, key), "1") << key;
  EXPECT_EQ(text(*set, "request_id"), "7");
  EXPECT_EQ(set->objectForKey("ad_pos"), owner->position);
  // No ad unit ID was given to this slot, so there is no slotname.
  EXPECT_EQ(text(*set, "slotname"), "<none>");

  // The load-and-display flag goes with one request only.
  EXPECT_FALSE(has(*slot->requestParameters(), "cladr"));
  EXPECT_FALSE(slot->calledLoadAndDisplayRequest());
}

TEST_F(SlotRequest, QualitySignalsCarryWhatIsThereAndTakeThePendingAdStatistics) {
  // With nothing pending the key is missing altogether; no empty dictionary is sent.
  EXPECT_FALSE(has(*slot->requestParameters(), "quality_signals"));

  // An ad's statistics written with notice become pending at the application.
  auto earlierAd = std::make_shared<ORVAd>();
  earlierAd->statistics()->setObjectForKey(NSStr("x"), "tload", true);
  // The notice reaches the application only while the main loop runs, so the pending statistics
  // are polled for.
  ASSERT_TRUE(runMainLoopUntil([&] {
    auto pending = ORVApplication::sharedApplication()->pendingAdStatistics();
    if (pending.empty()) return false;
    // Reading the pending statistics takes them out. The poll has to hand them back, or the slot's
    // request would find none to carry.
    ORVApplication::sharedApplication()->didNotSendAdStatistics(pending);
    return true;
  }));
  slot->setAdUnitID(std::string("ov-app-pub-1/2"));
  // Makes the request pending, so that the answer with errors further down is accepted and not
  // dropped.
  slot->willRequestAdURL();
  auto parameters = slot->requestParameters();
  EXPECT_EQ(text(*parameters, "slotname"), "ov-app-pub-1/2");
  auto signals = as<NSDictionary>(parameters->objectForKey("quality_signals"));
  ASSERT_NE(signals, nullptr);
  EXPECT_TRUE(has(*signals, "app"));
  EXPECT_FALSE(has(*signals, "slots"));
  auto ads = as<NSArray>(signals->objectForKey("ads"));
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ads->count(), 1u);
  // The single entry has moved from the application to the slot, which holds it while the request
  // is out.
  EXPECT_EQ(slot->pendingAdStatistics().size(), 1u);
  EXPECT_TRUE(ORVApplication::sharedApplication()->pendingAdStatistics().empty());

  // A failed request gives them back for the next one.
  answer({{"errors", "1"}});
  EXPECT_EQ(ORVApplication::sharedApplication()->pendingAdStatistics().size(), 1u);
}

TEST_F(SlotRequest, AnswerWithErrorsFailsAsAnInvalidRequest) {
  slot->loadRequestAutoRefresh(ORVRequest::request(), false);
  // A request without extras goes by way of the page, so the slot is now waiting for an ad URL.
  ASSERT_EQ(slot->state(), ORVSlotStateRequestingAdURL);
  // The answer has both an error and a URL. The error wins: no fetcher is created, and the text of
  // the error does not matter.
  answer({{"errors", "whatever"}, {"url", "http://127.0.0.1:9/ad"}});
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorInvalidRequest);
  EXPECT_EQ(owner->events[0].stateThen, ORVSlotStateFailed);
  EXPECT_EQ(slot->adFetcher(), nullptr);
}

TEST_F(SlotRequest, PageFailuresReachTheOwnerOnce) {
  slot->willRequestAdURL();
  slot->invalidJavaScriptRequest();
  ASSERT_EQ(owner->events.size(), 1u);
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorInvalidRequest);

  // The first failure settled the request, so a new one must be pending before the next failure
  // can reach the owner.
  slot->willRequestAdURL();
  slot->failedJavaScriptFile();
  ASSERT_EQ(owner->events.size(), 2u);
  EXPECT_EQ(owner->events[1].error->code(), kORVErrorNetworkError);
  // A page file that failed to load leaves its own state, distinct from the ORVSlotStateFailed
  // that follows an answer with errors.
  EXPECT_EQ(owner->events[1].stateThen, ORVSlotStateSDKCoreFailed);
}

TEST_F(SlotRequest, AnswerWithoutURLEndsAsNoFillWithReload) {
  slot->setReloadInterval(30);
  slot->willRequestAdURL();
  // Neither a URL nor errors: the slot first moves to the fetching state and reports no fill only
  // later, from the main loop. The interval set above is what lets the timer start.
  answer({{"request_scenario", "online_request"}});
  EXPECT_EQ(slot->state(), ORVSlotStateFetchingAd);
  ASSERT_TRUE(runMainLoopUntil([&] { return !owner->events.empty(); }, 5));
  EXPECT_EQ(owner->events[0].error->code(), kORVErrorNoFill);
  EXPECT_NE(slot->reloadTimer(), nullptr);
}

TEST_F(SlotRequest, AnswersForARequestNoLongerPendingAreDropped) {
  slot->setRequestID("4");
  slot->willRequestAdURL();
  // The slot waits for request 4, so an answer to 3 is ignored even though it carries errors, and
  // the request stays pending.
  answer({{"request_id", "3"}, {"errors", "1"}});
  EXPECT_EQ(slot->state(), ORVSlotStateRequestingAdURL);

  // After the cancel even an answer with the matching number 4 is dropped, and so are both page
  // failures.
  slot->cancelPendingActions();
  answer({{"request_id", "4"}});
  slot->invalidJavaScriptRequest();
  slot->failedJavaScriptFile();
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
  EXPECT_EQ(slot->adFetcher(), nullptr);
  EXPECT_TRUE(owner->events.empty());
}

TEST_F(SlotRequest, RequestScenariosMoveTheirCounters) {
  const auto& statistics = ORVApplication::sharedApplication()->statistics();
  // The numbers are the counter values expected after one answer, starting from zero. For example,
  // "offline_buffer" raises oar and bas_off by one each and leaves bas_on alone, while an unknown
  // scenario moves nothing.
  const struct {
    const char* scenario;
    long long oar, basOn, basOff;
    bool copiesSequenceNumber;
  } cases[] = {
      {"offline_empty", 1, 0, 0, true},
      {"offline_buffer", 1, 0, 1, true},
      {"online_buffer", 0, 1, 0, false},
      {"online_request", 0, 0, 0, false},
      {"unknown", 0, 0, 0, false},
  };
  // A counter that is missing or not a number reads as 0.
  auto count = [&](const char* key) {
    auto number = as<NSNumber>(statistics->objectForKey(key));
    return number ? number->longLongValue() : 0;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // The statistics are shared by all rounds. Without this reset the second case would find oar
    // at 2 instead of 1. The false writes without notice, so the reset itself does not become
    // pending statistics.
    for (const char* key : {"oar", "bas_on", "bas_off"}) statistics->setObjectForKey(NSDecimalNumber::zero(), key, false);
    // A marker that no scenario writes: if losn still holds it afterwards, the sequence number was
    // not copied.
    statistics->setObjectForKey(NSStr("untouched"), "losn", false);
    // The previous round's answer left the slot fetching, so that work is dropped before a new
    // request is made pending.
    slot->cancelPendingActions();
    slot->willRequestAdURL();
    answer({{"request_scenario", c.scenario}});
    EXPECT_EQ(count("oar"), c.oar);
    EXPECT_EQ(count("bas_on"), c.basOn);
    EXPECT_EQ(count("bas_off"), c.basOff);
    EXPECT_EQ(statistics->objectForKey("losn")->description(),
              c.copiesSequenceNumber ? statistics->objectForKey("seq_num")->description() : "untouched");
  }
}

// Extras holding a ready-made ad or an ad URL take the slot straight to fetching, with no answer
// from the page. An "_ad" dictionary yields an ORVAdBanner, a bare "_requestUrl" a plain ORVAd.
// Orientations "p" and "l" are recognised, and another letter such as "x" means any.
TEST_F(SlotRequest, ShortcutExtrasSkipTheSDKCorePage) {
  const struct {
    const char* name;
    const char* orientation;
    long expected;
  } cases[] = {
      {"portrait", "p", ORVAdOrientationPortrait},
      {"landscape", "l", ORVAdOrientationLandscape},
      {"other", "x", ORVAdOrientationAny},
  };
  for (const auto& c : cases) {
    auto caseOwner = std::make_shared<SlotRoadOwner>();
    auto caseSlot = makeSlot(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), caseOwner);
    auto ad = NSMutableDictionary::dictionary();
    ad->setObjectForKey(NSStr("http://127.0.0.1:9/never-fetched"), "ad_url");
    auto parameters = NSMutableDictionary::dictionary();
    parameters->setObjectForKey(NSStr(c.orientation), "_orientation");
    parameters->setObjectForKey(ad, "_ad");
    // The ready-made ad wins over an ad URL.
    parameters->setObjectForKey(NSURL::URLWithString("http://127.0.0.1:9/other"), "_requestUrl");
    caseSlot->loadRequestAutoRefresh(requestWithExtras(parameters), false);

    EXPECT_EQ(caseSlot->state(), ORVSlotStateFetchingAd) << c.name;
    ASSERT_NE(caseSlot->loadingAd(), nullptr) << c.name;
    EXPECT_NE(std::dynamic_pointer_cast<ORVAdBanner>(caseSlot->loadingAd()), nullptr) << c.name;
    EXPECT_EQ(caseSlot->loadingAd()->adURL()->absoluteString(), "http://127.0.0.1:9/never-fetched") << c.name;
    EXPECT_EQ(caseSlot->loadingAd()->supportedOrientations(), c.expected) << c.name;
    // Cancelled before the main loop runs again, so the test does not depend on how the fetch from
    // the loopback address would end.
    caseSlot->cancelPendingActions();
  }

  auto parameters = NSMutableDictionary::dictionary();
  parameters->setObjectForKey(NSURL::URLWithString("http://127.0.0.1:9/ad"), "_requestUrl");
  slot->loadRequestAutoRefresh(requestWithExtras(parameters), false);
  ASSERT_NE(slot->loadingAd(), nullptr);
  EXPECT_EQ(slot->loadingAd()->adURL()->absoluteString(), "http://127.0.0.1:9/ad");
  // Compares the exact class name, since a cast to ORVAd would also accept a subclass such as the
  // banner ad.
  EXPECT_EQ(slot->loadingAd()->className(), "ORVAd");
  slot->cancelPendingActions();
}

}  // namespace
