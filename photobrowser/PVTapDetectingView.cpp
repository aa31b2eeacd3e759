#include "photobrowser/PVTapDetectingView.h"

#include "photobrowser/internal/TapCount.h"

namespace {
using Delegate = PVTapDetectingViewDelegate;
}  // namespace

PVTapDetectingView::PVTapDetectingView(CGRect frame) : UIView(frame) { setUserInteractionEnabled(true); }

void PVTapDetectingView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  dispatchTapAndPassOn(*this, touches, event,
                       {[this](UITouch* t) { handleSingleTap(t); }, [this](UITouch* t) { handleDoubleTap(t); },
                        [this](UITouch* t) { handleTripleTap(t); }});
}

void PVTapDetectingView::handleSingleTap(UITouch* touch) {
  sendTap(tapDelegate_, Delegate::kSingleTap, &Delegate::viewSingleTapDetected,
          static_cast<UIView*>(this), touch);
}

void PVTapDetectingView::handleDoubleTap(UITouch* touch) {
  sendTap(tapDelegate_, Delegate::kDoubleTap, &Delegate::viewDoubleTapDetected,
          static_cast<UIView*>(this), touch);
}

void PVTapDetectingView::handleTripleTap(UITouch* touch) {
  sendTap(tapDelegate_, Delegate::kTripleTap, &Delegate::viewTripleTapDetected,
          static_cast<UIView*>(this), touch);
}
