#pragma once
// An image view that reports single, double and triple taps to its tap
// delegate (not retained), then passes the touches on to the next
// responder, so that the scroll views behind it still see them.

#include "photobrowser/PVTapDetectingViewDelegate.h"
#include "platform/ui/UIImageView.h"

class PVTapDetectingImageView : public UIImageView {
 public:
  explicit PVTapDetectingImageView(CGRect frame = CGRectZero);
  explicit PVTapDetectingImageView(const UIImagePtr& image, const UIImagePtr& highlightedImage = nullptr);
  NS_DECLARE_CLASS(PVTapDetectingImageView)

  PVTapDetectingImageViewDelegate* tapDelegate() const { return tapDelegate_; }
  void setTapDelegate(PVTapDetectingImageViewDelegate* delegate) { tapDelegate_ = delegate; }

  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 protected:
  virtual void handleSingleTap(UITouch* touch);
  virtual void handleDoubleTap(UITouch* touch);
  virtual void handleTripleTap(UITouch* touch);

 private:
  PVTapDetectingImageViewDelegate* tapDelegate_ = nullptr;
};
