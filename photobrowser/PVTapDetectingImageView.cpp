#include "photobrowser/PVTapDetectingImageView.h"

#include "photobrowser/internal/TapCount.h"

PVTapDetectingImageView::PVTapDetectingImageView(CGRect frame) : UIImageView(frame) { setUserInteractionEnabled(true); }

PVTapDetectingImageView::PVTapDetectingImageView(const UIImagePtr& image, const UIImagePtr& highlightedImage)
    : UIImageView(image, highlightedImage) {
  setUserInteractionEnabled(true);
}

void PVTapDetectingImageView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  dispatchTapAndPassOn(*this, touches, event,
                       {[this](UITouch* t) { handleSingleTap(t); }, [this](UITouch* t) { handleDoubleTap(t); },
                        [this](UITouch* t) { handleTripleTap(t); }});
}

void PVTapDetectingImageView::handleSingleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingImageViewDelegate::kSingleTap))
    tapDelegate_->imageViewSingleTapDetected(this, touch);
}

void PVTapDetectingImageView::handleDoubleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingImageViewDelegate::kDoubleTap))
    tapDelegate_->imageViewDoubleTapDetected(this, touch);
}

void PVTapDetectingImageView::handleTripleTap(UITouch* touch) {
  if (tapDelegate_ && tapDelegate_->respondsToSelector(PVTapDetectingImageViewDelegate::kTripleTap))
    tapDelegate_->imageViewTripleTapDetected(this, touch);
}
