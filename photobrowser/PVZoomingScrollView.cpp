/*
 * Shows one photo on a page that scrolls and zooms on its own. Setting a photo asks the browser
 * for its picture; until there is one the spinner turns, and a later displayImage call fills the
 * page in. The zoom limits then follow from the sizes of picture and page, and each layout pass
 * centres the picture. Drags, zooms and taps are passed to the browser as requests to keep, hide
 * or toggle its controls. A page that is to show another photo goes through prepareForReuse first.
 */
#include "photobrowser/PVZoomingScrollView.h"

#include <algorithm>
#include <cmath>

#include "photobrowser/PVCaptionView.h"
#include "photobrowser/PVPhotoBrowser.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIScreen.h"

namespace {

constexpr CGFloat kFastDecelerationRate = 0.99;
// Seconds a single tap waits before it takes effect, which leaves time for a second tap to cancel
// it.
constexpr double kSingleTapDelay = 0.2;

}  // namespace

// The page is its own scroll delegate, which takes a shared pointer to it, so this is set here and
// not in the constructor.
std::shared_ptr<PVZoomingScrollView> PVZoomingScrollView::initWithPhotoBrowser(
    const std::shared_ptr<PVPhotoBrowser>& browser) {
  auto page = std::make_shared<PVZoomingScrollView>(PassKey());
  page->photoBrowser_ = browser;
  page->setDelegate(page);
  return page;
}

// The order of the subviews matters: the tap view lies at the back and catches taps beside the
// picture, the picture covers it, and the spinner is on top.
PVZoomingScrollView::PVZoomingScrollView(PassKey) : UIScrollView(CGRectZero) {
  tapView_ = std::make_shared<PVTapDetectingView>(bounds());
  tapView_->setTapDelegate(this);
  tapView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  tapView_->setBackgroundColor(UIColor::blackColor());
  addSubview(tapView_);

  photoImageView_ = std::make_shared<PVTapDetectingImageView>(CGRectZero);
  photoImageView_->setTapDelegate(this);
  // The picture is never stretched: its view is always its size times the zoom.
  photoImageView_->setContentMode(UIViewContentModeCenter);
  photoImageView_->setBackgroundColor(UIColor::blackColor());
  addSubview(photoImageView_);

  spinner_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
  spinner_->setHidesWhenStopped(true);
  spinner_->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin |
                                UIViewAutoresizingFlexibleBottomMargin | UIViewAutoresizingFlexibleRightMargin);
  addSubview(spinner_);

  setBackgroundColor(UIColor::blackColor());
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(kFastDecelerationRate);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
}

// The old picture must go first, because displayImage returns at once while one is set. With no
// photo it returns as well, so the zoom stays as it was until the next photo.
void PVZoomingScrollView::setPhoto(const PVPhotoPtr& photo) {
  photoImageView_->setImage(nullptr);
  photo_ = photo;
  displayImage();
}

void PVZoomingScrollView::prepareForReuse() {
  setPhoto(nullptr);
  if (captionView_) captionView_->removeFromSuperview();
  captionView_ = nullptr;
}

// Does nothing once a picture is shown, so it can be called again whenever loading ends. The zoom
// goes back to 1 first, so that the new frame and content size are set unscaled.
void PVZoomingScrollView::displayImage() {
  if (!photo_ || photoImageView_->image()) return;
  setMaximumZoomScale(1);
  setMinimumZoomScale(1);
  setZoomScale(1);
  setContentSize(CGSizeZero);
  // The spinner turns before the picture is asked for: asking may end the
  // loading at once, and its end (a failure) stops it again.
  photoImageView_->setHidden(true);
  spinner_->startAnimating();
  auto browser = photoBrowser();
  UIImagePtr image = browser ? browser->imageForPhoto(photo_) : nullptr;
  if (image) {
    spinner_->stopAnimating();
    photoImageView_->setImage(image);
    photoImageView_->setHidden(false);
    const CGSize size = image->size();
    photoImageView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    setContentSize(size);
    setMaxMinZoomScalesForCurrentBounds();
  }
  setNeedsLayout();
}

// The stopped spinner hides itself and the picture view stays hidden, which leaves a black page.
// The photo is kept, so another displayImage call tries again.
void PVZoomingScrollView::displayImageFailure() { spinner_->stopAnimating(); }

// Fits the picture to the page and must run with the picture's frame at its origin size, hence the
// reset to 1 before the frame is read. A 1000 by 500 picture on a 320 by 480 page gives scales
// 0.32 and 0.96; the smaller becomes the minimum and shows it whole at 320 by 160.
void PVZoomingScrollView::setMaxMinZoomScalesForCurrentBounds() {
  setMaximumZoomScale(1);
  setMinimumZoomScale(1);
  setZoomScale(1);
  // The zoom starts again from the whole picture, and so does the pan: an
  // earlier picture's (a reused page's) or the old bounds' is gone with it.
  setContentOffset(CGPointZero);
  if (!photoImageView_->image()) return;
  const CGSize boundsSize = bounds().size;
  const CGSize imageSize = photoImageView_->frame().size;
  if (imageSize.width <= 0 || imageSize.height <= 0) return;
  const CGFloat xScale = boundsSize.width / imageSize.width;
  const CGFloat yScale = boundsSize.height / imageSize.height;
  // A picture smaller than the page both ways is shown at its own size.
  CGFloat minScale = std::min(xScale, yScale);
  // Both must exceed 1: 100 by 200 on a 320 by 480 page stays at 1, but 100 by 600 gives 3.2 and
  // 0.8 and is shrunk to 0.8.
  if (xScale > 1 && yScale > 1) minScale = 1;
  const CGFloat screenScale = UIScreen::mainScreen()->scale();
  // A screen scale of 1 allows a zoom of 2, and a screen scale of 2 a zoom of 1.
  const CGFloat maxScale = screenScale > 0 ? 2 / screenScale : 2;
  setMaximumZoomScale(maxScale);
  setMinimumZoomScale(minScale);
  setZoomScale(minScale);
  // Drops the centring offset of an earlier layout pass; the pass requested below centres the
  // picture anew.
  CGRect frame = photoImageView_->frame();
  photoImageView_->setFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
  setNeedsLayout();
}

void PVZoomingScrollView::layoutSubviews() {
  // The origin of the bounds is the scroll offset, so the tap view keeps covering the visible part
  // as the page pans.
  const CGRect pageBounds = bounds();
  tapView_->setFrame(pageBounds);
  if (!spinner_->isHidden()) {
    spinner_->setCenter(CGPointMake(std::floor(pageBounds.size.width / 2), std::floor(pageBounds.size.height / 2)));
  }
  UIScrollView::layoutSubviews();
  CGRect frame = photoImageView_->frame();
  CGRect centred = frame;
  // A side shorter than the page is centred in whole points: a height of 160 on a page of 480 puts
  // y at 160. A longer side starts at 0, so that scrolling reaches all of it.
  centred.origin.x = frame.size.width < pageBounds.size.width
                         ? std::floor((pageBounds.size.width - frame.size.width) / 2)
                         : 0;
  centred.origin.y = frame.size.height < pageBounds.size.height
                         ? std::floor((pageBounds.size.height - frame.size.height) / 2)
                         : 0;
  if (!CGRectEqualToRect(centred, frame)) photoImageView_->setFrame(centred);
}

UIViewPtr PVZoomingScrollView::viewForZoomingInScrollView(UIScrollView*) { return photoImageView_; }

// The controls must not fade during a drag or a pinch; the end of the drag starts the delay again.
void PVZoomingScrollView::scrollViewWillBeginDragging(UIScrollView*) {
  if (auto browser = photoBrowser()) browser->cancelControlHiding();
}

void PVZoomingScrollView::scrollViewWillBeginZooming(UIScrollView*, UIView*) {
  if (auto browser = photoBrowser()) browser->cancelControlHiding();
}

void PVZoomingScrollView::scrollViewDidEndDragging(UIScrollView*, bool) {
  if (auto browser = photoBrowser()) browser->hideControlsAfterDelay();
}

// Zooming changes the picture's frame, so it has to be centred again.
void PVZoomingScrollView::scrollViewDidZoom(UIScrollView*) { setNeedsLayout(); }

// The toggle is scheduled with the browser as its target, which is how handleDoubleTap finds and
// cancels it. The block holds the browser only weakly.
void PVZoomingScrollView::handleSingleTap(CGPoint) {
  auto browser = photoBrowser();
  if (!browser) return;
  std::weak_ptr<PVPhotoBrowser> weak = browser;
  performAfterDelay(browser, "toggleControls", kSingleTapDelay, [weak] {
    if (auto target = weak.lock()) target->toggleControls();
  });
}

void PVZoomingScrollView::handleDoubleTap(CGPoint point) {
  auto browser = photoBrowser();
  // Drops the toggle that the first tap of the pair scheduled.
  if (browser) cancelPreviousPerformRequestsWithTarget(browser.get());
  if (zoomScale() == maximumZoomScale()) {
    setZoomScale(minimumZoomScale(), true);
  } else {
    // A rectangle of one point asks for more zoom than is allowed, so the scroll view stops at its
    // maximum, around the tapped point.
    zoomToRect(CGRectMake(point.x, point.y, 1, 1), true);
  }
  if (browser) browser->hideControlsAfterDelay();
}

void PVZoomingScrollView::imageViewSingleTapDetected(UIImageView* imageView, UITouch* touch) {
  handleSingleTap(touch->locationInView(imageView));
}

// The point is in the picture view's own coordinates, the ones zoomToRect expects.
void PVZoomingScrollView::imageViewDoubleTapDetected(UIImageView* imageView, UITouch* touch) {
  handleDoubleTap(touch->locationInView(imageView));
}

void PVZoomingScrollView::viewSingleTapDetected(UIView* view, UITouch* touch) {
  handleSingleTap(touch->locationInView(view));
}

void PVZoomingScrollView::viewDoubleTapDetected(UIView* view, UITouch* touch) {
  handleDoubleTap(touch->locationInView(view));
}

// Answers for both tap delegate interfaces at once, so both triple tap names are excluded; neither
// operation is implemented here.
bool PVZoomingScrollView::respondsToSelector(const std::string& selector) const {
  return selector != PVTapDetectingImageViewDelegate::kTripleTap && selector != PVTapDetectingViewDelegate::kTripleTap;
}
