/*
 * Follows a slot through its life apart from real ads: its first state, the refresh timer, changes
 * of ad type, cancelling, release, and the events it passes to its owner. The fixture gives the
 * slot an owner that records what it is told and answers whether a refresh may go ahead. Most
 * timer tests store a request first, since a refresh reloads the stored one, and then run the main
 * loop, which is where timers fire. Notifications and pending statistics belong to the process, so
 * some tests involve a second slot or empty the shared state first.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVApplication.h"
#include "ads/mediation/ORVMToORVGlue.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UIApplication.h"
#include "tests/ads/slot/SlotTestOwner.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/TemporaryHome.h"

namespace {

class SlotLifecycle : public ::testing::Test {
 protected:
  // One test calls this again by hand to get a second slot. It uses whatever `owner` holds at that
  // moment, so a new owner has to be assigned before the call.
  void SetUp() override {
    slot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
    owner->own(*slot, owner);
  }

  // Stores a request the way a load does, without starting one.
  void storeRequest() {
    slot->setRequest(ORVRequest::request());
    // Cancelling ends the activity but leaves the request stored, so the slot is idle and a later
    // refresh still has something to load.
    slot->cancelPendingActions();
  }

  // Members go in reverse order: the test's hold on the slot ends first, then the owner, the
  // loopback server and the home directory.
  TemporaryHome home;
  // The loads a refresh starts go to the loopback.
  SilentAdServer ads;
  std::shared_ptr<SlotTestOwner> owner = std::make_shared<SlotTestOwner>();
  std::shared_ptr<ORVSlot> slot;
};

TEST_F(SlotLifecycle, ANewSlotIsAnIdleInterstitialWithAHiddenAdWebView) {
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
  EXPECT_TRUE(slot->reloadable());
  ASSERT_TRUE(slot->adType());
  EXPECT_TRUE(slot->adType()->isInterstitial());
  ASSERT_TRUE(slot->webView());
  EXPECT_TRUE(slot->webView()->isHidden());
  EXPECT_EQ(slot->webView()->frame(), CGRectMake(0, 0, 320, 50));
  // Viewability is measured on the web view even while it is still hidden.
  EXPECT_EQ(slot->activeViewMonitoredView(), slot->webView());
  ASSERT_TRUE(slot->slotStats());
  ASSERT_TRUE(slot->adMediationGlue());
  // The glue leads back to the slot that made it.
  EXPECT_EQ(slot->adMediationGlue()->slot(), slot);

  slot->setAdUnitID("ov-unit/1");
  // Setting the ad unit on the slot also names its statistics, so both have to agree.
  ASSERT_TRUE(slot->slotStats()->identifier());
  EXPECT_EQ(slot->slotStats()->identifier()->str(), "ov-unit/1");
  EXPECT_EQ(slot->adUnitID(), "ov-unit/1");
}

TEST_F(SlotLifecycle, TheRefreshTimerReloadsTheStoredRequestWhenTheOwnerAgrees) {
  storeRequest();
  slot->scheduleReloadTimer(0.01);
  EXPECT_EQ(slot->reloadInterval(), 0.01);
  ASSERT_TRUE(runMainLoopUntil([&] { return owner->reloadQuestions == 1; }));
  // The flag marks a load begun by the timer; the reload after a change of ad type further down
  // leaves it unset.
  EXPECT_TRUE(slot->hasAutoRefreshed());
  EXPECT_EQ(slot->state(), ORVSlotStateRequestingAdURL);
}

TEST_F(SlotLifecycle, ARefusedRefreshSchedulesNoOtherTimer) {
  // Set before the timer starts, so the first tick already meets the refusal.
  owner->shouldReload = false;
  storeRequest();
  slot->scheduleReloadTimer(0.01);
  ASSERT_TRUE(runMainLoopUntil([&] { return owner->reloadQuestions == 1; }));
  // Five intervals of 0.01 s go by. Had the refusal scheduled another tick, the owner would have
  // been asked again.
  runMainLoopFor(0.05);
  EXPECT_EQ(owner->reloadQuestions, 1);
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
  EXPECT_FALSE(slot->hasAutoRefreshed());
}

TEST_F(SlotLifecycle, ATickThatComesDuringALoadComesAgainAfterTheInterval) {
  struct Case {
    const char* name;
    bool ownerAgreesDuringTheLoad;
  } cases[] = {
      {"the owner agrees", true},
      // A banner whose ad view stays hidden until the first ad has rendered.
      {"the owner refuses", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The second round needs a question count that starts at zero and a slot that is not loading.
    // The owner is replaced first because SetUp ties the new slot to it.
    owner = std::make_shared<SlotTestOwner>();
    SetUp();
    storeRequest();
    slot->scheduleReloadTimer(0.01);
    ASSERT_TRUE(runMainLoopUntil([&] { return owner->reloadQuestions == 1; }));
    // The rest of the round makes sense only while the load is still under way.
    ASSERT_TRUE(slot->isMakingRequest());
    owner->shouldReload = c.ownerAgreesDuringTheLoad;
    // As an ad's response schedules it, to fire while that ad still renders.
    slot->scheduleReloadTimer(0.01);
    // Question one started the load. Question two comes from the tick during the load, and a third
    // can come only if that tick scheduled another one. This holds whether the owner agrees or
    // refuses, unlike a refusal while the slot is idle, which ends the ticking.
    EXPECT_TRUE(runMainLoopUntil([&] { return owner->reloadQuestions >= 3; }))
        << "the refused tick came only once: the slot would never refresh again";
    EXPECT_EQ(slot->state(), ORVSlotStateRequestingAdURL) << "the load in progress goes on";
    EXPECT_NE(slot->reloadTimer(), nullptr);
    // The timer keeps coming back for as long as the load lasts, so it is stopped before the round
    // ends.
    slot->deactivateReloadTimer();
  }
}

TEST_F(SlotLifecycle, OnlyAPositiveIntervalOfAReloadableSlotNotMadeForMediationIsScheduled) {
  struct Case {
    const char* name;
    double seconds;
    bool mediationCreated;
    bool reloadable;
    bool scheduled;
    // Every case starts from 12, so 12 afterwards means the call left the interval alone. Zero and
    // -5 both end as 0: the interval was written, but no timer was made.
    double intervalAfter;
  };
  const Case cases[] = {
      {"positive", 30, false, true, true, 30},
      {"zero", 0, false, true, false, 0},
      {"negative", -5, false, true, false, 0},
      {"made for mediation keeps the interval", 30, true, true, false, 12},
      {"not reloadable keeps the interval", 30, false, false, false, 12},
  };
  for (const Case& c : cases) {
    slot->setReloadInterval(12);
    slot->setReloadable(c.reloadable);
    owner->mediationCreated = c.mediationCreated;
    slot->scheduleReloadTimer(c.seconds);
    EXPECT_EQ(slot->reloadTimer() != nullptr, c.scheduled) << c.name;
    if (slot->reloadTimer()) {
      EXPECT_TRUE(slot->reloadTimer()->isValid()) << c.name;
    }
    EXPECT_EQ(slot->reloadInterval(), c.intervalAfter) << c.name;
    // Removes the timer of this case, which would otherwise be taken for one made by the next.
    slot->deactivateReloadTimer();
  }
}

TEST_F(SlotLifecycle, InactivityAndFullScreenAdsPauseTheRefreshOfEverySlot) {
  // This slot has no owner and no request. It shows that slots listen to the notifications by
  // themselves.
  auto other = ORVSlot::initWithFrame(CGRectZero);
  struct Case {
    const char* notification;
    bool scheduledAfter;
  };
  // The order matters, because pauses and resumptions alternate. The full-screen pause meets the
  // timer that becoming active has just started, and each resumption has to make a new one.
  const Case cases[] = {
      {UIApplicationWillResignActiveNotification, false},
      {UIApplicationDidBecomeActiveNotification, true},
      {kAdModalViewControllerWillPresentFullScreen, false},
      {kAdModalViewControllerDidDismissFullScreen, true},
  };
  // A minute is far longer than the test runs, so no timer fires and changes the outcome.
  for (auto& s : {slot, other}) s->setReloadInterval(60);
  for (const Case& c : cases) {
    // Any sender, or none, counts.
    auto sender = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter()->postNotificationName(c.notification, sender);
    for (auto& s : {slot, other}) {
      EXPECT_EQ(s->reloadTimer() != nullptr, c.scheduledAfter) << c.notification;
      // A pause drops the timer but keeps the interval, which is what the resumption needs to
      // schedule again.
      EXPECT_EQ(s->reloadInterval(), 60) << c.notification;
    }
  }
}

TEST_F(SlotLifecycle, APendingRefreshDoesNotKeepAReleasedSlot) {
  std::weak_ptr<ORVSlot> weakSlot = slot;
  auto application = ORVApplication::sharedApplication();
  // Called for its effect: it takes out what earlier tests left pending, so the read further down
  // finds just this test's table.
  application->pendingAdStatistics();
  auto table = std::make_shared<ORVStatisticDictionary>();
  slot->setPendingAdStatistics({table});
  slot->scheduleReloadTimer(0.01);
  slot.reset();
  // The timer is still pending here, so it must not own the slot. If it did, the slot would live
  // on until the tick.
  EXPECT_TRUE(weakSlot.expired());
  // What the slot had taken goes out with a later request. Read at once:
  // the slots of earlier tests whose ad URLs still wait for the process's
  // one SDK-core page take the statistics as soon as it answers them.
  auto pending = application->pendingAdStatistics();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0], table);
  // Runs well past the 0.01 s interval. A timer that outlived its slot would have asked the owner
  // by now.
  runMainLoopFor(0.05);
  EXPECT_EQ(owner->reloadQuestions, 0);
}

TEST_F(SlotLifecycle, CancellingStopsTheLoadTheTimerAndDelayedWork) {
  bool delayedRan = false;
  // Even with a delay of 0 the block waits for the main loop, so the cancel below comes before it.
  performAfterDelay(slot, "delayed", 0, [&] { delayedRan = true; });
  // Sets up the state of a running load by hand: requesting, with an ad being loaded and a timer
  // pending. The cancel has to undo all three.
  slot->willRequestAdURL();
  slot->setLoadingAd(std::make_shared<ORVAd>());
  slot->scheduleReloadTimer(60);
  // The slot lets go of its timer when it cancels. The test keeps a reference to see that the
  // timer itself was invalidated and not merely forgotten.
  auto timer = slot->reloadTimer();

  slot->cancelPendingActions();
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
  EXPECT_EQ(slot->loadingAd(), nullptr);
  EXPECT_EQ(slot->reloadTimer(), nullptr);
  EXPECT_FALSE(timer->isValid());
  runMainLoopFor(0.02);
  EXPECT_FALSE(delayedRan);
  // Cancelling ends the work but not the tie to the owner, so the slot can be used again.
  EXPECT_EQ(slot->slotDelegate(), owner);
}

TEST_F(SlotLifecycle, AnEqualAdTypeChangesNothing) {
  // A new slot already is an interstitial, so setting that type again changes nothing even though
  // a reload is asked for.
  slot->setAdTypeAndReloadRequest(ORVAdType::interstitialAdType(), true);
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);

  storeRequest();
  auto banner = ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner);
  slot->setAdTypeAndReloadRequest(banner, false);
  EXPECT_EQ(slot->adType(), banner);
  // A second object with the same size. The pointer comparison below shows that the first one was
  // kept, and since a request is stored and a reload asked for, staying idle shows that equality
  // stopped it.
  slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), true);
  EXPECT_EQ(slot->adType(), banner);
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
}

TEST_F(SlotLifecycle, ANewAdTypeReloadsTheStoredRequest) {
  // Shown on purpose, so that the hidden state found afterwards must come from the change of type.
  slot->webView()->setHidden(false);
  slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), true);
  // Nothing to reload before the first request.
  EXPECT_EQ(slot->state(), ORVSlotStateIdle);
  EXPECT_TRUE(slot->webView()->isHidden());

  storeRequest();
  // Puts a load in progress, so the new size arrives in the middle of one and not in an idle slot.
  slot->willRequestAdURL();
  slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeMediumRectangle), true);
  EXPECT_EQ(slot->state(), ORVSlotStateRequestingAdURL);
  EXPECT_FALSE(slot->hasAutoRefreshed());
}

TEST_F(SlotLifecycle, AMediatedAdIsDroppedWhenItsNetworkCannotResize) {
  auto ad = std::make_shared<ORVAd>();
  ad->setResponseType(ORVAdResponseTypeMediation);
  // The ad is marked as mediated, but no network has delivered a view that could take the new
  // size.
  slot->finishedLoadingAdResponse(ad);
  slot->setAdTypeAndReloadRequest(ORVAdType::bannerAdTypeForSize(kORVAdSizeBanner), false);
  ASSERT_EQ(owner->receivedAdViews.size(), 1u);
  // The owner is handed a null view, its sign that the ad on display is gone. Code that receives
  // ad views from a slot has to accept null.
  EXPECT_EQ(owner->receivedAdViews[0], nullptr);
}

TEST_F(SlotLifecycle, TheServingClassIsNamedOnlyForAValidAd) {
  EXPECT_EQ(slot->adNetworkClassName(), std::nullopt);
  slot->willRequestAdURL();
  EXPECT_EQ(slot->adNetworkClassName(), std::nullopt);
  // A valid ad that is not mediated is credited to the SDK's own adapter class. Asking for the URL
  // alone is not enough.
  slot->didReceiveValidAd();
  EXPECT_EQ(slot->adNetworkClassName(), "ORVMAdapterOrvaneMobileAds");
  // A mediated ad names the adapter of the network that delivered it, and
  // nothing while none did.
  auto mediated = std::make_shared<ORVAd>();
  mediated->setResponseType(ORVAdResponseTypeMediation);
  slot->finishedLoadingAdResponse(mediated);
  EXPECT_EQ(slot->adNetworkClassName(), std::nullopt);
  slot->didFailToReceiveAdWithErrorShouldReloadTimerShouldCancelPendingActions(nullptr, false, false);
  EXPECT_EQ(slot->adNetworkClassName(), std::nullopt);
}

TEST_F(SlotLifecycle, EventsReachALiveSinkOnly) {
  slot->adFinishedLoadingContent();
  slot->adWillPresentScreen();
  slot->adWillDismissScreen();
  slot->adDidDismissScreen();
  slot->adWillLeaveApplication();
  // Sent last, so the error can be checked on the last recorded event.
  slot->adFailedToReceiveContentWithError(ORVRequestError::errorWithCode(kORVErrorTimeout));
  std::vector<std::string> names;
  for (const auto& event : owner->events) names.push_back(event.name);
  EXPECT_EQ(names, (std::vector<std::string>{"finished", "willPresent", "willDismiss", "didDismiss", "willLeave",
                                             "failed"}));
  EXPECT_EQ(owner->events.back().error->code(), kORVErrorTimeout);

  // The slot does not keep its sink alive. With the owner released, these calls just have to
  // return, also when the error is null.
  owner.reset();
  slot->adFinishedLoadingContent();
  slot->adFailedToReceiveContentWithError(nullptr);
}

// Keeps the purchase it was given, so the test can check that the same object came through.
class RecordingPurchaseDelegate : public ORVInAppPurchaseDelegate {
 public:
  void didReceiveInAppPurchase(const std::shared_ptr<ORVInAppPurchase>& purchase) override { received = purchase; }
  std::shared_ptr<ORVInAppPurchase> received;
};

TEST_F(SlotLifecycle, InAppPurchasesGoToTheOwnersDelegateOrTheLog) {
  auto purchase = std::make_shared<ORVInAppPurchase>();
  {
    // The inner scope ends this capture before the second one begins, so the later check for an
    // empty log is not disturbed by the message expected here.
    LogCapture log;
    slot->didReceiveInAppPurchase(purchase);
    EXPECT_TRUE(
        log.contains("<Orvane> You must set the in-app purchase delegate. Transaction cannot be completed."));
  }
  // Held in a local variable so that the delegate lives through the call, however the owner refers
  // to it.
  auto delegate = std::make_shared<RecordingPurchaseDelegate>();
  owner->purchaseDelegate = delegate;
  LogCapture log;
  slot->didReceiveInAppPurchase(purchase);
  EXPECT_EQ(delegate->received, purchase);
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
