/*
 * Covers three view and timer helpers: the position dictionary of a view on a screen, the bitmap
 * rendering of a view, and timers that do not keep their target alive. The position tests build a
 * small window hierarchy and read numbers out of the dictionary. The timer tests need the main run
 * loop to turn, so they run it either until a condition holds or for a short fixed time.
 */
#include <gtest/gtest.h>

#include "ads/foundation/ORVViewUtilities.h"
#include "ads/foundation/ORVWeakTimerTarget.h"
#include "platform/foundation/NSNumber.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

std::shared_ptr<UIWindow> fullScreenWindow() {
  return std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
}

// Dereferences the entry without a check, so the key must be present and hold a number.
double number(const std::shared_ptr<NSDictionary>& d, const char* key) {
  return as<NSNumber>(d->objectForKey(key))->doubleValue();
}

TEST(ViewPosition, ViewsOutsideAWindowHaveNone) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
  EXPECT_FALSE(ORVViewUtilities::positionOfView(view.get(), *UIScreen::mainScreen()));
  auto window = fullScreenWindow();
  window->addSubview(view);
  EXPECT_TRUE(ORVViewUtilities::positionOfView(view.get(), *UIScreen::mainScreen()));
  // The window is itself outside any window, so it has no position either.
  EXPECT_FALSE(ORVViewUtilities::positionOfView(window.get(), *UIScreen::mainScreen()));
}

TEST(ViewPosition, GeometryAndVisibility) {
  auto window = fullScreenWindow();
  auto container = std::make_shared<UIView>(CGRectMake(0, 100, 320, 200));
  window->addSubview(container);
  auto banner = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
  container->addSubview(banner);
  auto position = ORVViewUtilities::positionOfView(banner.get(), *UIScreen::mainScreen());
  EXPECT_EQ(number(position, "x"), 0);
  // The container's 100 plus the banner's own 0: the position is measured on the screen, not in
  // the superview.
  EXPECT_EQ(number(position, "y"), 100);
  EXPECT_EQ(number(position, "width"), 320);
  EXPECT_EQ(number(position, "height"), 50);
  EXPECT_TRUE(as<NSNumber>(position->objectForKey("visible"))->boolValue());

  CGFloat W = UIScreen::mainScreen()->applicationFrame().size.width;
  // The container starts at x 0, so a banner's x is also its screen x. The two edges are treated
  // differently: a left edge at W still counts as visible, while a right edge at -10 + 10 = 0 does
  // not.
  const std::pair<CGRect, bool> cases[] = {
      {CGRectMake(W, 0, 10, 10), true},      // left edge exactly at the width
      {CGRectMake(-10, 0, 10, 10), false},   // right edge exactly at 0
      {CGRectMake(W + 1, 0, 10, 10), false},
  };
  for (const auto& [frame, visible] : cases) {
    banner->setFrame(frame);
    position = ORVViewUtilities::positionOfView(banner.get(), *UIScreen::mainScreen());
    EXPECT_EQ(as<NSNumber>(position->objectForKey("visible"))->boolValue(), visible) << frame.origin.x;
  }
  // Back to a frame that was visible before, so that hiding is the only thing that can change the
  // answer. The size is still reported for a hidden view.
  banner->setFrame(CGRectMake(0, 0, 320, 50));
  banner->setHidden(true);
  position = ORVViewUtilities::positionOfView(banner.get(), *UIScreen::mainScreen());
  EXPECT_FALSE(as<NSNumber>(position->objectForKey("visible"))->boolValue());
  EXPECT_EQ(number(position, "width"), 320);
}

TEST(ViewSnapshot, OnePixelPerPoint) {
  UIView view(CGRectMake(0, 0, 100, 100));
  auto bitmap = orv_render(view);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width(), 100);
  EXPECT_EQ(bitmap->height(), 100);
  // A view without area gives no bitmap at all, rather than one of zero size.
  UIView empty(CGRectZero);
  EXPECT_FALSE(orv_render(empty));
}

struct Counter : NSObject {
  int fired = 0;
  void tick() { ++fired; }
};

TEST(WeakTimer, CallsItsTargetWhileItLives) {
  auto counter = std::make_shared<Counter>();
  auto timer = orv_scheduledTimerWithTimeInterval(0.01, counter, orv_selector(&Counter::tick), nullptr, true);
  ASSERT_TRUE(runMainLoopUntil([&] { return counter->fired >= 2; }));
  std::weak_ptr<Counter> weak = counter;
  counter.reset();
  // The repeating timer is still scheduled here, so an expired pointer proves that it holds the
  // counter only weakly.
  EXPECT_TRUE(weak.expired());
  runMainLoopFor(0.05);
  // Losing the target neither crashes nor ends the timer; it goes on until someone invalidates it,
  // which the test does so that it does not fire on into later tests.
  EXPECT_TRUE(timer->isValid());
  timer->invalidate();
}

TEST(WeakTimer, UnscheduledUntilAdded) {
  auto counter = std::make_shared<Counter>();
  auto timer = orv_timerWithTimeInterval(0.01, counter, orv_selector(&Counter::tick), nullptr, false);
  runMainLoopFor(0.05);
  // This form only makes the timer. It starts to count once it is added to a run loop, and as it
  // does not repeat it then fires a single time.
  EXPECT_EQ(counter->fired, 0);
  NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
  ASSERT_TRUE(runMainLoopUntil([&] { return counter->fired == 1; }));
}

}  // namespace
