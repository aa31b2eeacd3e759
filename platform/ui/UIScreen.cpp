/*
 * Answers the screen's size and scale from ScreenMetrics on each call, keeping no copy.
 */
#include "platform/ui/UIScreen.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/internal/ScreenMetrics.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
  // Never deleted, so the screen stays usable while static objects are destroyed at exit.
  static auto* screen = new std::shared_ptr<UIScreen>(new UIScreen);
  return *screen;
}

CGRect UIScreen::bounds() const { return {CGPointZero, ScreenMetrics::main().size()}; }

CGFloat UIScreen::scale() const { return ScreenMetrics::main().scale(); }

CGRect UIScreen::applicationFrame() const {
  CGRect frame = bounds();
  if (UIApplication::sharedApplication()->isStatusBarHidden()) return frame;
  // With the bar shown, 320 x 568 becomes 320 x 548 starting at y = 20.
  frame.origin.y += kStatusBarHeight;
  frame.size.height -= kStatusBarHeight;
  return frame;
}
