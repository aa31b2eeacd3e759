/*
 * Holds the state of a tree of views and keeps its parts in step: geometry, appearance, parent
 * links, layout, coordinate conversion, hit-testing and gesture recognizers. Setters of animatable
 * values give the shared animator the old and new value before storing the new one, then ask the
 * window to redraw; presentation() lays the running animation's values over the stored ones. A new
 * bounds size first autoresizes the subviews and then marks the view for layout, which a single
 * block on the main loop serves for all windows. Additions go through insertSubviewAt and removals
 * through detachSubview, so a parent's list and the child's back pointer change together.
 */
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/internal/ViewAnimator.h"

namespace {

bool sameSize(CGSize a, CGSize b) { return a.width == b.width && a.height == b.height; }

// One layout pass per turn of the main loop serves every view that asked.
void scheduleLayoutPass() {
  static bool scheduled = false;
  if (scheduled) return;
  scheduled = true;
  NSRunLoop::mainRunLoop()->performBlock([] {
    // Cleared before the pass runs, so a request made during layout queues another pass instead of
    // being swallowed.
    scheduled = false;
    UIWindow::layoutAllWindows();
  });
}

}  // namespace

// A frame of {10, 20, 100, 40} becomes centre (60, 40) and bounds {0, 0, 100, 40}.
UIView::UIView(CGRect frame)
    : center_{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2},
      bounds_{CGPointZero, frame.size} {}

// Others may still hold the subviews and recognizers, so their plain pointers back to this view
// are cleared, and the animator drops what it keeps under this address.
UIView::~UIView() {
  ViewAnimator::shared().forgetView(this);
  for (auto& subview : subviews_) subview->superview_ = nullptr;
  for (auto& recognizer : gestureRecognizers_) recognizer->attachToView(nullptr);
}

std::string UIView::description() const {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "; tag = %d>", tag_);
  std::string text = defaultObjectDescription(this);
  text.pop_back();  // the closing ">"
  return text + "; frame = " + NSStringFromCGRect(frame()) + buffer;
}

// --- geometry ---

CGRect UIView::frame() const {
  // The size is laid around the origin, transformed there, and its bounding box moved to the
  // centre. A 100 by 40 view centred at (60, 40) and turned a quarter has the frame {40, -10, 40,
  // 100}.
  CGRect local{{-bounds_.size.width / 2, -bounds_.size.height / 2}, bounds_.size};
  return CGRectOffset(CGRectApplyAffineTransform(local, transform_), center_.x, center_.y);
}

void UIView::setFrame(CGRect frame) {
  CGPoint newCenter{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2};
  auto& animator = ViewAnimator::shared();
  animator.propertyWillChange(this, AnimatedProperty::Center, presentation().center, newCenter);
  center_ = newCenter;
  // Under a transform the frame is only a bounding box; the size stays.
  if (CGAffineTransformIsIdentity(transform_) && !sameSize(frame.size, bounds_.size)) {
    // Keeping the bounds origin leaves scrolled content where it was while the size changes.
    CGRect newBounds{bounds_.origin, frame.size};
    animator.propertyWillChange(this, AnimatedProperty::Bounds, bounds_, newBounds);
    CGSize oldSize = bounds_.size;
    bounds_ = newBounds;
    changeBoundsSize(oldSize, frame.size);
  }
  setNeedsDisplay();
}

void UIView::setBounds(CGRect bounds) {
  if (bounds == bounds_) return;
  ViewAnimator::shared().propertyWillChange(this, AnimatedProperty::Bounds, bounds_, bounds);
  CGSize oldSize = bounds_.size;
  bounds_ = bounds;
  // A change of origin alone, as in scrolling, neither resizes the subviews nor asks for layout.
  if (!sameSize(oldSize, bounds.size)) changeBoundsSize(oldSize, bounds.size);
  setNeedsDisplay();
}

void UIView::setCenter(CGPoint center) {
  ViewAnimator::shared().propertyWillChange(this, AnimatedProperty::Center, center_, center);
  center_ = center;
  setNeedsDisplay();
}

void UIView::setTransform(CGAffineTransform transform) {
  ViewAnimator::shared().propertyWillChange(this, AnimatedProperty::Transform, transform_, transform);
  transform_ = transform;
  setNeedsDisplay();
}

void UIView::changeBoundsSize(CGSize oldSize, CGSize newSize) {
  if (autoresizesSubviews_) {
    // Resizing calls the virtual setFrame, whose overrides may alter the list, so the loop works
    // on a copy.
    auto subviews = subviews_;
    for (auto& subview : subviews) subview->resizeWithOldSuperviewSize(oldSize, newSize);
  }
  setNeedsLayout();
}

namespace {

// Spreads the change of the superview's extent over the flexible parts
// (leading margin, size, trailing margin) in proportion to their sizes, or
// evenly when they are all zero.
void resizeAxis(CGFloat& leading, CGFloat& size, CGFloat trailing, CGFloat delta, bool flexLeading, bool flexSize,
                bool flexTrailing) {
  int flexibleCount = int(flexLeading) + int(flexSize) + int(flexTrailing);
  if (flexibleCount == 0 || delta == 0) return;
  // With the superview growing from 200 to 260, a leading margin of 20, a size of 100 and a
  // trailing margin of 80, and the size and trailing margin flexible, the total is 180. The size
  // gains 60 * 100 / 180, about 33.3; the trailing margin takes the remaining 26.7 without being
  // stored.
  CGFloat total = (flexLeading ? leading : 0) + (flexSize ? size : 0) + (flexTrailing ? trailing : 0);
  auto share = [&](CGFloat part) { return total != 0 ? delta * part / total : delta / flexibleCount; };
  CGFloat leadingShare = flexLeading ? share(leading) : 0;
  CGFloat sizeShare = flexSize ? share(size) : 0;
  leading += leadingShare;
  // A shrinking superview can't push the size below zero.
  size = std::max<CGFloat>(0, size + sizeShare);
}

}  // namespace

void UIView::resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize) {
  unsigned m = autoresizingMask_;
  if (m == UIViewAutoresizingNone) return;
  CGRect f = frame();
  // The trailing margin is measured against the old superview size, because the frame still
  // belongs to that layout.
  resizeAxis(f.origin.x, f.size.width, oldSize.width - CGRectGetMaxX(f), newSize.width - oldSize.width,
             m & UIViewAutoresizingFlexibleLeftMargin, m & UIViewAutoresizingFlexibleWidth,
             m & UIViewAutoresizingFlexibleRightMargin);
  resizeAxis(f.origin.y, f.size.height, oldSize.height - CGRectGetMaxY(f), newSize.height - oldSize.height,
             m & UIViewAutoresizingFlexibleTopMargin, m & UIViewAutoresizingFlexibleHeight,
             m & UIViewAutoresizingFlexibleBottomMargin);
  // Going through setFrame carries the change down: a subview whose size changes autoresizes its
  // own subviews in turn.
  setFrame(f);
}

// --- appearance ---

void UIView::setAlpha(CGFloat alpha) {
  alpha = std::clamp<CGFloat>(alpha, 0, 1);
  ViewAnimator::shared().propertyWillChange(this, AnimatedProperty::Alpha, alpha_, alpha);
  alpha_ = alpha;
  setNeedsDisplay();
}

void UIView::setHidden(bool hidden) {
  hidden_ = hidden;
  setNeedsDisplay();
}

void UIView::setBackgroundColor(const UIColorPtr& color) {
  ViewAnimator::shared().propertyWillChange(this, AnimatedProperty::BackgroundColor, backgroundColor_, color);
  backgroundColor_ = color;
  setNeedsDisplay();
}

void UIView::setClipsToBounds(bool clips) {
  clipsToBounds_ = clips;
  setNeedsDisplay();
}

void UIView::setContentMode(UIViewContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

void UIView::setCornerRadius(CGFloat radius) {
  // Only negative values are corrected here; the upper limit depends on the size shown and is
  // applied when drawing.
  cornerRadius_ = std::max<CGFloat>(0, radius);
  setNeedsDisplay();
}

// Tags start at 0, so searching for 0 finds the first view never given a tag, often the receiver
// itself.
UIViewPtr UIView::viewWithTag(int tag) {
  if (tag_ == tag) return self<UIView>();
  for (auto& subview : subviews_) {
    if (auto found = subview->viewWithTag(tag)) return found;
  }
  return nullptr;
}

UIView::Presentation UIView::presentation() const {
  Presentation shown{center_, bounds_, transform_, alpha_, backgroundColor_};
  auto& animator = ViewAnimator::shared();
  // With nothing running, the stored values are the shown ones and the lookups are skipped.
  if (!animator.hasRunning()) return shown;
  // Each std::get relies on the setter having reported the same type for that property; a mismatch
  // would throw.
  if (auto v = animator.presentationValue(this, AnimatedProperty::Center)) shown.center = std::get<CGPoint>(*v);
  if (auto v = animator.presentationValue(this, AnimatedProperty::Bounds)) shown.bounds = std::get<CGRect>(*v);
  if (auto v = animator.presentationValue(this, AnimatedProperty::Transform)) {
    shown.transform = std::get<CGAffineTransform>(*v);
  }
  if (auto v = animator.presentationValue(this, AnimatedProperty::Alpha)) shown.alpha = std::get<CGFloat>(*v);
  if (auto v = animator.presentationValue(this, AnimatedProperty::BackgroundColor)) {
    shown.backgroundColor = std::get<UIColorPtr>(*v);
  }
  return shown;
}

// --- hierarchy ---

UIWindow* UIView::window() const {
  const UIView* root = this;
  while (root->superview_) root = root->superview_;
  // The cast gives null when the topmost view isn't a window, which is how a detached tree is
  // recognised. A window answers itself.
  return dynamic_cast<UIWindow*>(const_cast<UIView*>(root));
}

bool UIView::isDescendantOfView(const UIView* view) const {
  // The walk starts at the view itself, so a view counts as its own descendant.
  for (const UIView* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

void UIView::moveToWindow(UIWindow* oldWindow, UIWindow* newWindow, bool will) {
  if (will) {
    willMoveToWindow(newWindow);
  } else {
    didMoveToWindow();
  }
  // A view is told before its subviews, both before and after the move. The copy guards the loop
  // against hooks that change the tree.
  auto subviews = subviews_;
  for (auto& subview : subviews) subview->moveToWindow(oldWindow, newWindow, will);
}

void UIView::insertSubviewAt(const UIViewPtr& view, std::size_t index) {
  // Adding a view to itself or to one of its descendants would close a loop, in which walks up to
  // the root never end and the shared pointers never let go.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  if (view->superview_ == this) {
    // Already ours: only its place among the siblings changes.
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    // This must be a copy: bringSubviewToFront and sendSubviewToBack pass a reference into this
    // same list, and the erase would leave it pointing at another slot.
    UIViewPtr keep = *it;
    subviews_.erase(it);
    // The index counts places after the removal: moving A to 2 in [A, B, C] gives [B, C, A].
    // Larger values are cut to the end.
    subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), keep);
    setNeedsDisplay();
    return;
  }
  UIViewPtr keep = view;
  // Read before detaching, because the way up to the old window is lost once the superview link is
  // cleared. Moves within one window skip the window hooks.
  UIWindow* oldWindow = view->window();
  UIWindow* newWindow = window();
  view->willMoveToSuperview(this);
  if (oldWindow != newWindow) view->moveToWindow(oldWindow, newWindow, true);
  if (view->superview_) view->superview_->detachSubview(view);
  subviews_.insert(subviews_.begin() + std::min(index, subviews_.size()), view);
  view->superview_ = this;
  if (oldWindow != newWindow) view->moveToWindow(oldWindow, newWindow, false);
  view->didMoveToSuperview();
  didAddSubview(view.get());
  view->setNeedsLayout();
  setNeedsLayout();
  setNeedsDisplay();
}

void UIView::detachSubview(const UIViewPtr& view) {
  // The hook runs while the subview is still in the list and linked. The subview's own move hooks
  // are left to the callers.
  willRemoveSubview(view.get());
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it != subviews_.end()) subviews_.erase(it);
  view->superview_ = nullptr;
  setNeedsDisplay();
}

void UIView::addSubview(const UIViewPtr& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubview(const UIViewPtr& view, std::size_t index) { insertSubviewAt(view, index); }

namespace {
// Answers the list's size when the view is absent, which the callers test as not found.
std::size_t indexOf(const std::vector<UIViewPtr>& views, const UIView* view) {
  auto it = std::find_if(views.begin(), views.end(), [view](const UIViewPtr& v) { return v.get() == view; });
  return it == views.end() ? views.size() : std::size_t(it - views.begin());
}
}  // namespace

void UIView::insertSubviewAboveSubview(const UIViewPtr& view, const UIView* sibling) {
  bool alreadyOurs = view && view->superview_ == this;
  std::size_t index = indexOf(subviews_, sibling);
  // An unknown sibling means the view simply goes to the front.
  if (index == subviews_.size()) return addSubview(view);
  // Moving one of our own subviews shifts the sibling down first.
  if (alreadyOurs && indexOf(subviews_, view.get()) < index) --index;
  insertSubviewAt(view, index + 1);
}

void UIView::insertSubviewBelowSubview(const UIViewPtr& view, const UIView* sibling) {
  bool alreadyOurs = view && view->superview_ == this;
  std::size_t index = indexOf(subviews_, sibling);
  if (index == subviews_.size()) return addSubview(view);
  // Putting A below C in [A, B, C]: C is at 2, but drops to 1 once A is taken out, so the result
  // is [B, A, C].
  if (alreadyOurs && indexOf(subviews_, view.get()) < index) --index;
  insertSubviewAt(view, index);
}

void UIView::exchangeSubviewAtIndex(std::size_t index1, std::size_t index2) {
  if (index1 >= subviews_.size() || index2 >= subviews_.size()) return;
  std::swap(subviews_[index1], subviews_[index2]);
  setNeedsDisplay();
}

void UIView::bringSubviewToFront(const UIView* view) {
  std::size_t index = indexOf(subviews_, view);
  if (index == subviews_.size()) return;
  insertSubviewAt(subviews_[index], subviews_.size());
}

void UIView::sendSubviewToBack(const UIView* view) {
  std::size_t index = indexOf(subviews_, view);
  if (index == subviews_.size()) return;
  insertSubviewAt(subviews_[index], 0);
}

void UIView::removeFromSuperview() {
  UIView* parent = superview_;
  if (!parent) return;
  // The superview's list may hold the last reference.
  std::size_t index = indexOf(parent->subviews_, this);
  if (index == parent->subviews_.size()) return;
  UIViewPtr keep = parent->subviews_[index];
  // Taken while the superview link still stands. The will hooks see the old place in the tree and
  // the did hooks see the view already detached.
  UIWindow* oldWindow = window();
  willMoveToSuperview(nullptr);
  if (oldWindow) moveToWindow(oldWindow, nullptr, true);
  parent->detachSubview(keep);
  if (oldWindow) moveToWindow(oldWindow, nullptr, false);
  didMoveToSuperview();
}

// --- layout ---

void UIView::setNeedsLayout() {
  needsLayout_ = true;
  // Outside a window only the flag is set. When the tree is attached, insertSubviewAt marks its
  // top view again, and the pass queued then reaches the waiting views below.
  if (window()) scheduleLayoutPass();
}

void UIView::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before layoutSubviews, so a request made while laying out stays marked for a later
    // pass.
    needsLayout_ = false;
    // A controller's root view lets its controller lay out around it.
    auto controller = std::dynamic_pointer_cast<UIViewController>(viewControllerResponder());
    if (controller) controller->viewWillLayoutSubviews();
    layoutSubviews();
    if (controller) controller->viewDidLayoutSubviews();
  }
  // Descends even when this view needed nothing, because a subview's request doesn't mark its
  // ancestors. Parents go first, so subviews resized by them are laid out in the same pass.
  auto subviews = subviews_;
  for (auto& subview : subviews) subview->layoutIfNeeded();
}

CGSize UIView::sizeThatFits(CGSize size) const { return bounds_.size; }

void UIView::sizeToFit() {
  CGSize size = sizeThatFits(bounds_.size);
  CGRect f = frame();
  // The frame's origin is kept, so the centre moves: {10, 10, 100, 40} fitted to 60 by 20 shifts
  // it from (60, 30) to (40, 20).
  setFrame({f.origin, size});
}

void UIView::setNeedsDisplay() {
  if (UIWindow* w = window()) w->setNeedsRedisplay();
}

// --- coordinates ---

CGAffineTransform UIView::transformToSuperview() const {
  // The steps apply left to right: middle of the bounds to the origin, transform, then out to the
  // centre. With bounds {0, 100, 200, 50}, centre (100, 25) and no transform, the point (0, 100)
  // goes to (-100, -25) and then to (0, 0).
  CGAffineTransform toCentre = CGAffineTransformMakeTranslation(-bounds_.origin.x - bounds_.size.width / 2,
                                                                -bounds_.origin.y - bounds_.size.height / 2);
  return CGAffineTransformConcat(CGAffineTransformConcat(toCentre, transform_),
                                 CGAffineTransformMakeTranslation(center_.x, center_.y));
}

CGAffineTransform UIView::transformToWindow() const {
  CGAffineTransform t = CGAffineTransformIdentity;
  // Stops before the topmost view, whose own centre and transform are left out; the result is in
  // that view's coordinates.
  for (const UIView* v = this; v->superview_; v = v->superview_) {
    t = CGAffineTransformConcat(t, v->transformToSuperview());
  }
  return t;
}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* view) const {
  // Both conversions meet in the root's coordinates, so the two views must belong to the same
  // tree.
  CGPoint inWindow = CGPointApplyAffineTransform(point, transformToWindow());
  if (!view) return inWindow;
  return CGPointApplyAffineTransform(inWindow, CGAffineTransformInvert(view->transformToWindow()));
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* view) const {
  CGPoint inWindow = view ? CGPointApplyAffineTransform(point, view->transformToWindow()) : point;
  return CGPointApplyAffineTransform(inWindow, CGAffineTransformInvert(transformToWindow()));
}

CGRect UIView::convertRectToView(CGRect rect, const UIView* view) const {
  CGAffineTransform t = transformToWindow();
  // The transforms are joined before being applied, so the bounding box is taken once; boxing at
  // each step would enlarge a turned rectangle twice.
  if (view) t = CGAffineTransformConcat(t, CGAffineTransformInvert(view->transformToWindow()));
  return CGRectApplyAffineTransform(rect, t);
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* view) const {
  CGAffineTransform t = view ? view->transformToWindow() : CGAffineTransformIdentity;
  t = CGAffineTransformConcat(t, CGAffineTransformInvert(transformToWindow()));
  return CGRectApplyAffineTransform(rect, t);
}

// --- hit-testing and responders ---

UIViewPtr UIView::hitTest(CGPoint point, UIEvent* event) {
  // The stored alpha and geometry are used, not the animated ones, so during an animation touches
  // land where the view is going.
  if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01) return nullptr;
  // A point outside the bounds also misses subviews that stick out, even when they are drawn
  // unclipped.
  if (!pointInside(point, event)) return nullptr;
  auto subviews = subviews_;
  // Backwards, because the last subview is drawn on top.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    CGPoint local = CGPointApplyAffineTransform(point, CGAffineTransformInvert((*it)->transformToSuperview()));
    if (auto hit = (*it)->hitTest(local, event)) return hit;
  }
  return self<UIView>();
}

bool UIView::pointInside(CGPoint point, UIEvent* event) const { return CGRectContainsPoint(bounds_, point); }

std::shared_ptr<UIResponder> UIView::nextResponder() const {
  // When the controller has gone, the weak pointer yields null and the chain falls through to the
  // superview.
  if (auto controller = viewController_.lock()) return controller;
  if (superview_) return superview_->self<UIResponder>();
  return nullptr;
}

// --- gesture recognizers ---

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
  if (!recognizer) return;
  // A recognizer serves one view at a time, so it leaves the previous one first. Adding it again
  // to the same view makes no second entry.
  if (UIView* previous = recognizer->view(); previous && previous != this) {
    previous->removeGestureRecognizer(recognizer.get());
  }
  if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) == gestureRecognizers_.end()) {
    gestureRecognizers_.push_back(recognizer);
  }
  recognizer->attachToView(this);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer) {
  auto it = std::find_if(gestureRecognizers_.begin(), gestureRecognizers_.end(),
                         [recognizer](const auto& r) { return r.get() == recognizer; });
  if (it == gestureRecognizers_.end()) return;
  // The list may hold the last reference, and the recognizer is still needed after the erase to be
  // detached.
  auto keep = *it;
  gestureRecognizers_.erase(it);
  keep->attachToView(nullptr);
}
