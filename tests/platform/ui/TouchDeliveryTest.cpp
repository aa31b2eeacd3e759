/*
 * Checks which views and gesture recognizers hear of a touch, in what order, and when one of them
 * takes it from another. The tests send taps, drags or single touch steps to a window holding two
 * nested logging views, then compare the logs and the actions fired. Some recognizer results come
 * later from the main loop, so tests run it for a moment where they wait for a result or start
 * another gesture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/UIButton.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Logs the touch calls it gets, with the location in its own coordinates.
class TouchLog : public UIView {
 public:
  using UIView::UIView;
  std::vector<std::string> calls;
  std::vector<CGPoint> points;
  std::vector<int> tapCounts;
  // When set, the touch also goes to UIView's own handler, which hands it on to the next
  // responder.
  bool passOn = false;
  void touchesBegan(const UITouchSet& t, UIEvent* e) override {
    if (note("began", t)) UIView::touchesBegan(t, e);
  }
  void touchesMoved(const UITouchSet& t, UIEvent* e) override {
    if (note("moved", t)) UIView::touchesMoved(t, e);
  }
  void touchesEnded(const UITouchSet& t, UIEvent* e) override {
    if (note("ended", t)) UIView::touchesEnded(t, e);
  }
  void touchesCancelled(const UITouchSet& t, UIEvent* e) override {
    if (note("cancelled", t)) UIView::touchesCancelled(t, e);
  }

 private:
  // Answers whether to pass the touches on.
  bool note(const char* what, const UITouchSet& t) {
    // Each call adds one entry to all three lists, so equal indexes belong to the same call. Only
    // the first touch of the set is recorded.
    calls.push_back(what);
    points.push_back(t.front()->locationInView(this));
    tapCounts.push_back(t.front()->tapCount());
    return passOn;
  }
};

class TouchDeliveryTest : public testing::Test {
 protected:
  // The outer view fills the window, and the inner one covers 100 to 200 both ways. A touch at
  // (150, 150) therefore hits the inner view, and the outer one hears of it only if it is passed
  // on.
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<TouchLog> outer = std::make_shared<TouchLog>(CGRectMake(0, 0, 320, 480));
  std::shared_ptr<TouchLog> inner = std::make_shared<TouchLog>(CGRectMake(100, 100, 100, 100));
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(outer);
    outer->addSubview(inner);
  }
};

}  // namespace

TEST_F(TouchDeliveryTest, TouchesStayWithTheViewTheyBeganIn) {
  // The 2 is the number of moves, hence the two "moved" calls. The inner view's origin is (100,
  // 100), so the window's (150, 150) is its (50, 50) and (10, 10) its (-90, -90).
  window->drag({150, 150}, {10, 10}, 2);
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "moved", "moved", "ended"}));
  EXPECT_EQ(inner->points.front(), CGPointMake(50, 50));
  EXPECT_EQ(inner->points.back(), CGPointMake(-90, -90));  // outside, still its touch
  EXPECT_TRUE(outer->calls.empty());
  EXPECT_EQ(window->activeTouch(), nullptr);
  window->tap({500, 500});  // outside the window: nobody
  EXPECT_EQ(outer->calls.size(), 0u);
}

TEST_F(TouchDeliveryTest, UnhandledTouchesTravelUpTheResponderChain) {
  inner->passOn = true;
  window->tap({150, 150});
  EXPECT_EQ(outer->calls, (std::vector<std::string>{"began", "ended"}));
  // The outer view is now hit directly, so it logs two more calls without the inner view passing
  // anything on.
  inner->setUserInteractionEnabled(false);
  window->tap({150, 150});
  EXPECT_EQ(inner->calls.size(), 2u);  // skipped by hit-testing
  EXPECT_EQ(outer->calls.size(), 4u);
}

TEST_F(TouchDeliveryTest, QuickTapsCountUpAndFarOrSlowOnesStartAgain) {
  window->tap({150, 150});
  window->tap({152, 150});
  window->tap({150, 152});
  window->tap({190, 190});  // too far from the last
  std::vector<int> ups;
  // Each tap logs "began" and then "ended", so the odd indexes hold the tap counts at the lifts.
  for (std::size_t i = 1; i < inner->tapCounts.size(); i += 2) ups.push_back(inner->tapCounts[i]);
  EXPECT_EQ(ups, (std::vector<int>{1, 2, 3, 1}));
  // The next tap is at the same place as the last, so the pause alone must make the count start
  // again.
  runMainLoopFor(0.4);
  window->tap({190, 190});
  EXPECT_EQ(inner->tapCounts.back(), 1);
}

// The recognizer sits on the outer view but sees a touch that began in the inner one, and the
// inner view gets "cancelled" in place of "ended".
TEST_F(TouchDeliveryTest, TapRecognizerFiresAndCancelsTheViewsTouch) {
  auto tap = std::make_shared<UITapGestureRecognizer>();
  int fired = 0;
  CGPoint where;
  tap->addTarget(nullptr, [&](UIGestureRecognizer* r) {
    ++fired;
    where = r->locationInView(inner.get());
  });
  outer->addGestureRecognizer(tap);
  EXPECT_EQ(tap->view(), outer.get());
  window->tap({150, 160});
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(where, CGPointMake(50, 60));
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "cancelled"}));
  EXPECT_EQ(tap->state(), UIGestureRecognizerStateEnded);
  // The recognizer goes back to its possible state on the main loop, so the ended state can be
  // read right after the tap but not after this.
  runMainLoopFor(0.01);
  EXPECT_EQ(tap->state(), UIGestureRecognizerStatePossible);

  // A moving finger is no tap; without cancelling, the view sees it all.
  tap->setCancelsTouchesInView(false);
  window->drag({150, 150}, {150, 190}, 4);
  EXPECT_EQ(fired, 1);
  window->tap({150, 150});
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(inner->calls.back(), "ended");
}

// The fingers of a pinch are no tap for the views they came down on: each
// view hears its finger cancelled, and a button under them (which follows
// one finger) sends no touch-up-inside.
TEST_F(TouchDeliveryTest, TheFingersOfAPinchEndCancelledForTheirViews) {
  auto button = UIButton::buttonWithType(UIButtonTypeCustom);
  button->setFrame(CGRectMake(0, 300, 320, 100));
  window->addSubview(button);
  std::vector<std::string> actions;
  // The action name is captured by value, because the parameter is gone by the time the returned
  // handler runs.
  auto record = [&](const char* action) {
    return [&actions, action](UIControl*, UIEvent*) { actions.push_back(action); };
  };
  button->addTarget(nullptr, record("up inside"), UIControlEventTouchUpInside);
  button->addTarget(nullptr, record("cancel"), UIControlEventTouchCancel);

  // Each finger reaches the view in a call of its own, so two fingers give two "began" calls. The
  // second is cancelled as well, although it never moved.
  window->touchDown(CGPointMake(140, 150), 1);
  window->touchDown(CGPointMake(160, 150), 2);
  window->touchMove(CGPointMake(135, 150), 1);
  window->touchUp(CGPointMake(135, 150), 1);
  window->touchUp(CGPointMake(160, 150), 2);
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "began", "moved", "cancelled", "cancelled"}));

  window->touchDown(CGPointMake(150, 350), 1);
  window->touchDown(CGPointMake(170, 350), 2);
  window->touchUp(CGPointMake(150, 350), 1);
  window->touchUp(CGPointMake(170, 350), 2);
  EXPECT_EQ(actions, std::vector<std::string>{"cancel"});

  // One finger alone still taps.
  inner->calls.clear();
  window->tap(CGPointMake(150, 150));
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(TouchDeliveryTest, SingleTapWaitsForTheDoubleTapToFail) {
  auto single = std::make_shared<UITapGestureRecognizer>();
  auto twice = std::make_shared<UITapGestureRecognizer>();
  twice->setNumberOfTapsRequired(2);
  // A single tap can be reported only once a second tap can no longer follow, which takes some
  // time to be known.
  single->requireGestureRecognizerToFail(twice);
  std::vector<std::string> fired;
  single->addTarget(nullptr, [&](UIGestureRecognizer*) { fired.push_back("single"); });
  twice->addTarget(nullptr, [&](UIGestureRecognizer*) { fired.push_back("double"); });
  inner->addGestureRecognizer(single);
  inner->addGestureRecognizer(twice);

  window->tap({150, 150});
  EXPECT_TRUE(fired.empty());  // held until the double tap gives up
  ASSERT_TRUE(runMainLoopUntil([&] { return !fired.empty(); }, 2));
  EXPECT_EQ(fired, (std::vector<std::string>{"single"}));

  // Lets the first tap grow old, so that the next two are counted as a new pair and not as its
  // second and third.
  runMainLoopFor(0.4);
  fired.clear();
  window->tap({150, 150});
  window->tap({150, 150});
  EXPECT_EQ(fired, (std::vector<std::string>{"double"}));
  // Long enough for a single tap that was still held back to fire late, which must not happen
  // after a double.
  runMainLoopFor(0.5);
  EXPECT_EQ(fired, (std::vector<std::string>{"double"}));
}

TEST_F(TouchDeliveryTest, PanReportsTranslationAndStatesInOrder) {
  auto pan = std::make_shared<UIPanGestureRecognizer>();
  std::vector<UIGestureRecognizerState> states;
  CGPoint last;
  pan->addTarget(nullptr, [&](UIGestureRecognizer* r) {
    states.push_back(r->state());
    // The cast holds because this handler is added to the pan recognizer alone.
    last = static_cast<UIPanGestureRecognizer*>(r)->translationInView(outer.get());
  });
  outer->addGestureRecognizer(pan);
  window->touchDown({150, 150});
  window->touchMove({155, 150});  // under the threshold
  EXPECT_TRUE(states.empty());
  // Now 20 points from the start, which begins the pan. From here on the inner view is cancelled
  // and hears nothing of the later move or the lift.
  window->touchMove({170, 150});
  window->touchMove({190, 160});
  window->touchUp({190, 160});
  EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerStateBegan,
                                                           UIGestureRecognizerStateChanged,
                                                           UIGestureRecognizerStateEnded}));
  // Measured from where the finger came down, (150, 150), and not from where the pan was
  // recognized.
  EXPECT_EQ(last, CGPointMake(40, 10));
  EXPECT_EQ(inner->calls, (std::vector<std::string>{"began", "moved", "cancelled"}));

  // Scaled views see the translation in their own units.
  inner->setTransform(CGAffineTransformMakeScale(2, 2));
  // One unit of the view is now two points of the window, so (40, 10) becomes (20, 5). The
  // translation can still be read after the pan has ended.
  EXPECT_EQ(pan->translationInView(inner.get()), CGPointMake(20, 5));
}

TEST_F(TouchDeliveryTest, RecognizersExcludeEachOtherUnlessTheDelegateAllows) {
  struct Together : UIGestureRecognizerDelegate {
    bool allow = false;
    bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer*,
                                                                             UIGestureRecognizer*) override {
      return allow;
    }
  };
  auto delegate = std::make_shared<Together>();
  auto innerPan = std::make_shared<UIPanGestureRecognizer>();
  auto outerPan = std::make_shared<UIPanGestureRecognizer>();
  // Only the inner pan has a delegate, so a yes from one side is enough for both to recognize.
  innerPan->setDelegate(delegate);
  int innerFired = 0, outerFired = 0;
  innerPan->addTarget(nullptr, [&](UIGestureRecognizer*) { ++innerFired; });
  outerPan->addTarget(nullptr, [&](UIGestureRecognizer*) { ++outerFired; });
  inner->addGestureRecognizer(innerPan);
  outer->addGestureRecognizer(outerPan);
  window->drag({150, 150}, {190, 150}, 4);
  EXPECT_GT(innerFired, 0);  // the innermost recognizer goes first
  EXPECT_EQ(outerFired, 0);
  // Gives the recognizers a turn of the main loop to get ready for the next gesture.
  runMainLoopFor(0.01);
  delegate->allow = true;
  window->drag({150, 150}, {190, 150}, 4);
  // The count was still 0 after the first drag, so anything above it comes from the second.
  EXPECT_GT(outerFired, 0);
}

TEST_F(TouchDeliveryTest, SwipesNeedTheirDirectionAndAStraightStroke) {
  auto swipe = std::make_shared<UISwipeGestureRecognizer>();
  swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
  int fired = 0;
  swipe->addTarget(nullptr, [&](UIGestureRecognizer*) { ++fired; });
  outer->addGestureRecognizer(swipe);
  // Every stroke meets the same recognizer. The third goes 50 left but 80 down, and the last goes
  // the right way but for 30 points.
  struct Stroke {
    CGPoint from, to;
    int expected;
  } strokes[] = {
      {{250, 200}, {150, 205}, 1},  // left
      {{150, 200}, {250, 200}, 0},  // right: wrong way
      {{250, 200}, {200, 280}, 0},  // mostly down
      {{250, 200}, {220, 200}, 0},  // too short
  };
  for (const auto& s : strokes) {
    // The counter runs on across strokes, so each one is judged by what it added.
    int before = fired;
    window->drag(s.from, s.to, 10);
    runMainLoopFor(0.01);
    EXPECT_EQ(fired - before, s.expected) << NSStringFromCGPoint(s.to);
  }
}
