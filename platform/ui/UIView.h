#pragma once
// Views: rectangles in a tree, each drawing its background and its own
// content and then its subviews, clipped and faded as its properties say.
//
// Geometry follows the platform's model: a view's position is its `center`
// in the superview's coordinates, its size and scroll origin are its
// `bounds`, and `transform` turns and scales it about its centre; `frame` is
// derived from the three. Property getters answer the values set last, even
// while an animation is still showing the change on screen.
//
// A superview owns its subviews; the superview link is a plain pointer that
// the superview clears when it lets a subview go. Views belong to the main
// thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIGeometry.h"
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;
class CGContext;
using UIViewPtr = std::shared_ptr<UIView>;

enum UIViewAutoresizing : unsigned {
  UIViewAutoresizingNone = 0,
  UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
  UIViewAutoresizingFlexibleWidth = 1 << 1,
  UIViewAutoresizingFlexibleRightMargin = 1 << 2,
  UIViewAutoresizingFlexibleTopMargin = 1 << 3,
  UIViewAutoresizingFlexibleHeight = 1 << 4,
  UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewContentMode : int {
  UIViewContentModeScaleToFill,
  UIViewContentModeScaleAspectFit,
  UIViewContentModeScaleAspectFill,
  UIViewContentModeRedraw,
  UIViewContentModeCenter,
  UIViewContentModeTop,
  UIViewContentModeBottom,
  UIViewContentModeLeft,
  UIViewContentModeRight,
  UIViewContentModeTopLeft,
  UIViewContentModeTopRight,
  UIViewContentModeBottomLeft,
  UIViewContentModeBottomRight,
};

enum UIViewAnimationOptions : unsigned {
  UIViewAnimationOptionLayoutSubviews = 1 << 0,
  UIViewAnimationOptionAllowUserInteraction = 1 << 1,
  UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
  UIViewAnimationOptionRepeat = 1 << 3,
  UIViewAnimationOptionAutoreverse = 1 << 4,
  UIViewAnimationOptionCurveEaseInOut = 0 << 16,
  UIViewAnimationOptionCurveEaseIn = 1 << 16,
  UIViewAnimationOptionCurveEaseOut = 2 << 16,
  UIViewAnimationOptionCurveLinear = 3 << 16,
};

enum UIViewAnimationCurve : int {
  UIViewAnimationCurveEaseInOut,
  UIViewAnimationCurveEaseIn,
  UIViewAnimationCurveEaseOut,
  UIViewAnimationCurveLinear,
};

class UIView : public UIResponder, public UIAccessibility {
 public:
  explicit UIView(CGRect frame = CGRectZero);
  ~UIView() override;
  NS_DECLARE_CLASS(UIView)
  std::string description() const override;

  // --- geometry ---
  virtual CGRect frame() const;
  virtual void setFrame(CGRect frame);
  virtual CGRect bounds() const { return bounds_; }
  virtual void setBounds(CGRect bounds);
  virtual CGPoint center() const { return center_; }
  virtual void setCenter(CGPoint center);
  CGAffineTransform transform() const { return transform_; }
  virtual void setTransform(CGAffineTransform transform);
  CGFloat contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(CGFloat scale) { contentScaleFactor_ = scale; }

  // --- appearance ---
  CGFloat alpha() const { return alpha_; }
  virtual void setAlpha(CGFloat alpha);
  bool isHidden() const { return hidden_; }
  bool hidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  UIColorPtr backgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundColor(const UIColorPtr& color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  UIViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(UIViewContentMode mode);
  // Rounds the corners of the background and, with clipping, of the content.
  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  // The view itself when its tag matches, else the first match depth-first.
  UIViewPtr viewWithTag(int tag);

  // --- events ---
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  bool userInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }

  // --- hierarchy ---
  UIView* superview() const { return superview_; }
  const std::vector<UIViewPtr>& subviews() const { return subviews_; }
  // The window at the root of the view's tree; nothing when the tree has none.
  UIWindow* window() const;
  // Adding a view that has another superview moves it; adding a subview
  // again brings it to the front.
  void addSubview(const UIViewPtr& view);
  void insertSubview(const UIViewPtr& view, std::size_t index);
  void insertSubviewAboveSubview(const UIViewPtr& view, const UIView* sibling);
  void insertSubviewBelowSubview(const UIViewPtr& view, const UIView* sibling);
  void exchangeSubviewAtIndex(std::size_t index1, std::size_t index2);
  void bringSubviewToFront(const UIView* view);
  void sendSubviewToBack(const UIView* view);
  virtual void removeFromSuperview();
  bool isDescendantOfView(const UIView* view) const;

  // Hooks, called around every change of superview or window.
  virtual void willMoveToSuperview(UIView* newSuperview) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(UIWindow* newWindow) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(UIView* subview) {}
  virtual void willRemoveSubview(UIView* subview) {}

  // --- resizing and layout ---
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool resizes) { autoresizesSubviews_ = resizes; }
  // Places the subviews; the default does nothing.
  virtual void layoutSubviews() {}
  // Asks for a layout pass, which runs at the next turn of the main run loop
  // for views in a window, or at layoutIfNeeded.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view and its subviews now when they asked for it.
  void layoutIfNeeded();
  // The size that suits the view within the given size; the default answers
  // the current size.
  virtual CGSize sizeThatFits(CGSize size) const;
  void sizeToFit();

  // --- drawing ---
  // Marks the view for drawing; the window redraws at its next display.
  void setNeedsDisplay();
  void setNeedsDisplayInRect(CGRect rect) { setNeedsDisplay(); }
  // Draws the view's own content over its background, in its bounds
  // coordinates, into UIGraphicsGetCurrentContext(). The default draws nothing.
  virtual void drawRect(CGRect rect) {}
  // Draws the view and its subviews into the context, with the view's bounds
  // at the context's current origin (as a snapshot of the view would).
  void renderInContext(CGContext* context);
  // A new view, the size of this one's bounds, that shows a picture of
  // this view and its subviews as they are shown now, at the screen's
  // scale. With `afterUpdates`, pending layout is done first.
  UIViewPtr snapshotViewAfterScreenUpdates(bool afterUpdates);

  // --- coordinates ---
  // A missing view means the window's (screen) coordinates.
  CGPoint convertPointToView(CGPoint point, const UIView* view) const;
  CGPoint convertPointFromView(CGPoint point, const UIView* view) const;
  CGRect convertRectToView(CGRect rect, const UIView* view) const;
  CGRect convertRectFromView(CGRect rect, const UIView* view) const;

  // --- hit-testing ---
  // The deepest visible, interactive descendant (or this view) holding the
  // point given in this view's coordinates; front-most subviews first.
  virtual UIViewPtr hitTest(CGPoint point, UIEvent* event);
  virtual bool pointInside(CGPoint point, UIEvent* event) const;

  // --- responder chain ---
  std::shared_ptr<UIResponder> nextResponder() const override;
  // The view controller whose root view this is; it comes before the
  // superview in the responder chain. Held weakly.
  std::shared_ptr<UIResponder> viewControllerResponder() const { return viewController_.lock(); }
  void setViewControllerResponder(const std::weak_ptr<UIResponder>& controller) { viewController_ = controller; }

  // --- gesture recognizers ---
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }
  void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
  void removeGestureRecognizer(const UIGestureRecognizer* recognizer);

  // --- animations ---
  // Changes made to frame, bounds, center, transform, alpha and background
  // colour inside `animations` take effect at once and are shown moving on
  // screen over `duration` seconds, driven by the main run loop. The
  // completion runs once every change has ended, with NO when one was
  // replaced by a newer animation of the same property before its end.
  static void animateWithDuration(double duration, const std::function<void()>& animations);
  static void animateWithDuration(double duration, const std::function<void()>& animations,
                                  const std::function<void(bool finished)>& completion);
  static void animateWithDuration(double duration, double delay, unsigned options,
                                  const std::function<void()>& animations,
                                  const std::function<void(bool finished)>& completion);
  // The begin/commit style: settings apply to the changes made between the two.
  static void beginAnimations(const std::string& animationID = {});
  static void setAnimationDuration(double duration);
  static void setAnimationDelay(double delay);
  static void setAnimationCurve(UIViewAnimationCurve curve);
  static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
  static void setAnimationDidStopHandler(std::function<void(const std::string& animationID, bool finished)> handler);
  static void commitAnimations();
  static bool areAnimationsEnabled();
  static void setAnimationsEnabled(bool enabled);
  static void performWithoutAnimation(const std::function<void()>& actions);

  // The values shown on screen now: the model values, or where a running
  // animation has brought them.
  struct Presentation {
    CGPoint center;
    CGRect bounds;
    CGAffineTransform transform;
    CGFloat alpha;
    UIColorPtr backgroundColor;
  };
  Presentation presentation() const;

 private:
  friend class UIWindow;
  void changeBoundsSize(CGSize oldSize, CGSize newSize);
  void resizeWithOldSuperviewSize(CGSize oldSize, CGSize newSize);
  void detachSubview(const UIViewPtr& view);
  void insertSubviewAt(const UIViewPtr& view, std::size_t index);
  void moveToWindow(UIWindow* oldWindow, UIWindow* newWindow, bool will);
  // Draws the view placed in its superview's coordinates, as shown now.
  void renderSubtree(CGContext* context);
  // Draws background, own content and subviews in bounds coordinates.
  void renderContents(CGContext* context, const Presentation& shown);
  CGAffineTransform transformToSuperview() const;
  CGAffineTransform transformToWindow() const;

  UIView* superview_ = nullptr;
  std::vector<UIViewPtr> subviews_;
  std::weak_ptr<UIResponder> viewController_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;

  CGPoint center_;
  CGRect bounds_;
  CGAffineTransform transform_;
  CGFloat contentScaleFactor_ = 2;
  CGFloat alpha_ = 1;
  bool hidden_ = false;
  bool opaque_ = true;
  UIColorPtr backgroundColor_;
  bool clipsToBounds_ = false;
  UIViewContentMode contentMode_ = UIViewContentModeScaleToFill;
  CGFloat cornerRadius_ = 0;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  unsigned autoresizingMask_ = UIViewAutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
};
