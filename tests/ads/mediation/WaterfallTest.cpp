/*
 * Plays ad responses through the mediation glue with scripted adapters in place of real ad
 * networks, and checks what the slot is told and which pings go out. A test writes a response as
 * JSON, and the fixture turns it into a config and hands it to the glue. The pubid of each network
 * then decides how its adapter answers: inside the request call, later on the test's command, or
 * not at all. Moving on after a failed or timed-out network needs a turn of the main loop, so
 * tests of longer waterfalls must run that loop before they look at the result.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVRequestError.h"
#include "ads/foundation/ORVServerHosts.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/ads/mediation/MediationTestDoubles.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// One slot, glue and ping recorder per test, as the framework builds a new fixture for each. Slot
// events and ping URLs pile up in order, so a test that looks at one step clears them first.
class Waterfall : public ::testing::Test {
 protected:
  // The list of made adapters and the event host outlive a test, so the first is emptied here and
  // the second is put back in TearDown. The fixed host lets the tests compare the start of a
  // ping's URL.
  void SetUp() override {
    ScriptedAdapter::made().clear();
    glue->setSlot(slot);
    ORVServerHosts::setAdEventHost("127.0.0.1:8080");
  }
  void TearDown() override { ORVServerHosts::resetToEnvironment(); }

  // May be called again on the same glue, which then starts a new waterfall. With a "fill" network
  // the ad has reached the slot by the time this returns; with "later" the test must call the
  // deliver method itself.
  void mediate(const std::string& json, std::shared_ptr<ORVMAdType> type = banner()) {
    config = ORVMConfig::initWithAppKeyConfigDictError("unit-7", responseDictionary(json), nullptr);
    ASSERT_TRUE(config);
    glue->requestAdWithTypeMediationConfig(type, config);
  }

  static std::shared_ptr<ORVMAdType> banner() {
    return ORVMAdType::bannerAdTypeForSize({{320, 50}, 0}, true, "kORVAdSizeBanner");
  }

  // Members go in reverse order of declaration, so the fixture lets go of the glue before the slot
  // that was set on it.
  std::shared_ptr<TargetingSlot> slot = std::make_shared<TargetingSlot>();
  std::shared_ptr<ORVMToORVGlue> glue = ORVMToORVGlue::init();
  std::shared_ptr<ORVMConfig> config;
  PingRecorder pings;
};

// Network 1 has no adapter, 2 has no fill, 3 never answers, 4 delivers.
constexpr const char kFourNetworks[] = R"({"ad_type": "banner", "qdata": "qd",
    "settings": {"ad_network_timeout_millis": 50},
    "ad_networks": [
      {"id": "n1", "adapters": ["Unlinked"]},
      {"id": "n2", "adapters": ["ScriptedAdapter"], "data": {"pubid": "nofill"}},
      {"id": "n3", "adapters": ["ScriptedAdapter"], "data": {"pubid": "silent"}},
      {"id": "n4", "adapters": ["ScriptedAdapter"], "data": {"pubid": "later"}, "allocation_id": "al4"}]})";

// Expected exit codes, in network order: 4 for the adapter that cannot be found, 1 for no fill, 3
// for the time-out and 0 for the delivery, hence "4,1,3,0".
TEST_F(Waterfall, WalksTheNetworksInOrderAndPingsTheImpressionWithEveryExitCode) {
  mediate(kFourNetworks);
  // Three adapters for four networks, since the first network names one that does not exist. Index
  // 1 is therefore network 3, and the last one made is network 4.
  ASSERT_TRUE(runMainLoopUntil([] { return ScriptedAdapter::made().size() == 3; }));
  // The network that never answered went with its connector.
  EXPECT_TRUE(ScriptedAdapter::made()[1].expired());
  auto winner = ScriptedAdapter::last();
  ASSERT_TRUE(winner->requestedSize);
  EXPECT_EQ(winner->requestedSize->size.width, 320);
  // Network 4 is under the same 50 ms time-out, so it delivers before the main loop gets another
  // turn.
  winner->deliverBanner();

  EXPECT_EQ(slot->events, (std::vector<std::string>{"setViewForAdUsingView", "didReceiveValidAd",
                                                    "adFinishedLoadingContent"}));
  EXPECT_EQ(slot->adView, winner->view);
  ASSERT_EQ(pings.urls.size(), 1u);
  const std::string& ping = pings.urls[0];
  // Without a URL of the response's own, the ping goes to the configured event host.
  EXPECT_EQ(ping.rfind("http://127.0.0.1:8080/imp?", 0), 0u) << ping;
  EXPECT_EQ(queryValue(ping, "aec"), "4,1,3,0");
  // The durations vary from run to run, so only their number is checked: three commas separate
  // four values, one for each exit code.
  std::string durations = queryValue(ping, "adt");
  EXPECT_EQ(std::count(durations.begin(), durations.end(), ','), 3) << durations;
  EXPECT_EQ(queryValue(ping, "nr"), "0");
  EXPECT_EQ(queryValue(ping, "ad_loc"), "unit-7");
  EXPECT_EQ(queryValue(ping, "qdata"), "qd");
  EXPECT_EQ(queryValue(ping, "ad_network_id"), "n4");
  EXPECT_EQ(queryValue(ping, "js"), "orma-sdk-i-v6.11.1");
  // Once the impression is pinged the stats hold no exit codes, so a later refresh does not repeat
  // those of this waterfall.
  EXPECT_FALSE(slot->stats->adapterExitCodesParameter());
}

// The first delivery happens inside mediate and is pinged with nr=0. A second one from the same
// adapter counts as its own refresh: the slot gets the full set of events again and the ping says
// nr=1.
TEST_F(Waterfall, TheNetworkOnShowRefreshesAndFailsItsRefreshOnItsOwn) {
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  auto network = ScriptedAdapter::last();
  ASSERT_TRUE(network);
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(queryValue(pings.urls[0], "nr"), "0");

  slot->events.clear();
  network->deliverBanner();
  EXPECT_EQ(slot->events, (std::vector<std::string>{"setViewForAdUsingView", "didReceiveValidAd",
                                                    "adFinishedLoadingContent"}));
  ASSERT_EQ(pings.urls.size(), 2u);
  EXPECT_EQ(queryValue(pings.urls[1], "nr"), "1");
  // The refresh lists its own success alone, not "0,0".
  EXPECT_EQ(queryValue(pings.urls[1], "aec"), "0");

  slot->events.clear();
  // A failed refresh starts no new waterfall. The slot first learns that the network refreshed by
  // itself and then that it failed, while the connector of the network on show stays in place.
  network->failBanner(kORVErrorNoFill);
  EXPECT_EQ(slot->events, (std::vector<std::string>{"mediatedAdNetworkAutoRefreshed", "adFailedToReceiveContent"}));
  // The code is the general server error, yet the text is that of the no-fill error the adapter
  // gave, so code and description have to be checked apart.
  EXPECT_EQ(slot->lastError->code(), kORVErrorServerError);
  EXPECT_EQ(slot->lastError->localizedDescription(), ORVRequestError::errorWithCode(kORVErrorNoFill)->localizedDescription());
  EXPECT_EQ(glue->mediationManager()->receivedConnector()->adapter().get(), network.get());
}

// A click and leaving the application both lead to the click ping, and one tap can cause both. The
// second call must still tell the slot that the application is being left, without another ping.
TEST_F(Waterfall, OnlyTheFirstClickOfANetworkOnShowIsPinged) {
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  auto network = ScriptedAdapter::last();
  // Drops the impression ping that the delivery inside mediate has sent.
  pings.urls.clear();
  network->connector()->adapterClickDidOccurInBanner(network.get(), network->view);
  network->connector()->adapterWillLeaveApplication(network.get());
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(pings.urls[0].rfind("http://127.0.0.1:8080/clk?", 0), 0u) << pings.urls[0];
  EXPECT_EQ(queryValue(pings.urls[0], "ad_network_id"), "n1");
  EXPECT_EQ(slot->events.back(), "willLeaveAppDueToClick");
}

// The connector compares the adapter that calls it with its own. The long time-out keeps the
// request open, so an empty event list can be put down to that check and not to a waterfall that
// has ended.
TEST_F(Waterfall, EventsFromAnotherAdapterAreIgnored) {
  mediate(R"({"ad_type": "banner", "settings": {"ad_network_timeout_millis": 60000}, "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "later"}}]})");
  auto network = ScriptedAdapter::last();
  auto stranger = std::make_shared<ScriptedAdapter>();
  network->connector()->adapterDidReceiveAdView(stranger.get(), stranger->view);
  EXPECT_TRUE(slot->events.empty());
  EXPECT_TRUE(glue->mediationManager()->requestInProgress());
}

// The settings are JSON text that is put into the response as it stands, so they must form a
// complete object.
struct NoFillCase {
  const char* name;
  const char* settings;
  std::size_t pingCount;
};

// With no networks the failure comes inside mediate, so the main loop is not run. Leaving out
// nofill_urls brings in the built-in template and one ping, whereas an empty list means no ping.
TEST_F(Waterfall, AnExhaustedWaterfallReportsNoFill) {
  const NoFillCase cases[] = {
      {"no networks, built-in template", R"({})", 1},
      {"empty no-fill list", R"({"nofill_urls": []})", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pings.urls.clear();
    // Both cases share one slot and one recorder, so what the first left behind must go before the
    // second is counted.
    slot->events.clear();
    mediate(std::string(R"({"ad_type": "banner", "ad_networks": [], "settings": )") + c.settings + "}");
    ASSERT_EQ(slot->events, std::vector<std::string>{"didFail"});
    EXPECT_EQ(slot->lastError->code(), kORVErrorMediationNoFill);
    EXPECT_FALSE(slot->lastReloadTimer);
    ASSERT_EQ(pings.urls.size(), c.pingCount);
    // The case without a ping has no element 0 to look at.
    if (c.pingCount) {
      EXPECT_EQ(pings.urls[0].rfind("http://127.0.0.1:8080/nofill?", 0), 0u) << pings.urls[0];
      // No network means no exit codes or durations to fill in, so the two placeholders stay in
      // the URL as written.
      EXPECT_NE(pings.urls[0].find("aec=@gw_aec@&adt=@gw_adt@"), std::string::npos) << pings.urls[0];
    }
  }
}

// The response's own URL replaces the built-in template. The exit codes are 1 for no fill and 2
// for the error, and the session id is different each time, so it need only be present.
TEST_F(Waterfall, NoFillPingCarriesTheExitCodesOfEveryNetwork) {
  mediate(R"({"ad_type": "banner", "settings": {"nofill_urls": ["http://nf.test/?e=@gw_aec@&s=@gw_sessid@"]},
      "ad_networks": [
        {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "nofill"}},
        {"id": "n2", "adapters": ["ScriptedAdapter"], "data": {"pubid": "error"}}]})");
  ASSERT_TRUE(runMainLoopUntil([&] { return !slot->events.empty(); }));
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(queryValue(pings.urls[0], "e"), "1,2");
  EXPECT_FALSE(queryValue(pings.urls[0], "s").empty());
  EXPECT_EQ(slot->lastError->code(), kORVErrorMediationNoFill);
}

// A network that fails inside its own request call is followed by the next
// one only once that call has returned: however many fail so, their calls
// never nest.
TEST_F(Waterfall, TheNextNetworkIsAskedOnlyAfterTheFailingCallHasReturned) {
  // This high-water mark is shared by all scripted adapters and would otherwise keep a value from
  // an earlier test.
  ScriptedAdapter::mostRequestCallsAtOnce() = 0;
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "nofill"}},
      {"id": "n2", "adapters": ["ScriptedAdapter"], "data": {"pubid": "error"}},
      {"id": "n3", "adapters": ["ScriptedAdapter"], "data": {"pubid": "nofill"}},
      {"id": "n4", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  // The first network has already failed inside mediate, yet no second adapter exists: the next
  // request is queued on the main loop, not made from within the failing call.
  EXPECT_EQ(ScriptedAdapter::made().size(), 1u) << "the next network waits for the next turn of the main loop";
  EXPECT_TRUE(glue->mediationManager()->requestInProgress());
  ASSERT_TRUE(runMainLoopUntil([&] { return !slot->events.empty(); }));
  EXPECT_EQ(slot->events, (std::vector<std::string>{"setViewForAdUsingView", "didReceiveValidAd",
                                                    "adFinishedLoadingContent"}));
  EXPECT_EQ(ScriptedAdapter::made().size(), 4u);
  EXPECT_EQ(ScriptedAdapter::mostRequestCallsAtOnce(), 1);
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(queryValue(pings.urls[0], "aec"), "1,2,1,0");
}

// A cancel between a failed network and the next one asks no further
// network and reports nothing.
TEST_F(Waterfall, ACancelBeforeTheNextNetworkIsAskedEndsTheWaterfall) {
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "nofill"}},
      {"id": "n2", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  // The first network has failed by now and the second waits for the main loop, which has not run
  // yet, so the cancel falls exactly between them.
  glue->cancel();
  // Gives a request that was wrongly left in the queue the time to show itself.
  runMainLoopFor(0.1);
  EXPECT_EQ(ScriptedAdapter::made().size(), 1u);
  EXPECT_TRUE(slot->events.empty());
  EXPECT_TRUE(pings.urls.empty());
}

// A missing adapter class adds exit code 4 and the waterfall moves on. As this is the sole
// network, didFail arrives before mediate returns.
TEST_F(Waterfall, ANetworkNamingNoAdapterClassIsSkippedAtOnce) {
  LogCapture log;
  mediate(R"({"ad_type": "banner", "ad_networks": [{"id": "n1", "adapters": ["PretendAdapter"]}]})");
  EXPECT_TRUE(log.contains("Cannot find an ad network adapter with the name(s): "));
  // No network was asked, so no time-out is waited for.
  ASSERT_EQ(slot->events, std::vector<std::string>{"didFail"});
  EXPECT_EQ(slot->lastError->code(), kORVErrorMediationNoFill);
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(queryValue(pings.urls[0], "aec"), "4");
}

// The same empty network list sends one ping when the qdata is harmless. Here the space and angle
// brackets end up in the filled template, which then gives no URL, and the ping is dropped.
TEST_F(Waterfall, ATemplateThatIsNoURLPingsNothing) {
  mediate(R"({"ad_type": "banner", "qdata": "a b<>", "ad_networks": []})");
  EXPECT_TRUE(pings.urls.empty());
}

// An interstitial has no view to set, so the slot gets two events where a banner gives three.
TEST_F(Waterfall, InterstitialDeliveryIsHeldWeaklyAndTimedOnce) {
  slot->interstitial = true;
  mediate(R"({"ad_type": "interstitial", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})",
          ORVMAdType::interstitialAdType());
  auto network = ScriptedAdapter::last();
  EXPECT_EQ(slot->events, (std::vector<std::string>{"didReceiveValidAd", "adFinishedLoadingContent"}));
  EXPECT_EQ(glue->mediatedInterstitial(), network->interstitialObject);
  // A second delivery of the same interstitial must not add to the exit codes, which would then
  // read "0,0".
  network->deliverInterstitial();
  EXPECT_EQ(slot->stats->adapterExitCodesParameter(), "0");

  auto controller = std::make_shared<UIViewController>();
  glue->presentInterstitialFromRootViewController(controller);
  EXPECT_TRUE(network->presented);

  // The adapter holds the one lasting reference to the object, so dropping it must empty the
  // glue's weak one.
  network->interstitialObject.reset();
  EXPECT_FALSE(glue->mediatedInterstitial());
}

// One dismissal call from the adapter gives the slot both the will and the did event. The ping
// that comes with these calls has nr=0, so showing the interstitial is no refresh.
TEST_F(Waterfall, InterstitialEventsReachTheSlotWithTheNotifications) {
  slot->interstitial = true;
  mediate(R"({"ad_type": "interstitial", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})",
          ORVMAdType::interstitialAdType());
  auto network = ScriptedAdapter::last();
  std::vector<std::string> posted;
  auto center = NSNotificationCenter::defaultCenter();
  auto willObserver = center->addObserverForName(kAdModalViewControllerWillPresentFullScreen, nullptr,
                                                 [&](const NSNotificationPtr&) { posted.push_back("will"); });
  auto didObserver = center->addObserverForName(kAdModalViewControllerDidDismissFullScreen, nullptr,
                                                [&](const NSNotificationPtr&) { posted.push_back("did"); });
  slot->events.clear();
  pings.urls.clear();
  network->connector()->adapterWillPresentInterstitial(network.get());
  network->connector()->adapterDidDismissInterstitial(network.get());
  // The default center outlives this test and the blocks refer to the local vector, so both
  // observers are removed before it goes.
  center->removeObserver(willObserver.get());
  center->removeObserver(didObserver.get());

  EXPECT_EQ(posted, (std::vector<std::string>{"will", "did"}));
  EXPECT_EQ(slot->events,
            (std::vector<std::string>{"adWillPresentScreen", "adWillDismissScreen", "adDidDismissScreen"}));
  ASSERT_EQ(pings.urls.size(), 1u);
  EXPECT_EQ(queryValue(pings.urls[0], "nr"), "0");
}

TEST_F(Waterfall, PresentingAMediatedInterstitialFromABannerSlotDoesNothing) {
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  glue->presentInterstitialFromRootViewController(std::make_shared<UIViewController>());
  EXPECT_FALSE(ScriptedAdapter::last()->presented);
}

// The adapter on show gets the new size and no new request is made. A change from banner to
// interstitial cannot be done in place, and the glue says so by returning false.
TEST_F(Waterfall, ABannerOnShowIsResizedInPlace) {
  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  EXPECT_TRUE(glue->changeAdTypeTo(ORVMAdType::bannerAdTypeForSize({{300, 250}, 0}, true, "kORVAdSizeMediumRectangle")));
  ASSERT_TRUE(ScriptedAdapter::last()->resizedTo);
  EXPECT_EQ(ScriptedAdapter::last()->resizedTo->size.height, 250);
  EXPECT_FALSE(glue->changeAdTypeTo(ORVMAdType::interstitialAdType()));
}

TEST_F(Waterfall, CancelSilencesTheNetworksAndLeavesTheGlueReadyForTheNextResponse) {
  mediate(R"({"ad_type": "banner", "settings": {"ad_network_timeout_millis": 60000}, "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "later"}}]})");
  auto first = ScriptedAdapter::last();
  glue->cancel();
  EXPECT_TRUE(first->stopped);
  // With the flag cleared the adapter delivers as one would that ignores the stop, so the silence
  // that follows is the work of the cancel.
  first->stopped = false;
  first->deliverBanner();
  EXPECT_TRUE(slot->events.empty());

  mediate(R"({"ad_type": "banner", "ad_networks": [
      {"id": "n2", "adapters": ["ScriptedAdapter"], "data": {"pubid": "fill"}}]})");
  // Holding the first adapter keeps its address from being used again, so unequal pointers prove
  // that a new one was made.
  EXPECT_NE(ScriptedAdapter::last(), first);
  EXPECT_EQ(slot->events, (std::vector<std::string>{"setViewForAdUsingView", "didReceiveValidAd",
                                                    "adFinishedLoadingContent"}));
}

// Holding the adapter keeps it alive after the waterfall has given it up, which a late answer
// needs. The time-out of 0 ends the sole network without a real wait.
TEST_F(Waterfall, ALateAnswerOfATimedOutNetworkIsIgnored) {
  mediate(R"({"ad_type": "banner", "settings": {"ad_network_timeout_millis": 0}, "ad_networks": [
      {"id": "n1", "adapters": ["ScriptedAdapter"], "data": {"pubid": "later"}}]})");
  auto network = ScriptedAdapter::last();
  ASSERT_TRUE(runMainLoopUntil([&] { return !slot->events.empty(); }));
  EXPECT_EQ(slot->events, std::vector<std::string>{"didFail"});
  EXPECT_EQ(slot->lastError->code(), kORVErrorMediationNoFill);
  network->stopped = false;
  network->deliverBanner();
  EXPECT_EQ(slot->events.size(), 1u);
}

}  // namespace
