#pragma once
// A view that reports single, double and triple taps to its tap delegate
// (not retained), then passes the touches on to the next responder, so
// that the scroll views behind it still see them.

#include "photobrowser/PVTapDetectingViewDelegate.h"
#include "platform/ui/UIView.h"

class PVTapDetectingView : public UIView {
 public:
  explicit PVTapDetectingView(CGRect frame = CGRectZero);
  NS_DECLARE_CLASS(PVTapDetectingView)

  PVTapDetectingViewDelegate* tapDelegate() const { return tapDelegate_; }
  void setTapDelegate(PVTapDetectingViewDelegate* delegate) { tapDelegate_ = delegate; }

  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 protected:
  virtual void handleSingleTap(UITouch* touch);
  virtual void handleDoubleTap(UITouch* touch);
  virtual void handleTripleTap(UITouch* touch);

 private:
  PVTapDetectingViewDelegate* tapDelegate_ = nullptr;
};
