#pragma once
// A finger on the screen.

#include <memory>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIResponder.h"

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase : int {
  UITouchPhaseBegan,
  UITouchPhaseMoved,
  UITouchPhaseStationary,
  UITouchPhaseEnded,
  UITouchPhaseCancelled,
};

class UITouch : public NSObject {
 public:
  NS_DECLARE_CLASS(UITouch)

  // Where the finger is, in the view's coordinates (the window's when none).
  CGPoint locationInView(const UIView* view) const;
  CGPoint previousLocationInView(const UIView* view) const;
  // The view the touch began in; it keeps the touch to the end.
  std::shared_ptr<UIView> view() const { return view_; }
  UIWindow* window() const { return window_; }
  UITouchPhase phase() const { return phase_; }
  // 1 for a single tap, 2 for the second of a quick pair, and so on.
  int tapCount() const { return tapCount_; }
  // Seconds on a monotonic clock.
  double timestamp() const { return timestamp_; }
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // --- for the delivery of touches ---
  void begin(UIWindow* window, std::shared_ptr<UIView> view, CGPoint point, int tapCount, double timestamp);
  void moveTo(CGPoint point, UITouchPhase phase, double timestamp);
  void setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers) {
    recognizers_ = std::move(recognizers);
  }
  CGPoint windowLocation() const { return location_; }
  // Once a recognizer has taken the touch, its view has been told it is cancelled.
  bool cancelledForView() const { return cancelledForView_; }
  void setCancelledForView() { cancelledForView_ = true; }
  // A view that took the touch over from the view it began in (a scroll
  // view that started dragging or zooming) gets the rest of the touch; the
  // view it began in has been told it is cancelled.
  std::shared_ptr<UIView> takenOverBy() const { return takenOverBy_; }
  void setTakenOverBy(std::shared_ptr<UIView> view) { takenOverBy_ = std::move(view); }
  // Where the touch's phases go: the view that took it over, else the view it began in.
  std::shared_ptr<UIView> receivingView() const { return takenOverBy_ ? takenOverBy_ : view_; }

 private:
  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIView> takenOverBy_;
  UIWindow* window_ = nullptr;
  CGPoint location_, previousLocation_;
  UITouchPhase phase_ = UITouchPhaseBegan;
  int tapCount_ = 1;
  bool cancelledForView_ = false;
  double timestamp_ = 0;
  std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
};

// Seconds on the clock touches are stamped with.
double UITouchClockNow();
