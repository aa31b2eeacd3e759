// Touches, scrolling and typed text of a web view, passed on to its page.
#include <cmath>

#include "platform/ui/UITouch.h"
#include "platform/web/UIWebView.h"
#include "platform/web/internal/WebViewEngine.h"

namespace {

// A finger that moves less than this is still tapping.
constexpr CGFloat kTapSlop = 10;

}  // namespace

// Maps a point in this view to the page's own coordinates, measured from the top left of the
// bounds. With a page 800 wide shown 400 wide, x 100 becomes 200. A size that is not positive
// leaves that axis unscaled, which also avoids dividing by zero.
CGPoint UIWebView::pagePoint(CGPoint point) const {
  const CGRect shown = bounds();
  const double scaleX = pageWidth_ > 0 && shown.size.width > 0 ? pageWidth_ / shown.size.width : 1;
  const double scaleY = pageHeight_ > 0 && shown.size.height > 0 ? pageHeight_ / shown.size.height : 1;
  return CGPointMake((point.x - shown.origin.x) * scaleX, (point.y - shown.origin.y) * scaleY);
}

bool UIWebView::follows(const UITouchSet& touches) const {
  // The empty check must come first, as front() needs an element. An expired followed touch locks
  // to null and so matches no live touch.
  return !touches.empty() && touches.front() == followedTouch_.lock();
}

UIViewPtr UIWebView::hitTest(CGPoint point, UIEvent* event) {
  // Once the page has ended the view takes no hits, so touches can reach what lies behind it.
  if (engine_->pageEnded()) return nullptr;
  return UIView::hitTest(point, event);
}

void UIWebView::touchesBegan(const UITouchSet& touches, UIEvent*) {
  // One finger at a time: later ones are ignored until the followed touch ends, is cancelled or is
  // destroyed.
  if (touches.empty() || followedTouch_.lock()) return;
  followedTouch_ = touches.front();
  touchStart_ = touchLast_ = touches.front()->locationInView(this);
  touchScrolls_ = false;
  const CGPoint at = pagePoint(touchStart_);
  // The page's handlers may release this view.
  auto keep = retainedSelf();
  becomeFirstResponder();
  engine_->sendPointer(WebPointerAction::Move, at.x, at.y);
  engine_->sendPointer(WebPointerAction::Press, at.x, at.y);
}

void UIWebView::touchesMoved(const UITouchSet& touches, UIEvent*) {
  if (!follows(touches)) return;
  const CGPoint point = touches.front()->locationInView(this);
  const CGPoint at = pagePoint(point);
  auto keep = retainedSelf();
  engine_->sendPointer(WebPointerAction::Drag, at.x, at.y);
  // Returning here leaves touchLast_ at the start, so the first scroll includes the slop: down at
  // y 100, a move to 94 scrolls nothing, then 88 scrolls by 12 and 85 by 3. Once scrolling has
  // begun, coming back near the start does not stop it.
  if (!touchScrolls_ && std::hypot(point.x - touchStart_.x, point.y - touchStart_.y) < kTapSlop) return;
  touchScrolls_ = true;
  // The content follows the finger: a finger moving up scrolls down. What
  // moves is what lay under the finger when it came down, wherever it is now.
  scrollWheel(touchStart_, touchLast_.x - point.x, touchLast_.y - point.y, UIScrollWheelPhase::Smooth);
  touchLast_ = point;
}

void UIWebView::touchesEnded(const UITouchSet& touches, UIEvent*) {
  if (!follows(touches)) return;
  // Cleared before the page hears of the release, so its handlers already find this view free to
  // follow a new touch.
  followedTouch_.reset();
  const CGPoint at = pagePoint(touches.front()->locationInView(this));
  auto keep = retainedSelf();
  engine_->sendPointer(WebPointerAction::Release, at.x, at.y);
}

void UIWebView::touchesCancelled(const UITouchSet& touches, UIEvent*) {
  if (!follows(touches)) return;
  followedTouch_.reset();
  const CGPoint at = pagePoint(touches.front()->locationInView(this));
  touchScrolls_ = false;
  auto keep = retainedSelf();
  engine_->sendPointer(WebPointerAction::ReleaseWithoutClick, at.x, at.y);
}

bool UIWebView::scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase) {
  const CGPoint at = pagePoint(point);
  const CGPoint origin = pagePoint(bounds().origin);
  // pagePoint takes off the bounds' origin, so the origin is added first to leave a scaled
  // distance: at scale 2, a delta of 10 becomes 20.
  const CGPoint delta = pagePoint(CGPointMake(bounds().origin.x + deltaX, bounds().origin.y + deltaY));
  engine_->sendScroll(at.x, at.y, delta.x - origin.x, delta.y - origin.y);
  return true;
}

void UIWebView::insertText(const std::string& text) { engine_->typeText(text); }

void UIWebView::deleteBackward() { engine_->deleteBackward(); }
