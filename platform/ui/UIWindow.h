#pragma once
// Windows: the roots of view trees. A window draws its tree into a cairo
// image surface at a given scale, which serves screenshots (PNG) and, when a
// display is present and the application asks for it, a real GTK window
// that shows the same pixels and turns mouse input into touches. Without
// that request everything stays off screen.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/RGBABitmap.h"
#include "platform/ui/UIView.h"

class UIViewController;
class UIEvent;
class UITouch;
class WindowDisplay;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;

class UIWindow : public UIView {
 public:
  explicit UIWindow(CGRect frame = CGRectZero);
  ~UIWindow() override;
  NS_DECLARE_CLASS(UIWindow)

  // Shows the window (windows start hidden) and makes it the key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  UIWindowLevel windowLevel() const { return windowLevel_; }
  void setWindowLevel(UIWindowLevel level) { windowLevel_ = level; }

  // The key window, if any.
  static UIWindow* keyWindow();
  // Every existing window, in creation order.
  static const std::vector<UIWindow*>& allWindows();

  // Set by the view-controller layer, which also defines these two: the
  // controller's view fills the window.
  std::shared_ptr<UIViewController> rootViewController() const { return rootViewController_; }
  void setRootViewController(const std::shared_ptr<UIViewController>& controller);

  // Screen pixels per point for drawing and screenshots: the main screen's
  // unless set (0 sets it back to the main screen's).
  CGFloat screenScale() const;
  void setScreenScale(CGFloat scale) { screenScale_ = scale > 0 ? scale : 0; }

  // Draws the window's tree, after a layout pass, into a new ARGB32 surface
  // of bounds size times the scale (0: the screen scale). The caller owns
  // the surface.
  cairo_surface_t* renderSurface(CGFloat scale = 0);
  RGBABitmap renderBitmap(CGFloat scale = 0);
  // A PNG screenshot; false when the file cannot be written.
  bool writePNG(const std::string& path, CGFloat scale = 0);

  // Asks the shown GTK window (if any) to redraw soon.
  void setNeedsRedisplay();
  static void setNeedsRedisplayAll();
  // The layout pass of every window.
  static void layoutAllWindows();

  // Opens a GTK window showing this window when a display is present; false
  // (and nothing shown) otherwise. Mouse presses, drags and releases in it
  // become touches, as do the fingers of a touch screen; a touchpad's pinch
  // and Ctrl with the mouse wheel become two fingers pinching.
  bool showOnDisplay();
  bool isShownOnDisplay() const { return display_ != nullptr; }

  // Touches, as a finger (by number) would make them, at points in the
  // window's coordinates. Each touch goes to the view it began in (found
  // by hit-testing; a touch outside the window is ignored) after the
  // gesture recognizers of that view and its ancestors, or to the view that
  // took it over. Quick taps at the same place count up the touches' tap
  // count; a touch that was taken over, or that shared the screen with
  // another finger, is no tap: the view such a finger began in hears it
  // cancelled, not ended, unless a scroll view took it over for a pinch or
  // a drag. Shown windows turn mouse input into these calls.
  void touchDown(CGPoint point, int finger = 0);
  // Key input, as typed on the keyboard: it goes to the first responder
  // when that one takes text (UIKeyInput), else nowhere. Shown windows
  // turn key presses into these calls.
  void insertText(const std::string& text);
  void deleteBackward();
  void touchMove(CGPoint point, int finger = 0);
  void touchUp(CGPoint point, int finger = 0);
  void touchCancel(int finger = 0);
  // Down and up at the point.
  void tap(CGPoint point);
  // Down at `from`, `steps` moves in a straight line, up at `to`.
  void drag(CGPoint from, CGPoint to, int steps = 10);
  // The finger's touch while it is down.
  std::shared_ptr<UITouch> activeTouch(int finger = 0) const;

  // Called by recognizers as their state changes.
  static void gestureRecognizerDidRecognize(UIGestureRecognizer* recognizer);
  static void gestureRecognizerDidEnd(UIGestureRecognizer* recognizer);

 private:
  friend class UIView;
  // Puts the root view controller's view in the window and has it appear;
  // the view-controller layer defines it.
  void showRootViewController();
  UIWindowLevel windowLevel_ = UIWindowLevelNormal;
  CGFloat screenScale_ = 0;
  std::shared_ptr<UIViewController> rootViewController_;
  std::unique_ptr<WindowDisplay> display_;

  void deliver(const std::shared_ptr<UITouch>& touch);
  std::map<int, std::shared_ptr<UITouch>> activeTouches_;
  void forget(int finger);
  // Another finger went down while one was down; until all are up, no
  // touch counts as a tap.
  bool fingersShared_ = false;
  // Where and when the last touch ended, for tap counts.
  CGPoint lastTapPoint_;
  double lastTapTime_ = -1;
  int lastTapCount_ = 0;
};
