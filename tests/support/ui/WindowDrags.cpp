/*
 * Fills a window with a scroll view whose content is taller than it, then sends fixed touch points
 * through the window.
 */
#include "tests/support/ui/WindowDrags.h"

namespace {
constexpr CGPoint kFingerDown = {100, 300};
constexpr CGPoint kFingerMoved = {100, 250};
}  // namespace

WindowDrag::WindowDrag()
    : window(std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480))),
      scrollView(std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480))) {
  scrollView->setContentSize(CGSizeMake(320, 2000));
  window->makeKeyAndVisible();
  window->addSubview(scrollView);
}

void WindowDrag::beginDrag() {
  window->touchDown(kFingerDown);
  window->touchMove(kFingerMoved);
}

// Lifting at the last moved point adds no further movement.
void WindowDrag::endDrag() { window->touchUp(kFingerMoved); }
