// The wheel and the touchpad on a scroll view: moving the content within
// its edges, or turning its pages.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/ui/UIScrollView.h"

namespace {
// Smooth steps further apart than this belong to separate gestures: a
// touchpad that never says its gesture ended has paused.
constexpr double kWheelGesturePause = 0.3;
// How far a gesture asks to move before it turns a page.
constexpr CGFloat kWheelPageTurnTravel = 10;

double steadyClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where the content goes along one axis: by the step, up to the edge it
// moves toward, and not at all when it already lies at or beyond that edge.
CGFloat wheelMoveAlong(CGFloat at, CGFloat step, CGFloat lowest, CGFloat highest) {
  if (step > 0) return at >= highest ? at : std::min(at + step, highest);
  if (step < 0) return at <= lowest ? at : std::max(at + step, lowest);
  return at;
}

// The page after (or before) the one nearest to `at`, along one axis.
CGFloat wheelNextPage(CGFloat at, CGFloat step, CGFloat pageLength) {
  if (pageLength <= 0 || step == 0) return at;
  return (std::round(at / pageLength) + (step > 0 ? 1 : -1)) * pageLength;
}
}  // namespace

bool UIScrollView::scrollWheel(CGPoint, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase phase) {
  if (!scrollEnabled_) return false;
  // A finger holds the content, or a zoom is under way.
  if (tracking_ || pinch_ || zoomTarget_) return true;
  auto keep = self<UIScrollView>();
  CGPoint delta{deltaX, deltaY};
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  if (high.y <= low.y && high.x > low.x && delta.x == 0) delta = {delta.y, 0};
  return pagingEnabled_ ? wheelTurnsPage(delta, phase) : wheelMovesContent(delta);
}

bool UIScrollView::wheelMovesContent(CGPoint delta) {
  // Moving content (a spring back, an animated scroll) is where it was going.
  if (scrollTimer_) stopScrolling(true);
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  const CGPoint from = contentOffset();
  const CGPoint to{wheelMoveAlong(from.x, delta.x, low.x, high.x), wheelMoveAlong(from.y, delta.y, low.y, high.y)};
  if (to == from) return false;
  setContentOffset(to);
  return true;
}

bool UIScrollView::wheelTurnsPage(CGPoint delta, UIScrollWheelPhase phase) {
  const double now = steadyClockSeconds();
  const bool sameGesture = phase != UIScrollWheelPhase::Notch && now - lastWheelStep_ < kWheelGesturePause;
  lastWheelStep_ = phase == UIScrollWheelPhase::SmoothEnded ? 0 : now;
  if (!sameGesture) {
    wheelTurnedPage_ = false;
    wheelGestureTravel_ = CGPointZero;
  }
  if (wheelTurnedPage_) return true;
  wheelGestureTravel_ = {wheelGestureTravel_.x + delta.x, wheelGestureTravel_.y + delta.y};
  const CGPoint travel = wheelGestureTravel_;
  const bool sideways = std::abs(travel.x) >= std::abs(travel.y);
  if (std::max(std::abs(travel.x), std::abs(travel.y)) < kWheelPageTurnTravel) {
    // Not yet a turn; whether one may come depends on room that way.
    return phase != UIScrollWheelPhase::Notch;
  }
  // A turn under way counts as done, so quick notches turn page after page.
  const CGPoint from = scrollTimer_ ? scrollTarget_ : contentOffset();
  const CGSize page = bounds().size;
  CGPoint target = from;
  if (sideways) target.x = wheelNextPage(from.x, travel.x, page.width);
  else target.y = wheelNextPage(from.y, travel.y, page.height);
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  target = {std::clamp(target.x, low.x, std::max(low.x, high.x)), std::clamp(target.y, low.y, std::max(low.y, high.y))};
  if (target == from) return false;
  wheelTurnedPage_ = true;
  targetFollowsRange_ = false;
  if (auto delegate = this->delegate()) delegate->scrollViewWillBeginDecelerating(this);
  startScrolling(target, true);
  return true;
}
