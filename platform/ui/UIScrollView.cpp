#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/NSValue.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UITouch.h"

NS_REGISTER_CLASS(NSClassDescription::of<UIScrollView, UIView>());

namespace {
constexpr double kTickInterval = 1.0 / 60;
// The share of the remaining distance covered on each tick, and the
// distance under which the content snaps to its destination.
constexpr CGFloat kApproach = 0.25;
constexpr CGFloat kSnapDistance = 0.5;
constexpr CGFloat kSnapScale = 0.002;
// A drag longer than this share of a page turns the page.
constexpr CGFloat kPageTurnShare = 0.25;

CGFloat clamp(CGFloat value, CGFloat low, CGFloat high) { return std::max(low, std::min(value, high)); }
}  // namespace

UIScrollView::UIScrollView(CGRect frame) : UIView(frame) { setClipsToBounds(true); }

UIScrollView::~UIScrollView() {
  if (scrollTimer_) scrollTimer_->invalidate();
  if (dragging_) NSRunLoop::mainRunLoop()->endTracking();
}

// --- content ---

void UIScrollView::setBounds(CGRect bounds) {
  const bool moved = bounds.origin != this->bounds().origin;
  if (!moved) {
    UIView::setBounds(bounds);
    return;
  }
  willChangeValueForKey("contentOffset");
  UIView::setBounds(bounds);
  didChangeValueForKey("contentOffset");
  // Views that place subviews by the visible area (a zooming page's tap
  // view behind its picture) follow the scrolling.
  setNeedsLayout();
  contentOffsetDidChange();
  if (auto delegate = this->delegate()) delegate->scrollViewDidScroll(this);
}

void UIScrollView::setContentOffset(CGPoint offset) {
  CGRect b = bounds();
  b.origin = offset;
  setBounds(b);
}

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  if (!animated) {
    stopScrolling(false);
    setContentOffset(offset);
    return;
  }
  targetFollowsRange_ = false;
  startScrolling(offset, false);
}

void UIScrollView::setContentSize(CGSize size) {
  if (size == contentSize_) return;
  const bool shrinks = size.width < contentSize_.width || size.height < contentSize_.height;
  willChangeValueForKey("contentSize");
  contentSize_ = size;
  didChangeValueForKey("contentSize");
  // Less content leaves the offset beyond it (a list reloaded with fewer
  // rows would show none of them, a picture zoomed out would sit off screen).
  if (shrinks) comeBackIntoRange();
}

void UIScrollView::setContentInset(UIEdgeInsets inset) {
  if (inset == contentInset_) return;
  willChangeValueForKey("contentInset");
  contentInset_ = inset;
  didChangeValueForKey("contentInset");
  // A smaller inset leaves the offset out of range (a refresh header that
  // goes away would leave its empty band in view).
  comeBackIntoRange();
}

void UIScrollView::comeBackIntoRange() {
  const bool endsInRangeOnItsOwn = scrollTimer_ && (targetFollowsRange_ || zoomTarget_);
  if (dragging_ || pinch_ || endsInRangeOnItsOwn) return;
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  auto inRange = [&](CGPoint offset) {
    return CGPoint{clamp(offset.x, low.x, high.x), clamp(offset.y, low.y, high.y)};
  };
  // An animated move to a fixed offset ends in range too.
  if (scrollTimer_) scrollTarget_ = inRange(scrollTarget_);
  const CGPoint offset = contentOffset();
  if (inRange(offset) != offset) setContentOffset(inRange(offset));
}

id UIScrollView::valueForKey(const std::string& key) const {
  if (key == "contentOffset") return NSValue::valueWithCGPoint(contentOffset());
  if (key == "contentSize") return NSValue::valueWithCGSize(contentSize_);
  if (key == "contentInset") return NSValue::valueWithUIEdgeInsets(contentInset_);
  return UIView::valueForKey(key);
}

CGPoint UIScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

CGPoint UIScrollView::maximumContentOffset() const {
  const CGSize size = bounds().size;
  CGPoint low = minimumContentOffset();
  return {std::max(low.x, contentSize_.width + contentInset_.right - size.width),
          std::max(low.y, contentSize_.height + contentInset_.bottom - size.height)};
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
  const CGSize size = bounds().size;
  CGPoint offset = contentOffset();
  if (rect.origin.x < offset.x) offset.x = rect.origin.x;
  else if (CGRectGetMaxX(rect) > offset.x + size.width) offset.x = CGRectGetMaxX(rect) - size.width;
  if (rect.origin.y < offset.y) offset.y = rect.origin.y;
  else if (CGRectGetMaxY(rect) > offset.y + size.height) offset.y = CGRectGetMaxY(rect) - size.height;
  CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  offset = {clamp(offset.x, low.x, high.x), clamp(offset.y, low.y, high.y)};
  setContentOffset(offset, animated);
}

bool UIScrollView::scrollsHorizontally() const {
  return alwaysBounceHorizontal_ || maximumContentOffset().x > minimumContentOffset().x;
}

bool UIScrollView::scrollsVertically() const {
  // Content that does not fill the width scrolls vertically only.
  if (alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y) return true;
  return !scrollsHorizontally();
}

CGPoint UIScrollView::restingOffset(CGPoint offset) const {
  CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  if (pagingEnabled_) {
    const CGSize page = bounds().size;
    auto settle = [&](CGFloat value, CGFloat start, CGFloat pageLength, CGFloat dragged) {
      if (pageLength <= 0) return value;
      CGFloat index = std::round(start / pageLength);
      if (dragged > pageLength * kPageTurnShare) index = std::floor(start / pageLength) + 1;
      else if (dragged < -pageLength * kPageTurnShare) index = std::ceil(start / pageLength) - 1;
      else index = std::round(value / pageLength);
      return index * pageLength;
    };
    const CGPoint dragged{offset.x - offsetAtTouchDown_.x, offset.y - offsetAtTouchDown_.y};
    offset = {settle(offset.x, offsetAtTouchDown_.x, page.width, dragged.x),
              settle(offset.y, offsetAtTouchDown_.y, page.height, dragged.y)};
  }
  return {clamp(offset.x, low.x, high.x), clamp(offset.y, low.y, high.y)};
}

// --- zooming ---

UIViewPtr UIScrollView::viewForZooming() {
  auto delegate = this->delegate();
  return delegate ? delegate->viewForZoomingInScrollView(this) : nullptr;
}

void UIScrollView::applyZoomScale(CGFloat scale) {
  zoomScale_ = scale;
  UIViewPtr view = viewForZooming();
  if (!view) return;
  view->setTransform(CGAffineTransformMakeScale(scale, scale));
  const CGSize size = view->bounds().size;
  view->setCenter(CGPointMake(size.width * scale / 2, size.height * scale / 2));
  setContentSize(CGSizeMake(size.width * scale, size.height * scale));
  if (auto delegate = this->delegate()) delegate->scrollViewDidZoom(this);
}

CGPoint UIScrollView::offsetInRangeAtScale(CGPoint offset, CGFloat scale) {
  UIViewPtr view = viewForZooming();
  const CGSize unscaled = view ? view->bounds().size : CGSizeZero;
  const CGSize size = bounds().size;
  const CGPoint low = minimumContentOffset();
  const CGPoint high{std::max(low.x, unscaled.width * scale + contentInset_.right - size.width),
                     std::max(low.y, unscaled.height * scale + contentInset_.bottom - size.height)};
  return {clamp(offset.x, low.x, high.x), clamp(offset.y, low.y, high.y)};
}

void UIScrollView::endZooming() {
  auto delegate = this->delegate();
  if (delegate) delegate->scrollViewDidEndZooming(this, viewForZooming().get(), zoomScale_);
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
  scale = clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  if (animated && viewForZooming()) {
    animateZoom(scale, offsetInRangeAtScale(contentOffset(), scale));
    return;
  }
  stopScrolling(false);
  const bool zooms = viewForZooming() != nullptr;
  applyZoomScale(scale);
  if (zooms) endZooming();
}

void UIScrollView::animateZoom(CGFloat scale, CGPoint offset) {
  zoomTarget_ = scale;
  targetFollowsRange_ = false;
  startScrolling(offset, false);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
  if (rect.size.width <= 0 || rect.size.height <= 0) return;
  const CGSize size = bounds().size;
  const CGFloat scale = clamp(std::min(size.width / rect.size.width, size.height / rect.size.height),
                              minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  // The rectangle's centre comes to the middle of the bounds, as far as the
  // content reaches: a rectangle too small for the maximum scale ends up
  // centred rather than at an edge.
  const CGPoint middle{(rect.origin.x + rect.size.width / 2) * scale, (rect.origin.y + rect.size.height / 2) * scale};
  const CGPoint offset =
      offsetInRangeAtScale(CGPointMake(middle.x - size.width / 2, middle.y - size.height / 2), scale);
  if (animated && viewForZooming()) {
    animateZoom(scale, offset);
    return;
  }
  setZoomScale(scale, false);
  setContentOffset(offset);
}

// --- pinching ---

namespace {
// How far a pinch may take the scale beyond its limits: the share of the
// excess that still counts, as a rubber band would give.
constexpr CGFloat kZoomBeyondLimitShare = 0.3;
}  // namespace

std::vector<std::weak_ptr<UITouch>>::iterator UIScrollView::findFinger(const std::shared_ptr<UITouch>& touch) {
  return std::find_if(fingers_.begin(), fingers_.end(),
                      [&](const std::weak_ptr<UITouch>& finger) { return finger.lock() == touch; });
}

CGPoint UIScrollView::pinchMiddle() const {
  const auto first = fingers_[0].lock(), second = fingers_[1].lock();
  if (!first || !second) return CGPointZero;
  const CGPoint a = first->locationInView(this), b = second->locationInView(this);
  const CGPoint offset = contentOffset();
  return {(a.x + b.x) / 2 - offset.x, (a.y + b.y) / 2 - offset.y};
}

CGFloat UIScrollView::pinchSpread() const {
  const auto first = fingers_[0].lock(), second = fingers_[1].lock();
  if (!first || !second) return 0;
  const CGPoint a = first->locationInView(nullptr), b = second->locationInView(nullptr);
  return std::hypot(a.x - b.x, a.y - b.y);
}

void UIScrollView::beginPinch(UIEvent*) {
  auto view = viewForZooming();
  if (!view || pinchSpread() <= 0) return;
  auto keep = self<UIScrollView>();
  if (scrollTimer_) stopScrolling(false);
  if (dragging_) {
    dragging_ = false;
    NSRunLoop::mainRunLoop()->endTracking();
  }
  tracking_ = false;
  layoutIfNeeded();
  const CGPoint middle = pinchMiddle();
  const CGPoint offset = contentOffset();
  const CGPoint origin = view->frame().origin;
  takeOverFromContent({fingers_[0].lock(), fingers_[1].lock()});
  pinch_ = Pinch{zoomScale_, pinchSpread(),
                 {(middle.x + offset.x - origin.x) / zoomScale_, (middle.y + offset.y - origin.y) / zoomScale_}};
  if (auto delegate = this->delegate()) delegate->scrollViewWillBeginZooming(this, view.get());
}

CGPoint UIScrollView::offsetKeepingAnchorUnderFingers(CGFloat scale) {
  UIViewPtr view = viewForZooming();
  const CGPoint origin = view ? view->frame().origin : CGPointZero;
  const CGPoint middle = pinchMiddle();
  return {origin.x + pinch_->anchor.x * scale - middle.x, origin.y + pinch_->anchor.y * scale - middle.y};
}

void UIScrollView::pinchMoved() {
  auto keep = self<UIScrollView>();
  const CGFloat high = std::max(minimumZoomScale_, maximumZoomScale_);
  CGFloat scale = pinch_->startScale * pinchSpread() / pinch_->startSpread;
  if (scale > high) scale = high + (scale - high) * kZoomBeyondLimitShare;
  else if (scale < minimumZoomScale_) scale = minimumZoomScale_ - (minimumZoomScale_ - scale) * kZoomBeyondLimitShare;
  applyZoomScale(scale);
  // The delegate may place the zoomed view elsewhere than the content's
  // origin (centred while smaller than the bounds): the anchor is taken
  // from where the view is once laid out.
  layoutIfNeeded();
  setContentOffset(offsetKeepingAnchorUnderFingers(scale));
}

void UIScrollView::endPinch() {
  auto keep = self<UIScrollView>();
  const CGFloat scale = clamp(zoomScale_, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
  // Back within the limits, about the point between the fingers.
  const CGPoint offset = offsetInRangeAtScale(offsetKeepingAnchorUnderFingers(scale), scale);
  pinch_.reset();
  if (scale != zoomScale_) {
    zoomBouncing_ = true;
    animateZoom(scale, offset);
    return;
  }
  endZooming();
  if (offset != contentOffset()) {
    targetFollowsRange_ = true;
    startScrolling(offset, true);
  }
}

// --- dragging ---

void UIScrollView::touchDown(CGPoint point) {
  if (!scrollEnabled_) return;
  auto keep = self<UIScrollView>();
  // A finger on moving content stops it where it is; a zoom under way
  // (a double tap's) goes on to its end.
  if (scrollTimer_ && !zoomTarget_) stopScrolling(false);
  tracking_ = true;
  touchStart_ = lastTouch_ = point;
  offsetAtTouchDown_ = contentOffset();
}

void UIScrollView::touchMoved(CGPoint point) {
  if (!tracking_) return;
  auto keep = self<UIScrollView>();
  lastTouch_ = point;
  if (!dragging_) {
    if (!movedBeyondDragStart(point)) return;
    if (zoomTarget_) {
      // The zoom under way ends where it was going; the drag starts there.
      stopScrolling(true);
      touchStart_ = point;
      offsetAtTouchDown_ = contentOffset();
    }
    dragging_ = true;
    NSRunLoop::mainRunLoop()->beginTracking();
    if (!fingers_.empty()) takeOverFromContent({fingers_[0].lock()});
    if (auto delegate = this->delegate()) delegate->scrollViewWillBeginDragging(this);
  }
  CGPoint offset = offsetAtTouchDown_;
  if (scrollsHorizontally()) offset.x -= point.x - touchStart_.x;
  if (scrollsVertically()) offset.y -= point.y - touchStart_.y;
  if (!bounces_) {
    CGPoint low = minimumContentOffset(), high = maximumContentOffset();
    offset = {clamp(offset.x, low.x, high.x), clamp(offset.y, low.y, high.y)};
  }
  setContentOffset(offset);
}

void UIScrollView::touchUp(CGPoint point) {
  if (!tracking_) return;
  auto keep = self<UIScrollView>();
  if (point != lastTouch_) touchMoved(point);
  tracking_ = false;
  if (!dragging_) return;
  dragging_ = false;
  NSRunLoop::mainRunLoop()->endTracking();
  const CGPoint natural = restingOffset(contentOffset());
  CGPoint target = natural;
  auto delegate = this->delegate();
  if (delegate) delegate->scrollViewWillEndDragging(this, CGPointZero, &target);
  const bool delegateChose = target != natural;
  const bool willDecelerate = target != contentOffset();
  if (delegate) delegate->scrollViewDidEndDragging(this, willDecelerate);
  if (!willDecelerate) return;
  // Without a target of the delegate's, the spring back re-aims at the
  // range on every step: the delegate may change the insets meanwhile (a
  // refresh header does as the finger is lifted).
  targetFollowsRange_ = !pagingEnabled_ && !delegateChose;
  if (delegate) delegate->scrollViewWillBeginDecelerating(this);
  startScrolling(target, true);
}

void UIScrollView::startScrolling(CGPoint target, bool decelerating) {
  if (scrollTimer_) scrollTimer_->invalidate();
  scrollTarget_ = target;
  decelerating_ = decelerating;
  std::weak_ptr<UIScrollView> weak = self<UIScrollView>();
  scrollTimer_ = NSTimer::timerWithTimeInterval(kTickInterval, true, [weak](NSTimer*) {
    if (auto view = weak.lock()) view->scrollingTick();
  });
  NSRunLoop::mainRunLoop()->addTimer(scrollTimer_, NSRunLoopCommonModes);
}

void UIScrollView::scrollingTick() {
  auto keep = self<UIScrollView>();
  if (targetFollowsRange_) scrollTarget_ = restingOffset(contentOffset());
  const CGPoint now = contentOffset();
  const CGPoint remaining{scrollTarget_.x - now.x, scrollTarget_.y - now.y};
  const CGFloat remainingScale = zoomTarget_ ? *zoomTarget_ - zoomScale_ : 0;
  if (std::abs(remaining.x) < kSnapDistance && std::abs(remaining.y) < kSnapDistance &&
      std::abs(remainingScale) < kSnapScale) {
    stopScrolling(true);
    return;
  }
  if (zoomTarget_) applyZoomScale(zoomScale_ + remainingScale * kApproach);
  setContentOffset(CGPointMake(now.x + remaining.x * kApproach, now.y + remaining.y * kApproach));
}

void UIScrollView::stopScrolling(bool reachedTarget) {
  if (!scrollTimer_) return;
  auto keep = self<UIScrollView>();
  scrollTimer_->invalidate();
  scrollTimer_.reset();
  const bool wasDecelerating = decelerating_;
  const auto zoomTarget = zoomTarget_;
  zoomTarget_.reset();
  zoomBouncing_ = false;
  if (reachedTarget) {
    if (zoomTarget) applyZoomScale(*zoomTarget);
    if (targetFollowsRange_) scrollTarget_ = restingOffset(contentOffset());
    setContentOffset(scrollTarget_);
  }
  decelerating_ = false;
  if (zoomTarget) {
    endZooming();
    return;
  }
  auto delegate = this->delegate();
  if (!delegate || !reachedTarget) return;
  if (wasDecelerating) delegate->scrollViewDidEndDecelerating(this);
  else delegate->scrollViewDidEndScrollingAnimation(this);
}

void UIScrollView::finishScrolling() { stopScrolling(true); }

// --- touches, in window coordinates (only their differences count) ---

UIScrollView* UIScrollView::enclosingScrollView() const {
  for (UIView* v = superview(); v; v = v->superview()) {
    if (auto* scroll = dynamic_cast<UIScrollView*>(v)) return scroll;
  }
  return nullptr;
}

bool UIScrollView::canScrollAlong(CGPoint movement) const {
  if (!scrollEnabled_) return false;
  const CGPoint low = minimumContentOffset(), high = maximumContentOffset();
  const CGPoint offset = contentOffset();
  // A finger moving left or up shows what lies beyond the far edge.
  auto roomToward = [](CGFloat fingerMove, CGFloat at, CGFloat lowest, CGFloat highest) {
    return fingerMove < 0 ? at < highest - kSnapDistance : at > lowest + kSnapDistance;
  };
  if (std::abs(movement.x) >= std::abs(movement.y)) return roomToward(movement.x, offset.x, low.x, high.x);
  return roomToward(movement.y, offset.y, low.y, high.y);
}

bool UIScrollView::movedBeyondDragStart(CGPoint point) const {
  return std::hypot(point.x - touchStart_.x, point.y - touchStart_.y) > kDragStartDistance;
}

// A scroll view inside another (a zooming page inside a paging view) lets
// the enclosing one follow the finger too until a move as far as a drag's
// start shows whose drag it is: its own when its content can move that way
// from where it was, else (at its edge in that direction, or not scrolling
// at all) the enclosing one's.
// A second finger on content that zooms starts a pinch, which is the inner
// one's alone. Fingers beyond the second are ignored.
void UIScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  if (touches.empty()) return;
  auto* outer = enclosingScrollView();
  const auto& touch = touches.front();
  std::erase_if(fingers_, [](const std::weak_ptr<UITouch>& finger) { return finger.expired(); });
  if (fingers_.empty()) pinch_.reset();
  if (!fingers_.empty()) {
    if (fingers_.size() != 1 || pinch_ || handOff_ == HandOff::Passed || !viewForZooming()) return;
    fingers_.push_back(touch);
    if (auto first = fingers_[0].lock(); first && outer && handOff_ != HandOff::Kept) {
      outer->touchesCancelled({first}, event);
    }
    handOff_ = HandOff::Kept;
    beginPinch(event);
    return;
  }
  fingers_.push_back(touch);
  touchDown(touch->locationInView(nullptr));
  handOff_ = HandOff::Undecided;
  if (outer) outer->touchesBegan(touches, event);
}

void UIScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  if (touches.empty() || fingers_.empty()) return;
  if (pinch_) {
    pinchMoved();
    return;
  }
  if (touches.front() != fingers_[0].lock()) return;
  const CGPoint point = touches.front()->locationInView(nullptr);
  auto* outer = enclosingScrollView();
  if (outer && handOff_ == HandOff::Undecided && movedBeyondDragStart(point)) {
    if (canScrollAlong(CGPointMake(point.x - touchStart_.x, point.y - touchStart_.y))) {
      handOff_ = HandOff::Kept;
      outer->touchesCancelled(touches, event);
    } else {
      handOff_ = HandOff::Passed;
      tracking_ = false;
    }
  }
  if (outer && handOff_ == HandOff::Passed) {
    outer->touchesMoved(touches, event);
  } else {
    touchMoved(point);
  }
}

void UIScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) { letGo(touches, event, false); }

void UIScrollView::letGo(const UITouchSet& touches, UIEvent* event, bool cancelled) {
  if (touches.empty()) return;
  const auto finger = findFinger(touches.front());
  if (finger == fingers_.end()) {
    // An enclosing scroll view hears only the first finger of an inner one.
    if (!fingers_.empty()) return;
    fingers_.push_back(touches.front());
    return letGo(touches, event, cancelled);
  }
  const bool first = finger == fingers_.begin();
  if (pinch_) endPinch();
  fingers_.erase(finger);
  if (!first) return;
  auto* outer = enclosingScrollView();
  if (outer && handOff_ != HandOff::Kept) outer->letGo(touches, event, cancelled);
  // A cancelled finger leaves the content where its last move put it.
  if (handOff_ != HandOff::Passed) touchUp(cancelled ? lastTouch_ : touches.front()->locationInView(nullptr));
  fingers_.clear();
  handOff_ = HandOff::Undecided;
}

void UIScrollView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
  // Its own take-over, passed up from the content.
  if (takingOver_ || touches.empty()) return;
  const auto& touch = touches.front();
  const auto taker = touch->takenOverBy();
  if (!taker || taker.get() == this) return letGo(touches, event, true);
  // An enclosing scroll view took the finger: this one lets go of it
  // where the content is, without passing it on.
  const auto finger = findFinger(touch);
  if (finger == fingers_.end()) return;
  if (finger != fingers_.begin()) {
    fingers_.erase(finger);
    return;
  }
  fingers_.clear();
  pinch_.reset();
  tracking_ = false;
  handOff_ = HandOff::Undecided;
}

void UIScrollView::takeOverFromContent(const UITouchSet& touches) {
  auto keep = self<UIScrollView>();
  takingOver_ = true;
  for (const auto& touch : touches) {
    if (!touch || touch->takenOverBy() == keep || touch->cancelledForView()) continue;
    const auto content = touch->view();
    touch->setTakenOverBy(keep);
    if (!content || content == keep) continue;
    UITouchSet all;
    for (const auto& finger : fingers_) {
      if (auto held = finger.lock()) all.push_back(held);
    }
    UIEvent event(all, touch->timestamp());
    content->touchesCancelled({touch}, &event);
  }
  takingOver_ = false;
}
