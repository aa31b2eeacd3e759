#include "tests/support/ui/ScrollViewDrags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIScrollView.h"

namespace {

// Where the finger of each scroll view rests while it is down. The scroll
// view keeps the point too, but only for itself.
std::map<std::weak_ptr<UIScrollView>, CGPoint, std::owner_less<>>& restingFingers() {
  static std::map<std::weak_ptr<UIScrollView>, CGPoint, std::owner_less<>> fingers;
  return fingers;
}

// Where the finger rests on a tracking scroll view. A finger that other
// touches put down rests where only the scroll view knows: going on from
// anywhere else would move the content, so the test fails instead.
CGPoint restingFinger(const std::shared_ptr<UIScrollView>& scrollView) {
  auto& fingers = restingFingers();
  std::erase_if(fingers, [](const auto& entry) { return entry.first.expired(); });
  auto found = fingers.find(scrollView);
  if (found != fingers.end()) return found->second;
  ADD_FAILURE() << "the scroll view tracks a finger that no simulated drag put down";
  return CGPointZero;
}

void rememberFinger(const std::shared_ptr<UIScrollView>& scrollView, CGPoint point) {
  if (scrollView->isTracking()) {
    restingFingers()[scrollView] = point;
  } else {
    restingFingers().erase(scrollView);
  }
}

// Runs the block on the main loop in the tracking mode, and returns once it has run.
void runInTrackingMode(const std::function<void()>& block) {
  auto loop = NSRunLoop::mainRunLoop();
  auto done = std::make_shared<bool>(false);
  loop->performInModes(
      [block, done] {
        block();
        *done = true;
      },
      {UITrackingRunLoopMode});
  while (!*done) loop->runMode(UITrackingRunLoopMode, NSDate::distantFuture());
}

}  // namespace

void simulateDrag(UIScrollView& scrollView, CGVector translation, bool release, int steps) {
  auto view = scrollView.self<UIScrollView>();
  steps = std::max(1, steps);
  runInTrackingMode([view, translation, release, steps] {
    CGPoint finger = CGPointZero;
    if (view->isTracking()) {
      finger = restingFinger(view);
    } else {
      view->touchDown(finger);
    }
    const CGPoint origin = finger;
    for (int i = 1; i <= steps; ++i) {
      finger = CGPointMake(origin.x + translation.dx * i / steps, origin.y + translation.dy * i / steps);
      view->touchMoved(finger);
    }
    if (release) view->touchUp(finger);
    rememberFinger(view, finger);
  });
}

void simulateRelease(UIScrollView& scrollView) {
  auto view = scrollView.self<UIScrollView>();
  runInTrackingMode([view] {
    // Lifting a finger that is not down does nothing.
    if (view->isTracking()) view->touchUp(restingFinger(view));
    rememberFinger(view, CGPointZero);
  });
}
