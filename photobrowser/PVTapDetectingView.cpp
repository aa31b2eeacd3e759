/*
 * Does for a plain view what its image view counterpart does for a picture: a finished touch goes
 * through the shared helper to a virtual handler, which reports to the tap delegate.
 */
#include "photobrowser/PVTapDetectingView.h"

#include "photobrowser/internal/TapCount.h"

namespace {
using ViewDelegate = PVTapDetectingViewDelegate;
}  // namespace

PVTapDetectingView::PVTapDetectingView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(true); }

// The handlers go in the order single, double, triple, and are called through this, so a
// subclass's override takes the tap.
void PVTapDetectingView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  dispatchTapAndPassOn(*this, touches, event,
                       {[this](UITouch* t) { handleSingleTap(t); }, [this](UITouch* t) { handleDoubleTap(t); },
                        [this](UITouch* t) { handleTripleTap(t); }});
}

void PVTapDetectingView::handleSingleTap(UITouch* touch) {
  sendTap(tapDelegate_, ViewDelegate::kSingleTap, &ViewDelegate::viewSingleTapDetected,
          static_cast<UIView*>(this), touch);
}

void PVTapDetectingView::handleDoubleTap(UITouch* touch) {
  sendTap(tapDelegate_, ViewDelegate::kDoubleTap, &ViewDelegate::viewDoubleTapDetected,
          static_cast<UIView*>(this), touch);
}

void PVTapDetectingView::handleTripleTap(UITouch* touch) {
  sendTap(tapDelegate_, ViewDelegate::kTripleTap, &ViewDelegate::viewTripleTapDetected,
          static_cast<UIView*>(this), touch);
}
