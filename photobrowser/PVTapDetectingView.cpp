#include "photobrowser/PVTapDetectingView.h"

#include "photobrowser/internal/TapCount.h"

PVTapDetectingView::PVTapDetectingView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(true); }

void PVTapDetectingView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  dispatchTapAndPassOn(*this, touches, event,
                       {[this](UITouch* t) { handleSingleTap(t); }, [this](UITouch* t) { handleDoubleTap(t); },
                        [this](UITouch* t) { handleTripleTap(t); }});
}

void PVTapDetectingView::handleSingleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingViewDelegate::kSingleTap))
    tapDelegate_->viewSingleTapDetected(this, touch);
}

void PVTapDetectingView::handleDoubleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingViewDelegate::kDoubleTap))
    tapDelegate_->viewDoubleTapDetected(this, touch);
}

void PVTapDetectingView::handleTripleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingViewDelegate::kTripleTap))
    tapDelegate_->viewTripleTapDetected(this, touch);
}
