/*
 * Follows an ad screen from its presentation to its release and checks what it tells its slot, the
 * notification center and the application on the way. Most tests present over a visible root
 * controller, complete the animations, relinquish and complete them again. Weak pointers then show
 * whether the screen was freed, which may need the run loop, since a delayed call can still hold
 * it. The status bar and idle timer flags belong to the shared application, so the fixture sets
 * both before each test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/screens/ORVViewController.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/ads/RecordingSlot.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/PrivateScreenSaver.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// Writes down the two full-screen notifications, with their senders.
class FullScreenNotifications {
 public:
  // A null object subscribes to every sender, so a notification from the wrong screen is recorded
  // too and upsets the counts.
  FullScreenNotifications() {
    auto center = NSNotificationCenter::defaultCenter();
    will_ = center->addObserverForName(kAdModalViewControllerWillPresentFullScreen, nullptr,
                                       [this](const NSNotificationPtr& n) { posted.push_back({"will", n->object().get()}); });
    did_ = center->addObserverForName(kAdModalViewControllerDidDismissFullScreen, nullptr,
                                      [this](const NSNotificationPtr& n) { posted.push_back({"did", n->object().get()}); });
  }
  // The blocks write through this, so they must be gone before the recorder is. A later
  // notification would otherwise write into a destroyed vector.
  ~FullScreenNotifications() {
    NSNotificationCenter::defaultCenter()->removeObserver(will_);
    NSNotificationCenter::defaultCenter()->removeObserver(did_);
  }
  // The senders are kept as plain addresses, for comparison only. A screen may be freed while its
  // entry remains, so they must not be dereferenced.
  std::vector<std::pair<std::string, const NSObject*>> posted;

 private:
  id will_, did_;
};

class ScreenBase : public ::testing::Test {
 protected:
  // The flags start as false, because a screen puts back whatever it found and a leftover true
  // would change what the tests expect. The statistics are new, so no click time is carried over.
  void SetUp() override {
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    application->setStatusBarHidden(false);
    application->setIdleTimerDisabled(false);
    slot->statistics = std::make_shared<ORVStatisticDictionary>();
  }
  void TearDown() override { finishAllAnimations(); }

  // Returns a screen whose presentation animation is complete. Without a slot it leaves no trace
  // in the recorded events or statistics, which lets a test put helper screens around the one it
  // examines.
  std::shared_ptr<ORVViewController> presentedScreen(const std::shared_ptr<UIViewController>& presenter,
                                                    bool withSlot = true) {
    auto screen = std::make_shared<ORVViewController>();
    if (withSlot) screen->setSlot(slot);
    screen->presentFromViewController(presenter);
    finishAllAnimations();
    return screen;
  }

  std::shared_ptr<UIApplication> application = UIApplication::sharedApplication();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
  std::shared_ptr<RecordingSlot> slot = std::make_shared<RecordingSlot>();
};

// The masks are sums of the orientation bits: 2 is portrait, 24 is 8 + 16 for the two landscapes,
// and 30 is 2 + 4 + 8 + 16 for all four. The values 1 and 7 both allow everything, and 7 is still
// kept as given.
TEST_F(ScreenBase, SupportedOrientationsGiveTheirMasks) {
  ORVViewController screen;
  EXPECT_EQ(screen.supportedOrientations(), 1);
  // Zero is ignored and the value in place stays: here the initial 1, at the end of the test the 7
  // set last.
  screen.setSupportedOrientations(0);
  EXPECT_EQ(screen.supportedOrientations(), 1);
  struct {
    long value;
    unsigned long mask;
    bool portrait, upsideDown, landscapeLeft;
  } cases[] = {{2, 2, true, false, false}, {3, 24, false, false, true}, {1, 30, true, true, true}, {7, 30, true, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    screen.setSupportedOrientations(c.value);
    EXPECT_EQ(screen.supportedInterfaceOrientations(), c.mask);
    EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait), c.portrait);
    EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortraitUpsideDown), c.upsideDown);
    EXPECT_EQ(screen.shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft), c.landscapeLeft);
  }
  screen.setSupportedOrientations(0);
  EXPECT_EQ(screen.supportedOrientations(), 7);
}

// While a full-screen ad is shown the desktop session does not go idle: the
// screen saver is inhibited at presentation and let go at relinquishing.
TEST_F(ScreenBase, AFirstScreenKeepsTheSessionAwakeWhileShown) {
  PrivateScreenSaver screenSaver;
  ASSERT_TRUE(screenSaver.isRunning());
  auto screen = presentedScreen(root);
  // The call need not have arrived when the presentation ends, so the loop runs until it is
  // recorded, for at most 5 seconds.
  ASSERT_TRUE(runMainLoopUntil([&] { return screenSaver.calls().size() == 1; }, 5));
  // Searching backwards from position 0 can only match at the start, so this is a prefix test. The
  // text after the program's name is left open.
  EXPECT_EQ(screenSaver.calls()[0].rfind("Inhibit adsscreens_tests ", 0), 0u) << screenSaver.calls()[0];
  screen->relinquishScreen();
  finishAllAnimations();
  ASSERT_TRUE(runMainLoopUntil([&] { return screenSaver.calls().size() == 2; }, 5));
  // The number is the cookie handed out for the inhibition; letting go has to name the same one.
  EXPECT_EQ(screenSaver.calls()[1], "UnInhibit 1");
}

// A missing presenter ends the call before anything has changed: no event, no notification, both
// flags as they were, and a view that still takes touches.
TEST_F(ScreenBase, PresentingFromNothingOnlyLogs) {
  FullScreenNotifications notifications;
  LogCapture log;
  auto screen = std::make_shared<ORVViewController>();
  screen->setSlot(slot);
  application->setIdleTimerDisabled(false);
  screen->presentFromViewController(nullptr);
  EXPECT_TRUE(log.contains("<Orvane> No UIViewController supplied to the ad. Cannot continue."));
  EXPECT_TRUE(notifications.posted.empty());
  EXPECT_TRUE(slot->events.empty());
  EXPECT_FALSE(application->isStatusBarHidden());
  EXPECT_FALSE(application->isIdleTimerDisabled());
  EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
}

TEST_F(ScreenBase, AFirstScreenTellsItsSlotAndRestoresTheApplication) {
  // All four combinations are needed. With false alone, a screen that cleared the flags instead of
  // restoring them would pass.
  struct {
    bool statusBarHidden;
    bool idleTimerDisabled;
  } cases[] = {{false, false}, {true, true}, {false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.statusBarHidden << c.idleTimerDisabled);
    slot->events.clear();
    application->setStatusBarHidden(c.statusBarHidden);
    application->setIdleTimerDisabled(c.idleTimerDisabled);
    FullScreenNotifications notifications;
    std::weak_ptr<ORVViewController> weakScreen;
    {
      auto screen = presentedScreen(root);
      weakScreen = screen;
      EXPECT_EQ(root->presentedViewController(), screen);
      EXPECT_EQ(slot->events, std::vector<std::string>{"adWillPresentScreen"});
      EXPECT_TRUE(application->isStatusBarHidden());
      EXPECT_TRUE(application->isIdleTimerDisabled());
      EXPECT_TRUE(screen->viewDidAppear());
      EXPECT_TRUE(screen->view()->isUserInteractionEnabled());
      ASSERT_EQ(notifications.posted.size(), 1u);
      EXPECT_EQ(notifications.posted[0].first, "will");
      EXPECT_EQ(notifications.posted[0].second, screen.get());

      screen->relinquishScreen();
      finishAllAnimations();
      EXPECT_EQ(application->isStatusBarHidden(), c.statusBarHidden);
      EXPECT_EQ(application->isIdleTimerDisabled(), c.idleTimerDisabled);
      ASSERT_EQ(notifications.posted.size(), 2u);
      EXPECT_EQ(notifications.posted[1].first, "did");
    }
    // The delayed did-appear call still holds the screen until it fires.
    ASSERT_TRUE(runMainLoopUntil([&] { return weakScreen.expired(); }, 5));
    // The whole sequence is compared only after the screen has been freed, when no further event
    // can come from it.
    EXPECT_EQ(slot->events,
              (std::vector<std::string>{"adWillPresentScreen", "adWillDismissScreen", "adDidDismissScreen"}));
  }
}

// Two controls may close a screen one after the other (its own close
// button and the creative's close message): the second close does nothing,
// and a screen never shown has nothing to close.
TEST_F(ScreenBase, OnlyTheFirstCloseOfAShownScreenTellsAnyone) {
  FullScreenNotifications notifications;
  std::weak_ptr<ORVViewController> weakScreen;
  {
    auto screen = presentedScreen(root);
    weakScreen = screen;
    screen->relinquishScreen();
    // This close falls into the running dismissal, the one after the block's animations comes when
    // it is over. Neither may add an event or a notification.
    screen->relinquishScreen();
    finishAllAnimations();
    screen->relinquishScreen();
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return weakScreen.expired(); }, 5));
  EXPECT_EQ(slot->events,
            (std::vector<std::string>{"adWillPresentScreen", "adWillDismissScreen", "adDidDismissScreen"}));
  ASSERT_EQ(notifications.posted.size(), 2u);
  EXPECT_EQ(notifications.posted[1].first, "did");
  EXPECT_FALSE(application->isIdleTimerDisabled());

  slot->events.clear();
  notifications.posted.clear();
  {
    auto neverShown = std::make_shared<ORVViewController>();
    neverShown->setSlot(slot);
    neverShown->relinquishScreen();
  }
  // Only the dismissal event is counted, so this says nothing about other events of a screen that
  // was never shown.
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "adWillDismissScreen"), 0);
  EXPECT_TRUE(notifications.posted.empty());
}

// Being dismissed by its presenter is not enough to free a screen; it lets go of itself in
// relinquishScreen.
TEST_F(ScreenBase, APresentedScreenKeepsItselfAliveUntilItLeaves) {
  // The returned pointer is dropped at once, so from here on the test itself does not hold the
  // screen.
  std::weak_ptr<ORVViewController> weakScreen = presentedScreen(root);
  root->dismissViewControllerAnimated(false);
  // Long enough for the delayed did-appear call to fire. Before that, the call could be what keeps
  // the screen alive, and the next check would prove nothing.
  runMainLoopFor(0.7);
  EXPECT_FALSE(weakScreen.expired());
  weakScreen.lock()->relinquishScreen();
  runMainLoopFor(0.1);
  EXPECT_TRUE(weakScreen.expired());
}

// The platform shows one screen over a presenter at a time. A screen it
// refuses goes as soon as its maker lets go, and leaves the application, the
// slot and the full-screen notifications as if it had come and gone.
TEST_F(ScreenBase, AScreenThePlatformRefusedKeepsNothingAlive) {
  // Both presenters are now taken: the root shows the first screen and the first shows the nested
  // one. Neither has a slot, so the events recorded below come from the refused screen.
  auto shownFirst = presentedScreen(root, false);
  auto shownNested = presentedScreen(shownFirst, false);
  struct {
    const char* name;
    std::shared_ptr<UIViewController> presenter;
    // Over the root the slot hears a full coming and going, although the screen was never seen.
    // Over another ad screen it hears nothing, as with any nested screen.
    std::vector<std::string> slotEvents;
  } cases[] = {{"over the application's screen", root, {"adWillPresentScreen", "adWillDismissScreen", "adDidDismissScreen"}},
               {"over an ad screen", shownFirst, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    slot->events.clear();
    FullScreenNotifications notifications;
    std::weak_ptr<ORVViewController> weakScreen;
    {
      auto screen = std::make_shared<ORVViewController>();
      screen->setSlot(slot);
      weakScreen = screen;
      screen->presentFromViewController(c.presenter);
      EXPECT_FALSE(screen->presentingViewController());
    }
    // Checked without running the loop: no delayed call may be left holding the screen.
    EXPECT_TRUE(weakScreen.expired()) << "nothing holds a refused screen";
    EXPECT_EQ(slot->events, c.slotEvents);
    ASSERT_EQ(notifications.posted.size(), 2u);
    EXPECT_EQ(notifications.posted[1].first, "did");
    // The refused screen found the flag set by the first one and has to leave it so. Clearing it
    // would bring the bar back over an ad that is still shown.
    EXPECT_TRUE(application->isStatusBarHidden()) << "the shown screen still hides it";
    EXPECT_TRUE(application->isIdleTimerDisabled());
  }
  // Closed from the inside out. The flags become false only with the first screen, which
  // remembered them from before it was shown.
  shownNested->relinquishScreen();
  finishAllAnimations();
  shownFirst->relinquishScreen();
  finishAllAnimations();
  EXPECT_FALSE(application->isStatusBarHidden());
  EXPECT_FALSE(application->isIdleTimerDisabled());
}

TEST_F(ScreenBase, ANestedScreenOnlyPostsTheNotifications) {
  auto first = presentedScreen(root);
  // The first screen has hidden the bar. Showing it again by hand makes it visible if the nested
  // screen touches the flag.
  application->setStatusBarHidden(false);
  slot->events.clear();
  // Created after the first screen is up, so it records the nested one alone.
  FullScreenNotifications notifications;
  {
    auto nested = presentedScreen(first);
    EXPECT_EQ(first->presentedViewController(), nested);
    EXPECT_FALSE(nested->isFirstORVViewController());
    EXPECT_TRUE(nested->viewDidAppear());
    nested->relinquishScreen();
    finishAllAnimations();
  }
  runMainLoopFor(0.1);
  EXPECT_TRUE(slot->events.empty());
  EXPECT_FALSE(application->isStatusBarHidden());
  ASSERT_EQ(notifications.posted.size(), 2u);
  EXPECT_EQ(notifications.posted[0].first, "will");
  EXPECT_EQ(notifications.posted[1].first, "did");
  first->relinquishScreen();
}

TEST_F(ScreenBase, TheDelayedDidAppearRunsTheBaseWorkOnce) {
  class CountingScreen : public ORVViewController {
   public:
    using ORVViewController::viewDidAppear;
    void viewDidAppear(bool animated) override {
      // Touches are off from the presentation until the base work turns them on. A call that still
      // finds them off is one that does the work, so later calls are not counted.
      if (!view()->isUserInteractionEnabled()) ++baseRuns;
      ORVViewController::viewDidAppear(animated);
    }
    int baseRuns = 0;
  };
  auto screen = std::make_shared<CountingScreen>();
  screen->presentFromViewController(root);
  // The screen does not count as having appeared yet, directly after being presented.
  EXPECT_FALSE(screen->viewDidAppear());
  runMainLoopFor(0.7);
  finishAllAnimations();
  EXPECT_TRUE(screen->viewDidAppear());
  EXPECT_EQ(screen->baseRuns, 1);
  screen->relinquishScreen();
}

// Each time the screen disappears, a pair of click time and dismissal time is added to tclick.
// Being covered gives the first pair and closing gives the second, so the list ends with two.
TEST_F(ScreenBase, EveryDisappearanceRecordsTheLandingPageTimes) {
  slot->statistics->setObjectForKey(NSNumber::numberWithUnsignedLongLong(1234), "tclickcurr", false);
  auto screen = presentedScreen(root);
  auto nested = presentedScreen(screen, false);  // covers the first screen: one disappearance
  nested->relinquishScreen();
  finishAllAnimations();
  screen->relinquishScreen();
  finishAllAnimations();

  auto clicks = as<NSArray>(slot->statistics->objectForKey("tclick"));
  ASSERT_TRUE(clicks);
  ASSERT_EQ(clicks->count(), 2u);
  auto pair = as<NSArray>(clicks->objectAtIndex(1));
  ASSERT_TRUE(pair && pair->count() == 2);
  EXPECT_EQ(as<NSNumber>(pair->objectAtIndex(0))->unsignedLongLongValue(), 1234u);
  // The separate dismissal time agrees with the newest pair, because each disappearance writes it
  // anew.
  EXPECT_EQ(as<NSNumber>(pair->objectAtIndex(1))->unsignedLongLongValue(),
            as<NSNumber>(slot->statistics->objectForKey("tlanding_page_load_dismiss"))->unsignedLongLongValue());
}

// A pair needs both times. Without tclickcurr no list is started, but the dismissal time is still
// stored.
TEST_F(ScreenBase, WithoutAClickTimeOnlyTheDismissalTimeIsRecorded) {
  auto screen = presentedScreen(root);
  screen->relinquishScreen();
  finishAllAnimations();
  EXPECT_TRUE(slot->statistics->objectForKey("tlanding_page_load_dismiss"));
  EXPECT_FALSE(slot->statistics->objectForKey("tclick"));
}

// Both screens hold themselves, so returning to the foreground must release the nested one too,
// although only the first is closed towards the root.
TEST_F(ScreenBase, ReturningToTheForegroundClosesTheFirstScreenAndReleasesTheNested) {
  std::weak_ptr<ORVViewController> first = presentedScreen(root);
  std::weak_ptr<ORVViewController> nested = presentedScreen(first.lock());
  // Posted by hand in place of a real return from the background.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationWillEnterForegroundNotification);
  ASSERT_TRUE(runMainLoopUntil([&] { return !root->presentedViewController(); }, 5));
  finishAllAnimations();
  // Lets the delayed did-appear calls of both screens run out, since they hold them as well.
  runMainLoopFor(0.7);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(nested.expired());
  // Both screens have the slot, yet it hears of one dismissal: the nested screen does not report
  // to it.
  EXPECT_EQ(std::count(slot->events.begin(), slot->events.end(), "adWillDismissScreen"), 1);
}

}  // namespace
