/*
 * Routes the end of a touch on a picture through the shared tap helper to one of three virtual
 * handlers, which by default forward the tap and its touch to the tap delegate.
 */
#include "photobrowser/PVTapDetectingImageView.h"

#include "photobrowser/internal/TapCount.h"

namespace {
using ImageViewDelegate = PVTapDetectingImageViewDelegate;
}  // namespace

// An image view starts with user interaction off, so without this, here and in the other
// constructor, no touch would ever reach touchesEnded.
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

// The selector name and the method pointer must stand for the same operation, here and in the two
// handlers below.
void PVTapDetectingImageView::handleSingleTap(UITouch* touch) {
  sendTap(tapDelegate_, ImageViewDelegate::kSingleTap, &ImageViewDelegate::imageViewSingleTapDetected,
          static_cast<UIImageView*>(this), touch);
}

void PVTapDetectingImageView::handleDoubleTap(UITouch* touch) {
  sendTap(tapDelegate_, ImageViewDelegate::kDoubleTap, &ImageViewDelegate::imageViewDoubleTapDetected,
          static_cast<UIImageView*>(this), touch);
}

void PVTapDetectingImageView::handleTripleTap(UITouch* touch) {
  sendTap(tapDelegate_, ImageViewDelegate::kTripleTap, &ImageViewDelegate::imageViewTripleTapDetected,
          static_cast<UIImageView*>(this), touch);
}
