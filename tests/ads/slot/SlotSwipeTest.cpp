// The slot's swipe to the store sheet: where a pull may start, what it
// presents, what the page hears and how long the slot keeps itself alive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/screens/ORVSwipeToViewControllerConfigurations.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/SKStoreProductViewController.h"
#include "tests/ads/slot/SlotTestOwner.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// Keeps each message as its name, a space and the payload as JSON, for example
// onSwipeToViewControllerDismissed {"creative":"c1"}. A message without a payload would keep the
// trailing space.
constexpr const char* kRecordingPage =
    "<html><body><script>window.events = [];"
    "function ORMA_ReceiveMessage(name, payload) {"
    "  window.events.push(name + ' ' + (payload === undefined ? '' : JSON.stringify(payload)));"
    "}</script></body></html>";

// Both answers are plain fields read at the time of the question, so a test can take away the view
// or the root view controller between two calls to the slot.
class SwipeOwner : public SlotTestOwner {
 public:
  UIViewPtr swipeToViewControllerView() override { return swipeView; }
  std::shared_ptr<UIViewController> rootViewController() const override { return root; }
  UIViewPtr swipeView;
  std::shared_ptr<UIViewController> root;
};

std::shared_ptr<NSDictionary> rectangle(double x, double y, double width, double height) {
  return NSDictionary::withStringKeys({{"x", NSNumber::numberWithDouble(x)},
                                       {"y", NSNumber::numberWithDouble(y)},
                                       {"width", NSNumber::numberWithDouble(width)},
                                       {"height", NSNumber::numberWithDouble(height)}});
}

// A window with an application screen and a 320 x 50 ad at y 400 whose
// left half (in the ad's coordinates) may start a swipe to product 42.
class SlotSwipeTest : public testing::Test {
 protected:
  // The swipe view has to be in a visible window before touches are sent, since they go through
  // the window. The ad is configured before the page loads, and the wait at the end matters: a
  // message sent before the page's script has run would not be recorded.
  void SetUp() override {
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(owner->root);
    window->makeKeyAndVisible();
    owner->root->view()->addSubview(owner->swipeView);
    owner->own(*slot, owner);
    configureAd(NSNumber::numberWithInt(42));
    slot->webView()->loadHTMLString(kRecordingPage, nullptr);
    ASSERT_TRUE(runMainLoopUntil([&] { return !slot->webView()->isLoading(); }, 60));
  }
  // Brings running animations to their end while the window, slot and owner they may involve still
  // exist.
  void TearDown() override { finishAllAnimations(); }

  // A null product leaves the key out of the dictionary altogether; the rectangle and the metadata
  // stay, so the ad still has a place where a swipe may start.
  void configureAd(const id& productID) {
    auto ad = std::make_shared<ORVAd>();
    auto dictionary = NSMutableDictionary::dictionary();
    if (productID) dictionary->setObjectForKey(productID, "app_store_product_id");
    // In the ad's own coordinates. The ad sits at y 400, so the window point (80, 425) becomes
    // (80, 25) and lies inside, while (240, 425) becomes (240, 25) and lies beyond the right edge
    // at 160.
    dictionary->setObjectForKey(NSArray::arrayWithObjects({rectangle(0, 0, 160, 50)}), "swipeable_rectangles");
    dictionary->setObjectForKey(NSDictionary::withStringKeys({{"creative", NSStr("c1")}}),
                                "swipe_event_creative_metadata");
    ad->setSwipeToViewControllerConfigurations(
        ORVSwipeToViewControllerConfigurations::configurationsWithSwipeConfigurations(dictionary));
    slot->setAd(ad);
    slot->setSwipeToViewControllerDirectionDraggable(ORVSwipeDirectionBottomToTop, false);
  }

  // Pulls up from a point of the ad (the pan begins a little above it, once
  // the finger has moved far enough); lifts the finger moving up or down.
  void pullUp(CGPoint from, bool releaseUpwards) {
    window->touchDown(from);
    window->touchMove(CGPointMake(from.x, from.y - 12));
    window->touchMove(CGPointMake(from.x, from.y - 100));
    // The last move decides the outcome. From y 425 the finger has reached 325; it then goes on to
    // 275, still moving up, or turns back to 375, moving down, which cancels the pull.
    window->touchMove(CGPointMake(from.x, from.y - (releaseUpwards ? 150 : 50)));
    window->touchUp(CGPointMake(from.x, from.y - (releaseUpwards ? 150 : 50)));
    // Lets the presentation or its cancellation settle, so callers can check the result straight
    // away.
    finishAllAnimations();
  }

  // The page's events once it has received `count` of them (they arrive
  // through the main run loop).
  std::vector<std::string> pageEventsOnceThereAre(std::size_t count) {
    std::vector<std::string> events;
    // Each poll replaces the list, so the last reading is what gets returned. After 30 seconds
    // without enough events the shorter list comes back and the caller's comparison fails.
    runMainLoopUntil([&] { return (events = pageEvents()).size() >= count; }, 30);
    return events;
  }
  std::vector<std::string> pageEvents() {
    // The page turns its array into text, since a script evaluation hands back a string, and the
    // text is parsed here. A result that is not an array gives an empty list, which the polling
    // above takes as nothing received yet.
    auto list = std::dynamic_pointer_cast<NSArray>(NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(
        slot->webView()->stringByEvaluatingJavaScriptFromString("JSON.stringify(window.events)"))));
    std::vector<std::string> events;
    if (list) {
      for (const auto& entry : *list) events.push_back(entry->description());
    }
    return events;
  }

  // Built with the fixture, since SetUp already needs both the view and the root. Declared before
  // the slot, so the fixture's reference to the owner outlasts its reference to the slot.
  std::shared_ptr<SwipeOwner> owner = [] {
    auto o = std::make_shared<SwipeOwner>();
    o->swipeView = std::make_shared<UIView>(CGRectMake(0, 400, 320, 50));
    o->root = std::make_shared<UIViewController>();
    return o;
  }();
  std::shared_ptr<ORVSlot> slot = ORVSlot::initWithFrame(CGRectMake(0, 0, 320, 50));
  std::shared_ptr<UIWindow> window;
};

}  // namespace

TEST_F(SlotSwipeTest, EnablingAttachesTheRecognizerAndDisablingTakesItOff) {
  slot->disableSwipeToViewController();
  EXPECT_FALSE(slot->swipeToViewControllerEnabled()) << "disabling a slot never enabled does nothing";
  // The animation controller is made on demand; disabling alone must not create it.
  EXPECT_FALSE(slot->swipeToViewControllerAnimationControllerInitialized());

  slot->enableSwipeToViewController();
  ASSERT_TRUE(slot->swipeToViewControllerEnabled());
  auto recognizer = slot->swipeGestureRecognizer();
  EXPECT_EQ(owner->swipeView->gestureRecognizers(), std::vector<std::shared_ptr<UIGestureRecognizer>>{recognizer});
  EXPECT_EQ(slot->animation()->direction(), ORVSwipeDirectionBottomToTop);
  // The direction was set with draggable false in configureAd, so no view follows the finger. The
  // second half of the test sets it to true and expects the swipe view here.
  EXPECT_EQ(slot->animation()->draggableView(), nullptr);
  EXPECT_EQ(slot->animationController()->delegate().get(), slot.get());

  slot->disableSwipeToViewController();
  EXPECT_FALSE(slot->swipeToViewControllerEnabled());
  EXPECT_TRUE(owner->swipeView->gestureRecognizers().empty());

  slot->setSwipeToViewControllerDirectionDraggable(ORVSwipeDirectionTopToBottom, true);
  slot->enableSwipeToViewController();
  EXPECT_EQ(slot->swipeGestureRecognizer(), recognizer) << "made once per slot";
  EXPECT_EQ(slot->animation()->draggableView(), owner->swipeView);
}

TEST_F(SlotSwipeTest, AnOwnerWithoutASwipeViewNeverEnablesIt) {
  // Taken out of the root's view as well, because clearing the owner's field alone would leave it
  // on screen.
  owner->swipeView->removeFromSuperview();
  owner->swipeView = nullptr;
  slot->enableSwipeToViewController();
  EXPECT_FALSE(slot->swipeToViewControllerEnabled());
}

TEST_F(SlotSwipeTest, APanOutsideEveryRectangleIsCancelledAndTheNextOneIsRecognized) {
  slot->enableSwipeToViewController();
  auto recognizer = slot->swipeGestureRecognizer();
  pullUp(CGPointMake(240, 425), true);  // the ad's right half
  // Cancelling a pan must leave the recognizer enabled, or the second pull below would not be
  // recognized.
  EXPECT_TRUE(recognizer->isEnabled());
  EXPECT_EQ(owner->root->presentedViewController(), nullptr);
  EXPECT_EQ(slot->strongSlotForSwipeToViewController(), nullptr);

  pullUp(CGPointMake(80, 425), true);
  EXPECT_TRUE(std::dynamic_pointer_cast<SKStoreProductViewController>(owner->root->presentedViewController()));
}

TEST_F(SlotSwipeTest, ThePullPresentsTheSheetAndThePageHearsHowItEnded) {
  slot->enableSwipeToViewController();
  std::weak_ptr<ORVSlot> weakSlot = slot;

  // Released moving down, so the pull is cancelled. The same slot is then pulled again, which also
  // checks that a cancelled pull leaves nothing in the way of the next.
  pullUp(CGPointMake(80, 425), false);
  EXPECT_EQ(owner->root->presentedViewController(), nullptr);
  EXPECT_EQ(slot->strongSlotForSwipeToViewController(), nullptr) << "a cancelled pull lets the slot go";

  pullUp(CGPointMake(80, 425), true);
  auto sheet = std::dynamic_pointer_cast<SKStoreProductViewController>(owner->root->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->transitioningDelegate(), slot->animationController());
  // The slot holds a strong reference to itself while the sheet is up, so it survives even if its
  // owner lets it go. That is a cycle, and the slot would leak unless closing the sheet cleared
  // it, as checked below.
  EXPECT_EQ(slot->strongSlotForSwipeToViewController(), slot) << "held until the user closes the sheet";

  // Plays the user closing the sheet by calling the store controller's delegate method directly.
  // The dismissal is animated, so it has to be finished before the checks.
  slot->productViewControllerDidFinish(sheet);
  finishAllAnimations();
  EXPECT_EQ(owner->root->presentedViewController(), nullptr);
  EXPECT_EQ(slot->swipeableStoreProductViewController(), nullptr);
  EXPECT_EQ(slot->strongSlotForSwipeToViewController(), nullptr);
  EXPECT_TRUE(slot->swipeToViewControllerEnabled());

  const std::string metadata = R"({"creative":"c1"})";
  // One event from the cancelled pull, then two from the completed one, in that order. Each
  // carries the metadata set in configureAd, not anything about the gesture.
  EXPECT_EQ(pageEventsOnceThereAre(3), (std::vector<std::string>{"onSwipeableViewControllerPresentationCanceled " + metadata,
                                                    "onSwipeableViewControllerPresentationFinished " + metadata,
                                                    "onSwipeToViewControllerDismissed " + metadata}));
}

TEST_F(SlotSwipeTest, WithoutAProductOrARootViewControllerNothingIsPresented) {
  struct Case {
    const char* name;
    bool productID, root;
  } cases[] = {{"no product", false, true}, {"no root view controller", true, false}};
  // The page is not reloaded between the cases, so its list keeps growing: the first case waits
  // for one event, the second for two.
  std::size_t eventCount = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    configureAd(c.productID ? NSNumber::numberWithInt(42) : nullptr);
    // Disabled and enabled again so that the gesture is set up anew with this case's ad and root
    // view controller.
    slot->disableSwipeToViewController();
    auto root = owner->root;
    if (!c.root) owner->root = nullptr;
    slot->enableSwipeToViewController();
    ASSERT_TRUE(slot->swipeToViewControllerEnabled());
    pullUp(CGPointMake(80, 425), true);
    // Put back for the next case. The local copy also keeps the controller at hand, so the check
    // below can ask it directly.
    owner->root = root;
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(slot->strongSlotForSwipeToViewController(), nullptr);
    // The interactive controller still had the gesture: it reported the end.
    auto events = pageEventsOnceThereAre(++eventCount);
    ASSERT_EQ(events.size(), eventCount);
    // A search from the back limited to position 0 is a prefix test. Either ending, finished or
    // canceled, is accepted.
    EXPECT_EQ(events.back().rfind("onSwipeableViewControllerPresentation", 0), 0u) << events.back();
  }
}

// The page is told where the swipeable ad is shown, in window coordinates,
// and whether it sits in something that scrolls, each time that changes.
TEST_F(SlotSwipeTest, ThePageHearsWhereTheAdIsShownWhenThatChanges) {
  auto webView = slot->webView();
  webView->setFrame(CGRectMake(0, 0, 320, 50));
  owner->swipeView->addSubview(webView);
  slot->canEnableSwipeToViewController();
  // Nothing has moved since the call above, so this one must add no event.
  slot->canEnableSwipeToViewController();

  auto scroller = std::make_shared<UIScrollView>(CGRectMake(0, 100, 320, 300));
  owner->root->view()->addSubview(scroller);
  webView->setFrame(CGRectMake(0, 10, 320, 50));
  // Moves the web view out of the swipe view. It now sits at y 100 + 10 = 110 in the window and
  // inside a scroll view, so both the position and the scrollable flag change.
  scroller->addSubview(webView);
  slot->canEnableSwipeToViewController();

  auto unswipeable = std::make_shared<ORVAd>();
  slot->setAd(unswipeable);
  // Another real change of place, so that silence can only be due to the ad having no swipe
  // configuration.
  webView->setFrame(CGRectMake(0, 20, 320, 50));
  slot->canEnableSwipeToViewController();

  const auto events = pageEventsOnceThereAre(2);
  // The wait above ends as soon as two events are there; this gives a wrong third one time to
  // arrive before the count is checked.
  runMainLoopFor(0.2);
  ASSERT_EQ(pageEvents().size(), 2u) << "told once per change, and never for an ad that cannot be swiped";
  struct Expected {
    double creativeY;
    const char* scrollable;
  };
  const Expected expected[] = {{400, "0"}, {110, "1"}};
  const CGRect device = UIScreen::mainScreen()->applicationFrame();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string& event = events[i];
    ASSERT_EQ(event.rfind("onAdVisible ", 0), 0u) << event;
    auto params = std::dynamic_pointer_cast<NSDictionary>(
        NSJSONSerialization::JSONObjectWithData(*NSData::dataWithString(event.substr(event.find(' ') + 1))));
    ASSERT_TRUE(params) << event;
    auto number = [&](const char* frame, const char* key) {
      auto box = std::dynamic_pointer_cast<NSDictionary>(params->objectForKey(frame));
      auto value = box ? std::dynamic_pointer_cast<NSNumber>(box->objectForKey(key)) : nullptr;
      // A missing frame or key gives -1, which matches none of the creative frame's expected
      // values, so the check fails instead of dereferencing null.
      return value ? value->doubleValue() : -1;
    };
    EXPECT_EQ(number("creativeFrame", "x"), 0);
    EXPECT_EQ(number("creativeFrame", "y"), expected[i].creativeY);
    EXPECT_EQ(number("creativeFrame", "width"), 320);
    EXPECT_EQ(number("creativeFrame", "height"), 50);
    EXPECT_EQ(number("deviceFrame", "y"), device.origin.y);
    EXPECT_EQ(number("deviceFrame", "height"), device.size.height);
    EXPECT_EQ(params->objectForKey("deviceOrientation")->description(), "portrait");
    EXPECT_EQ(params->objectForKey("anySuperViewScrollable")->description(), expected[i].scrollable);
  }
}
