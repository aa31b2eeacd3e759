/*
 * Drives a slot through its loads by calling its callbacks by hand, with no ad server or page, and
 * checks what is left behind: the state, the interception count, the events its owner heard and
 * the statistics stamped on ads. The fixture ties a fresh slot to one owner, which notes the
 * slot's state as an event arrives, so a test can check the state the owner saw as well as the
 * final one. The interception count and the application's statistics are shared between slots, so
 * tests read them first or set them to known values before acting.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads/foundation/ORVApplication.h"
#include "ads/web/ORVMRAIDInterceptor.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSNumber.h"
#include "tests/ads/slot/SlotTestOwner.h"
#include "tests/support/TemporaryHome.h"

namespace {

std::string valueText(const std::shared_ptr<ORVStatisticDictionary>& statistics, const char* key) {
  auto value = statistics->objectForKey(key);
  return value ? value->description() : "<none>";
}

// A missing or non-numeric value counts as 0, so a counter that does not exist before its first
// increment still reads as going from 0 to 1.
long long counterValue(const std::shared_ptr<ORVStatisticDictionary>& statistics, const char* key) {
  auto number = as<NSNumber>(statistics->objectForKey(key));
  return number ? number->longLongValue() : 0;
}

class SlotState : public ::testing::Test {
 protected:
  void SetUp() override {
    slot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
    owner->own(*slot, owner);
  }

  // Declared first, so it is in place before the slot is made in SetUp and goes only after the
  // slot and the owner have been destroyed.
  TemporaryHome home;
  std::shared_ptr<SlotTestOwner> owner = std::make_shared<SlotTestOwner>();
  std::shared_ptr<ORVSlot> slot;
};

// Each step of a load, the state it leaves and how far the interception
// count has moved from before the first step.
struct Step {
  const char* name;
  std::function<void(ORVSlot&)> action;
  long state;
  long long counterMoved;
};

// The count is read once, before the loop, so counterMoved is a running total and not the change
// made by one step: "request" to "render" expect 1 throughout because they share one hold, and
// "valid" brings it back to 0.
void walk(ORVSlot& slot, const std::vector<Step>& steps) {
  auto before = ORVMRAIDInterceptor::canInitWithRequestCounter();
  for (const auto& step : steps) {
    step.action(slot);
    EXPECT_EQ(slot.state(), step.state) << step.name;
    EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequestCounter() - before, step.counterMoved) << step.name;
  }
}

// Each load holds the interception from its start until it is over, so
// that a refreshed or retried MRAID ad is served its script as the first
// one is; a slot never lowers the count below where it found it.
TEST_F(SlotState, EveryLoadHoldsTheInterceptionFromItsStartUntilItIsOver) {
  // With the cancel flag false the slot stays in the failed state; with true it would have gone on
  // to idle, as the failure test below shows.
  auto failure = [](ORVSlot& s) {
    s.didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false);
  };
  // The steps share one slot, so their order matters and a step inserted here changes what the
  // later ones start from. The same resetState call expects 1 in the middle of a load and 0 after
  // the core page failed, since it neither takes nor drops a hold. The repeated "valid again" and
  // "cancelled again" steps would show -1 if a hold were given back twice.
  walk(*slot, {
                  {"request", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"url", [](ORVSlot& s) { s.didReceiveAdURL(); }, ORVSlotStateReceivedAdURL, 1},
                  // Loading passes through idle and still holds.
                  {"reset", [](ORVSlot& s) { s.resetState(); }, ORVSlotStateIdle, 1},
                  {"fetch", [](ORVSlot& s) { s.willFetchAdContent(); }, ORVSlotStateFetchingAd, 1},
                  {"render", [](ORVSlot& s) { s.willLoadAdHTMLInWebView(); }, ORVSlotStateRenderingAd, 1},
                  {"valid", [](ORVSlot& s) { s.didReceiveValidAd(); }, ORVSlotStateValidAd, 0},
                  {"valid again", [](ORVSlot& s) { s.didReceiveValidAd(); }, ORVSlotStateValidAd, 0},
                  {"refresh", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"refresh renders", [](ORVSlot& s) { s.willLoadAdHTMLInWebView(); }, ORVSlotStateRenderingAd, 1},
                  {"refresh valid", [](ORVSlot& s) { s.didReceiveValidAd(); }, ORVSlotStateValidAd, 0},
                  {"next refresh", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"next refresh fails", failure, ORVSlotStateFailed, 0},
                  {"retry", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"core page fails",
                   [](ORVSlot& s) { s.didFailToRetrieveSDKCoreWithError(nullptr); }, ORVSlotStateSDKCoreFailed, 0},
                  {"idle", [](ORVSlot& s) { s.resetState(); }, ORVSlotStateIdle, 0},
                  {"shortcut request", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"shortcut reset", [](ORVSlot& s) { s.resetState(); }, ORVSlotStateIdle, 1},
                  {"shortcut fetch", [](ORVSlot& s) { s.willFetchAdContent(); }, ORVSlotStateFetchingAd, 1},
                  {"mediation", [](ORVSlot& s) { s.willProcessMediationResponse(); }, ORVSlotStateFetchingAd, 1},
                  {"cancelled", [](ORVSlot& s) { s.cancelPendingActions(); }, ORVSlotStateIdle, 0},
                  {"cancelled again", [](ORVSlot& s) { s.cancelPendingActions(); }, ORVSlotStateIdle, 0},
                  {"last request", [](ORVSlot& s) { s.willRequestAdURL(); }, ORVSlotStateRequestingAdURL, 1},
                  {"invalidated", [](ORVSlot& s) { s.cancelPendingAndFutureActions(); }, ORVSlotStateInvalidated, 0},
              });
}

// A slot that goes while its load is under way lets the interception go.
TEST_F(SlotState, ASlotReleasedDuringALoadLetsTheInterceptionGo) {
  const auto before = ORVMRAIDInterceptor::canInitWithRequestCounter();
  // A slot of its own, not the fixture's, so that the reset below drops the only reference the
  // test has and the slot goes while still requesting.
  auto loading = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
  loading->willRequestAdURL();
  EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequestCounter(), before + 1);
  loading.reset();
  EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequestCounter(), before);
}

TEST_F(SlotState, InvalidatedIsTerminalAndRefusesEveryRequest) {
  slot->willRequestAdURL();
  slot->cancelPendingAndFutureActions();
  EXPECT_EQ(slot->state(), ORVSlotStateInvalidated);
  // Invalidation drops the delegate but keeps the event sink, which is why the owner can still
  // record the events checked at the end.
  EXPECT_EQ(slot->slotDelegate(), nullptr);
  EXPECT_FALSE(slot->reloadable());

  // Read after the invalidation, so the later comparison covers just the calls that follow: a
  // willRequestAdURL that still took a hold would show as one too many.
  auto before = ORVMRAIDInterceptor::canInitWithRequestCounter();
  slot->resetState();
  slot->willRequestAdURL();
  slot->didReceiveValidAd();
  slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, true, true);
  slot->loadRequest(ORVRequest::request());
  EXPECT_EQ(slot->state(), ORVSlotStateInvalidated);
  EXPECT_EQ(ORVMRAIDInterceptor::canInitWithRequestCounter(), before);
  // An invalidated slot reports itself as busy although no load is running, in step with its
  // refusal of new requests on the next line.
  EXPECT_TRUE(slot->isMakingRequest());
  EXPECT_FALSE(slot->shouldMakeRequest(ORVRequest::request()));

  // The event sink still hears late events.
  ASSERT_FALSE(owner->events.empty());
  // This comes from the failure call above: the event is forwarded even though the state no longer
  // moves to failed.
  EXPECT_EQ(owner->events.back().name, "failed");
  slot->adWillLeaveApplication();
  EXPECT_EQ(owner->events.back().name, "willLeave");
}

TEST_F(SlotState, AdmissionFollowsTheBusyStates) {
  // The cases run in order on the same slot, so the first sees it untouched and the others start
  // from the state the previous one left. Admission and isMakingRequest must be opposites in each
  // case.
  const std::vector<std::pair<std::function<void(ORVSlot&)>, bool>> cases = {
      {[](ORVSlot&) {}, true},
      {[](ORVSlot& s) { s.willRequestAdURL(); }, false},
      {[](ORVSlot& s) { s.didReceiveAdURL(); }, false},
      {[](ORVSlot& s) { s.willFetchAdContent(); }, false},
      {[](ORVSlot& s) { s.willStartAdRendering(); }, false},
      {[](ORVSlot& s) { s.didReceiveValidAd(); }, true},
      {[](ORVSlot& s) { s.didFailToRetrieveSDKCoreWithError(nullptr); }, true},
      {[](ORVSlot& s) {
         s.didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false);
       },
       true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].first(*slot);
    // The request is null, so the answer can come only from the slot's own condition. The index
    // and state are printed because the cases carry no names.
    EXPECT_EQ(slot->shouldMakeRequest(nullptr), cases[i].second) << "case " << i << " state " << slot->state();
    EXPECT_EQ(slot->isMakingRequest(), !cases[i].second) << "case " << i;
  }
}

TEST_F(SlotState, FailureReachesTheOwnerOnceWithTheStateOfItsCancelFlag) {
  struct Case {
    bool cancel;
    long stateSeen;
  };
  // The owner hears of the failure after the cancel flag has been acted on: without it the state
  // seen is failed, with it the slot is already idle. The second round also shows that a failed
  // slot can start a new load.
  for (const Case& c : {Case{false, ORVSlotStateFailed}, Case{true, ORVSlotStateIdle}}) {
    // Cleared so that the size of one checked below counts this round's events alone.
    owner->events.clear();
    slot->willRequestAdURL();
    slot->setLoadingAd(std::make_shared<ORVAd>());
    slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(
        ORVRequestError::errorWithCode(kORVErrorNoFill), false, c.cancel);
    ASSERT_EQ(owner->events.size(), 1u);
    EXPECT_EQ(owner->events[0].name, "failed");
    EXPECT_EQ(owner->events[0].stateThen, c.stateSeen);
    EXPECT_EQ(owner->events[0].error->code(), kORVErrorNoFill);
    EXPECT_EQ(slot->loadingAd(), nullptr);
  }
}

// A null error is replaced before the owner hears of it, so an owner can read a code and a domain
// from either kind of failure. Neither case starts a load first; the failure is reported all the
// same.
TEST_F(SlotState, MissingErrorsBecomeInternalErrors) {
  const struct {
    const char* name;
    std::function<void(ORVSlot&)> fail;
    long stateSeen;
  } cases[] = {
      {"load failed",
       [](ORVSlot& s) { s.didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false); },
       ORVSlotStateFailed},
      {"SDK-core page failed", [](ORVSlot& s) { s.didFailToRetrieveSDKCoreWithError(nullptr); },
       ORVSlotStateSDKCoreFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    owner->events.clear();
    c.fail(*slot);
    ASSERT_EQ(owner->events.size(), 1u);
    ASSERT_NE(owner->events[0].error, nullptr);
    EXPECT_EQ(owner->events[0].error->code(), kORVErrorInternalError);
    EXPECT_EQ(owner->events[0].error->domain(), ORVRequestErrorDomain);
    EXPECT_EQ(owner->events[0].stateThen, c.stateSeen);
  }
}

TEST_F(SlotState, FailureGivesThePendingStatisticsBack) {
  auto application = ORVApplication::sharedApplication();
  // The result is dropped on purpose: the call clears out what earlier tests left with the shared
  // application, so that the single entry expected below is the one given back here.
  application->pendingAdStatistics();
  auto table = std::make_shared<ORVStatisticDictionary>();
  slot->setPendingAdStatistics({table});
  slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false);
  auto pending = application->pendingAdStatistics();
  ASSERT_EQ(pending.size(), 1u);
  // Compares pointers: the very table the slot held must come back, not a copy.
  EXPECT_EQ(pending[0], table);

  // The other way out of a load: after a valid ad the slot must no longer hold the tables.
  slot->setPendingAdStatistics({table});
  slot->didReceiveValidAd();
  EXPECT_TRUE(slot->pendingAdStatistics().empty());
}

TEST_F(SlotState, FetchStampsTheLoadingAd) {
  struct Case {
    std::optional<std::string> adUnitID;
    std::shared_ptr<NSDictionary> snapshot;
  };
  auto snapshot = NSMutableDictionary::dictionary();
  snapshot->setObjectForKey(NSNumber::numberWithLongLong(7), "currts");
  snapshot->setObjectForKey(NSStr("12"), "seq_num");
  for (const Case& c : {Case{std::nullopt, nullptr}, Case{"unit/1", snapshot}}) {
    slot->setAdUnitID(c.adUnitID);
    slot->setApplicationStatistics(c.snapshot);
    auto ad = std::make_shared<ORVAd>();
    slot->setLoadingAd(ad);
    slot->willFetchAdContent();
    const auto& statistics = ad->statistics();
    if (c.snapshot) {
      // The snapshot's "currts" arrives under another key, "treq", while "seq_num" keeps its name.
      EXPECT_EQ(valueText(statistics, "treq"), "7");
      EXPECT_EQ(valueText(statistics, "seq_num"), "12");
      EXPECT_EQ(valueText(statistics, "slotid"), "unit/1");
    } else {
      // Without a snapshot there is no earlier request time to copy, so "treq" takes the same
      // value as the fetch time.
      EXPECT_EQ(valueText(statistics, "treq"), valueText(statistics, "tfetch"));
      EXPECT_EQ(valueText(statistics, "seq_num"), "<none>");
      EXPECT_EQ(valueText(statistics, "slotid"), "<none>");
    }
    EXPECT_NE(valueText(statistics, "tfetch"), "<none>");
    // Takes the slot out of the fetching state before the next round.
    slot->resetState();
  }
}

TEST_F(SlotState, FetchedResponseRestartsTheApplicationCounters) {
  const auto& application = ORVApplication::sharedApplication()->statistics();
  for (const char* key : {"oar", "bas_on", "bas_off"}) {
    // Starts from 5 so that the restart to 0 can be seen; counters that were already 0 or absent
    // would prove less.
    application->setObjectForKey(NSNumber::numberWithInt(5), key, false);
  }
  auto ad = std::make_shared<ORVAd>();
  slot->setLoadingAd(ad);
  slot->willRequestAdURL();
  slot->didFetchAdContent();
  // Only the statistics change here: receiving the content does not itself move the slot on from
  // requesting.
  EXPECT_EQ(slot->state(), ORVSlotStateRequestingAdURL);
  EXPECT_NE(valueText(ad->statistics(), "tresponse"), "<none>");
  for (const char* key : {"oar", "bas_on", "bas_off"}) {
    // The text "0" would look the same for a plain number, so the class is checked separately.
    EXPECT_TRUE(isKindOf<NSDecimalNumber>(application->objectForKey(key))) << key;
    EXPECT_EQ(valueText(application, key), "0") << key;
  }
}

TEST_F(SlotState, FinishedLoadShowsTheLoadingAdAndStampsIt) {
  auto ad = std::make_shared<ORVAd>();
  slot->setLoadingAd(ad);
  // Set beforehand so that the load has a touch mark to clear; the new ad must not inherit touches
  // made on the previous one.
  slot->webView()->setTouched(true);
  slot->didLoadAdHTMLInWebView();
  EXPECT_EQ(slot->ad(), ad);
  EXPECT_EQ(slot->loadingAd(), nullptr);
  EXPECT_FALSE(slot->webView()->touched());
  ASSERT_TRUE(slot->timeLastLoaded());
  // The ad's stamp and the slot's own time must be one reading of the clock, not two taken close
  // together.
  EXPECT_EQ(valueText(ad->statistics(), "tload"), std::to_string(*slot->timeLastLoaded()));
  EXPECT_EQ(slot->adStatistics(), ad->statistics());
}

TEST_F(SlotState, ImpressionsAndClicksOutOfTheAppAreCounted) {
  const auto& application = ORVApplication::sharedApplication()->statistics();
  auto impressions = counterValue(application, "pimp");
  slot->didMakeAdImpression();
  EXPECT_EQ(counterValue(application, "pimp"), impressions + 1);

  // The click is counted in the shown ad's statistics, so there must be an ad; the impression
  // above went to the application's and needed none.
  slot->setAd(std::make_shared<ORVAd>());
  slot->willLeaveAppDueToClick();
  EXPECT_EQ(valueText(slot->ad()->statistics(), "pclb"), "1");
}

TEST_F(SlotState, MediationIsMarkedOnTheLoadingAdAndReadFromTheShownOne) {
  auto ad = std::make_shared<ORVAd>();
  ad->setResponseType(ORVAdResponseTypeMediation);
  slot->setLoadingAd(ad);
  slot->willProcessMediationResponse();
  EXPECT_EQ(valueText(ad->statistics(), "ismediation"), "1");
  // Still false because the marked ad is only loading. The answer turns true once
  // finishedLoadingAdResponse makes that ad the shown one.
  EXPECT_FALSE(slot->isMediating());
  slot->finishedLoadingAdResponse(ad);
  EXPECT_TRUE(slot->isMediating());
}

}  // namespace
