#pragma once
// One page of the photo browser: a scroll view of its own that shows one
// photo's picture fitted into the page (never enlarged past its own size),
// zooms it up to two device pixels per picture pixel, keeps a picture
// smaller than the page centred, shows a spinner while the picture loads,
// and turns single taps into a toggle of the browser's controls (0.2
// seconds later, so that a double tap can cancel it) and double taps into
// zooming in or back out.

#include <memory>

#include "photobrowser/PVPhotoProtocol.h"
#include "photobrowser/PVTapDetectingImageView.h"
#include "photobrowser/PVTapDetectingView.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIScrollView.h"

class PVCaptionView;
class PVPhotoBrowser;

class PVZoomingScrollView : public UIScrollView,
                            public UIScrollViewDelegate,
                            public PVTapDetectingImageViewDelegate,
                            public PVTapDetectingViewDelegate {
  struct PassKey {
    explicit PassKey() = default;
  };

 public:
  // The browser is not retained.
  static std::shared_ptr<PVZoomingScrollView> initWithPhotoBrowser(const std::shared_ptr<PVPhotoBrowser>& browser);
  explicit PVZoomingScrollView(PassKey);
  NS_DECLARE_CLASS(PVZoomingScrollView)

  std::shared_ptr<PVPhotoBrowser> photoBrowser() const { return photoBrowser_.lock(); }
  const PVPhotoPtr& photo() const { return photo_; }
  // Shows the new photo (also when it is the same one).
  void setPhoto(const PVPhotoPtr& photo);
  // The caption view the browser placed for this page; it lives in the
  // browser's paging view, not inside the page.
  const std::shared_ptr<PVCaptionView>& captionView() const { return captionView_; }
  void setCaptionView(const std::shared_ptr<PVCaptionView>& captionView) { captionView_ = captionView; }

  // No photo, and the caption view taken away.
  void prepareForReuse();
  // Shows the photo's picture when the page shows none yet, or the spinner
  // while the photo loads it.
  void displayImage();
  void displayImageFailure();
  void setMaxMinZoomScalesForCurrentBounds();

  const std::shared_ptr<PVTapDetectingImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<PVTapDetectingView>& tapView() const { return tapView_; }
  const std::shared_ptr<UIActivityIndicatorView>& spinner() const { return spinner_; }

  void layoutSubviews() override;

  // --- its own scroll view delegate ---
  UIViewPtr viewForZoomingInScrollView(UIScrollView* scrollView) override;
  void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
  void scrollViewWillBeginZooming(UIScrollView* scrollView, UIView* view) override;
  void scrollViewDidEndDragging(UIScrollView* scrollView, bool willDecelerate) override;
  void scrollViewDidZoom(UIScrollView* scrollView) override;

  // --- taps, at points in the tapped view ---
  void handleSingleTap(CGPoint point);
  void handleDoubleTap(CGPoint point);
  void imageViewSingleTapDetected(UIImageView* imageView, UITouch* touch) override;
  void imageViewDoubleTapDetected(UIImageView* imageView, UITouch* touch) override;
  void viewSingleTapDetected(UIView* view, UITouch* touch) override;
  void viewDoubleTapDetected(UIView* view, UITouch* touch) override;
  bool respondsToSelector(const std::string& selector) const override;

 private:
  std::weak_ptr<PVPhotoBrowser> photoBrowser_;
  PVPhotoPtr photo_;
  std::shared_ptr<PVCaptionView> captionView_;
  std::shared_ptr<PVTapDetectingView> tapView_;
  std::shared_ptr<PVTapDetectingImageView> photoImageView_;
  std::shared_ptr<UIActivityIndicatorView> spinner_;
};
