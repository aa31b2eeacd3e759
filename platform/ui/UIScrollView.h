#pragma once
// A view that shows part of a larger content area: the content offset is
// the bounds' origin, the content size bounds the scrolling, and the
// content inset adds room around the content (negative offsets down to
// -inset.top are in range). A finger drags the content; let go beyond the
// edges, it springs back, decelerating over a few tenths of a second on the
// main run loop in the common modes. A paging scroll view settles on whole
// pages of its width. When the delegate names a view for zooming, two
// fingers pinch it between the minimum and maximum zoom scales, keeping
// the content between the fingers under them; beyond the limits it gives
// a little and bounces back when the fingers lift. When less content or a
// smaller inset leaves the offset out of range, it comes back into range
// unless a finger holds the content. Once it drags or zooms, the fingers
// are the scroll view's: the views under them hear that their touches were
// cancelled.
//
// "contentOffset", "contentSize" and "contentInset" are key-value
// observable (the values are NSValue points, sizes and insets); the
// delegate hears scrolling, dragging and decelerating. While a finger
// drags the content, the main run loop tracks (UITrackingRunLoopMode).
//
// The wheel and a touchpad's scrolling move the content as a drag of the
// same distance would, but never beyond its edges; content that scrolls
// only sideways takes the wheel's turns up and down as turns sideways. A
// paging scroll view turns one page per wheel gesture, settling as after
// a drag. A scroll view already at its edge that way leaves the wheel to
// the scroll view around it (a photo not zoomed in leaves it to the pages).

#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/NSTimer.h"
#include "platform/graphics/UIGeometry.h"
#include "platform/ui/UIScrollWheelInput.h"
#include "platform/ui/UIView.h"

class UIScrollView;

// Every operation is optional.
class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView* scrollView) {}
  virtual void scrollViewWillBeginDragging(UIScrollView* scrollView) {}
  // The delegate may change where the content will come to rest.
  virtual void scrollViewWillEndDragging(UIScrollView* scrollView, CGPoint velocity, CGPoint* targetContentOffset) {}
  virtual void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(UIScrollView* scrollView) {}
  virtual void scrollViewDidEndDecelerating(UIScrollView* scrollView) {}
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView* scrollView) {}
  virtual UIViewPtr viewForZoomingInScrollView(UIScrollView* scrollView) { return nullptr; }
  virtual void scrollViewWillBeginZooming(UIScrollView* scrollView, UIView* view) {}
  virtual void scrollViewDidZoom(UIScrollView* scrollView) {}
  virtual void scrollViewDidEndZooming(UIScrollView* scrollView, UIView* view, CGFloat scale) {}
};

class UIScrollView : public UIView, public UIScrollWheelInput {
 public:
  explicit UIScrollView(CGRect frame = CGRectZero);
  ~UIScrollView() override;
  NS_DECLARE_CLASS(UIScrollView)

  // --- content ---
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  // Animated: moves there over a short time, then tells the delegate
  // scrollViewDidEndScrollingAnimation.
  void setContentOffset(CGPoint offset, bool animated);
  CGSize contentSize() const { return contentSize_; }
  void setContentSize(CGSize size);
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets inset);
  UIEdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
  void setScrollIndicatorInsets(UIEdgeInsets insets) { scrollIndicatorInsets_ = insets; }
  // Scrolls as little as needed to bring the rectangle (content
  // coordinates) into view.
  void scrollRectToVisible(CGRect rect, bool animated);
  // The offsets in range: from -inset.top (left) to where the content's
  // far edge plus the inset meets the far edge of the bounds.
  CGPoint minimumContentOffset() const;
  CGPoint maximumContentOffset() const;

  // --- behaviour ---
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool bounce) { alwaysBounceVertical_ = bounce; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool bounce) { alwaysBounceHorizontal_ = bounce; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool paging) { pagingEnabled_ = paging; }
  bool isDirectionalLockEnabled() const { return directionalLockEnabled_; }
  void setDirectionalLockEnabled(bool locked) { directionalLockEnabled_ = locked; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontalScrollIndicator_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontalScrollIndicator_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVerticalScrollIndicator_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVerticalScrollIndicator_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
  CGFloat decelerationRate() const { return decelerationRate_; }
  void setDecelerationRate(CGFloat rate) { decelerationRate_ = rate; }
  bool delaysContentTouches() const { return delaysContentTouches_; }
  void setDelaysContentTouches(bool delays) { delaysContentTouches_ = delays; }
  bool canCancelContentTouches() const { return canCancelContentTouches_; }
  void setCanCancelContentTouches(bool cancels) { canCancelContentTouches_ = cancels; }

  // --- zooming: the delegate's zooming view is scaled, and the content
  // size follows its scaled size ---
  CGFloat zoomScale() const { return zoomScale_; }
  // Animated: the scale and the offset move there together over a few
  // tenths of a second; the delegate hears scrollViewDidZoom on each step
  // and scrollViewDidEndZooming at the end.
  void setZoomScale(CGFloat scale, bool animated = false);
  CGFloat minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
  CGFloat maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }
  // Zooms so the rectangle (in the zooming view's coordinates) fills the
  // bounds, within the scale limits, and centres it as far as the content
  // allows.
  void zoomToRect(CGRect rect, bool animated);
  // Two fingers are pinching the content.
  bool isZooming() const { return pinch_.has_value(); }
  // The scale is going back within its limits after a pinch beyond them.
  bool isZoomBouncing() const { return zoomBouncing_; }

  // --- state ---
  // A finger is on the content.
  bool isTracking() const { return tracking_; }
  // The finger has moved the content and not yet been lifted.
  bool isDragging() const { return dragging_; }
  // The content is moving on its own after the finger was lifted.
  bool isDecelerating() const { return decelerating_; }

  void setDelegate(const std::shared_ptr<UIScrollViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<UIScrollViewDelegate> delegate() const { return delegate_.lock(); }

  // --- drags, in any fixed coordinate space (only differences count) ---
  // How far a finger moves from where it went down before it drags: a
  // finger wobbling less during a tap still taps the content.
  static constexpr CGFloat kDragStartDistance = 10;
  void touchDown(CGPoint point);
  // A move beyond kDragStartDistance starts the drag
  // (scrollViewWillBeginDragging); the content then follows the finger one
  // to one from where it went down, beyond the edges only when the scroll
  // view bounces.
  void touchMoved(CGPoint point);
  // Ends the drag (scrollViewDidEndDragging); the content then springs
  // back into range or settles on a page, decelerating.
  void touchUp(CGPoint point);

  // Ends any deceleration, scrolling or zooming animation at its destination now.
  void finishScrolling();

  // --- view overrides ---
  void setBounds(CGRect bounds) override;
  id valueForKey(const std::string& key) const override;
  // A finger on the scroll view or on content that passes its touches on.
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;
  bool scrollWheel(CGPoint point, CGFloat deltaX, CGFloat deltaY, UIScrollWheelPhase phase) override;

 protected:
  // Hook for subclasses, after each change of the content offset.
  virtual void contentOffsetDidChange() {}

 private:
  // After the room for scrolling shrank, the offset comes back into range,
  // unless a finger holds the content or the scrolling under way ends in
  // range on its own (a spring back re-aims at the range, a zoom heads for
  // an offset in range at its scale).
  void comeBackIntoRange();
  UIScrollView* enclosingScrollView() const;
  // Once it drags or zooms, the scroll view has the fingers' touches to
  // itself: the views under them are told the touches are cancelled, so
  // none of them takes a drag or a pinch for a tap.
  void takeOverFromContent(const UITouchSet& touches);
  // A finger lifted, or cancelled.
  void letGo(const UITouchSet& touches, UIEvent* event, bool cancelled);
  bool takingOver_ = false;
  // Whether the content can move from where it is along the finger's
  // movement in its main direction.
  bool canScrollAlong(CGPoint movement) const;
  // Whether the finger has gone beyond kDragStartDistance from where it went down.
  bool movedBeyondDragStart(CGPoint point) const;
  // Where the content comes to rest from `offset`: in range, or on a page.
  CGPoint restingOffset(CGPoint offset) const;
  bool scrollsHorizontally() const;
  bool scrollsVertically() const;
  // Moves toward the target on every tick of a main-loop timer until there.
  void startScrolling(CGPoint target, bool decelerating);
  void scrollingTick();
  void stopScrolling(bool reachedTarget);

  UIViewPtr viewForZooming();
  // Scales the zooming view to `scale` (no limits) and tells the delegate.
  void applyZoomScale(CGFloat scale);
  // The offset clamped to the range the content has at that scale.
  CGPoint offsetInRangeAtScale(CGPoint offset, CGFloat scale);
  void animateZoom(CGFloat scale, CGPoint offset);
  void endZooming();
  // Two fingers: the pinch starts with the second finger on the content
  // and ends with the first one lifted.
  void beginPinch(UIEvent* event);
  void pinchMoved();
  // The offset that puts the pinch's anchor under the fingers at the
  // scale, with the zooming view where it is now.
  CGPoint offsetKeepingAnchorUnderFingers(CGFloat scale);
  void endPinch();
  // The midpoint of the pinching fingers within the visible area, and
  // their distance apart.
  CGPoint pinchMiddle() const;
  CGFloat pinchSpread() const;

  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  UIEdgeInsets scrollIndicatorInsets_;
  std::weak_ptr<UIScrollViewDelegate> delegate_;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool pagingEnabled_ = false;
  bool directionalLockEnabled_ = false;
  bool showsHorizontalScrollIndicator_ = true;
  bool showsVerticalScrollIndicator_ = true;
  bool scrollsToTop_ = true;
  CGFloat decelerationRate_ = 0.998;
  bool delaysContentTouches_ = true;
  bool canCancelContentTouches_ = true;
  CGFloat zoomScale_ = 1;
  CGFloat minimumZoomScale_ = 1;
  CGFloat maximumZoomScale_ = 1;

  // Inside another scroll view: whose drag the finger's touch turned out to be.
  enum class HandOff { Undecided, Kept, Passed };
  HandOff handOff_ = HandOff::Undecided;
  bool tracking_ = false;
  bool dragging_ = false;
  bool decelerating_ = false;
  CGPoint touchStart_;
  CGPoint lastTouch_;
  CGPoint offsetAtTouchDown_;
  // The fingers on the content, first one first (held weakly: a touch
  // holds its view).
  std::vector<std::weak_ptr<UITouch>> fingers_;
  // The finger's place in fingers_, or its end.
  std::vector<std::weak_ptr<UITouch>>::iterator findFinger(const std::shared_ptr<UITouch>& touch);
  struct Pinch {
    CGFloat startScale;
    CGFloat startSpread;
    // The point between the fingers, in the zooming view's own coordinates.
    CGPoint anchor;
  };
  std::optional<Pinch> pinch_;
  bool zoomBouncing_ = false;
  // A zoom animation's scale, moved toward on each scrolling tick.
  std::optional<CGFloat> zoomTarget_;

  // The wheel's steps (UIScrollView+Wheel.cpp).
  bool wheelMovesContent(CGPoint delta);
  bool wheelTurnsPage(CGPoint delta, UIScrollWheelPhase phase);
  // The wheel gesture under way already turned a page: its later steps
  // turn none. When its last step came, on the steady clock, in seconds.
  bool wheelTurnedPage_ = false;
  double lastWheelStep_ = 0;
  // How far the gesture under way has asked to move, to tell a turn from
  // a touchpad's tremor.
  CGPoint wheelGestureTravel_;

  // Scrolling on its own (deceleration or an animated offset change).
  std::shared_ptr<NSTimer> scrollTimer_;
  CGPoint scrollTarget_;
  // A deceleration re-aims at the resting offset on every tick, so insets
  // changed meanwhile are honoured; an animated offset change does not.
  bool targetFollowsRange_ = false;
};
