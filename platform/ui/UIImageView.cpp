/*
 * Shows one image at a time, chosen by displayedImage: a running animation's frame first, then the
 * highlighted image, then the plain one. Measuring and drawing both use that choice, and the
 * setters ask for a redraw when it may change. A non-null animationTimer_ is what marks the
 * animation as running; its ticks call advanceFrame, which stops it after the last cycle.
 */
#include "platform/ui/UIImageView.h"

#include <algorithm>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSTimer.h"

UIImageView::UIImageView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

// The frame takes the size of the main image, or zero without one; the highlighted image does not
// affect it.
UIImageView::UIImageView(const UIImagePtr& image, const UIImagePtr& highlightedImage)
    : UIImageView(CGRect{CGPointZero, image ? image->size() : CGSizeZero}) {
  image_ = image;
  highlightedImage_ = highlightedImage;
}

UIImageView::~UIImageView() {
  // The run loop keeps a repeating timer until it is invalidated, so dropping the pointer alone
  // would leave it firing.
  if (animationTimer_) animationTimer_->invalidate();
}

void UIImageView::setImage(const UIImagePtr& image) {
  image_ = image;
  setNeedsDisplay();
}

void UIImageView::setHighlightedImage(const UIImagePtr& image) {
  highlightedImage_ = image;
  setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void UIImageView::setAnimationImages(std::vector<UIImagePtr> images) {
  // Nulls would otherwise count as frames and shorten the time of the real ones.
  std::erase(images, nullptr);
  animationImages_ = std::move(images);
  if (animationImages_.empty()) stopAnimating();
}

void UIImageView::startAnimating() {
  // Starting again while running changes nothing: the current frame and cycle count are kept.
  if (animationImages_.empty() || animationTimer_) return;
  frame_ = 0;
  cyclesDone_ = 0;
  // The duration covers one full cycle: 2 seconds over 8 images is 0.25 each. Without a duration,
  // frames change 30 times a second.
  double perFrame = animationDuration_ > 0 ? animationDuration_ / animationImages_.size() : 1.0 / 30;
  // The view owns the timer and the timer owns this block, so a strong capture would keep the view
  // alive.
  std::weak_ptr<UIImageView> weak = self<UIImageView>();
  animationTimer_ = NSTimer::timerWithTimeInterval(perFrame, true, [weak](NSTimer*) {
    if (auto view = weak.lock()) view->advanceFrame();
  });
  // The common modes keep frames advancing while the run loop is tracking touches, such as during
  // a scroll.
  NSRunLoop::mainRunLoop()->addTimer(animationTimer_, NSRunLoopCommonModes);
  setNeedsDisplay();
}

void UIImageView::stopAnimating() {
  if (!animationTimer_) return;
  animationTimer_->invalidate();
  animationTimer_.reset();
  setNeedsDisplay();
}

void UIImageView::advanceFrame() {
  if (++frame_ >= animationImages_.size()) {
    frame_ = 0;
    // With 3 images and a repeat count of 2, the sixth tick stops the animation; a count of 0
    // repeats until stopped.
    if (animationRepeatCount_ > 0 && ++cyclesDone_ >= animationRepeatCount_) return stopAnimating();
  }
  setNeedsDisplay();
}

UIImagePtr UIImageView::displayedImage() const {
  // The bounds check matters when a shorter list replaces the images between two ticks.
  if (animationTimer_ && frame_ < animationImages_.size()) return animationImages_[frame_];
  if (highlighted_ && highlightedImage_) return highlightedImage_;
  return image_;
}

CGSize UIImageView::sizeThatFits(CGSize) const {
  UIImagePtr shown = displayedImage();
  return shown ? shown->size() : CGSizeZero;
}

void UIImageView::drawRect(CGRect) {
  UIImagePtr shown = displayedImage();
  if (!shown) return;
  shown->drawInRect(UIContentModeRect(shown->size(), bounds(), contentMode()));
}

CGRect UIContentModeRect(CGSize s, CGRect b, UIViewContentMode mode) {
  CGFloat x = b.origin.x, y = b.origin.y, w = b.size.width, h = b.size.height;
  switch (mode) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw:
      return b;
    case UIViewContentModeScaleAspectFit:
    case UIViewContentModeScaleAspectFill: {
      // An image without width or height has no ratio, and dividing by it below would fail.
      if (s.width <= 0 || s.height <= 0) return b;
      CGFloat sx = w / s.width, sy = h / s.height;
      // For a 200 by 100 image in a 100 by 100 box, fit takes 0.5 and gives 100 by 50, placed 25
      // down; fill takes 1 and overhangs by 50 on each side.
      CGFloat scale = mode == UIViewContentModeScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      CGSize fitted{s.width * scale, s.height * scale};
      return {{x + (w - fitted.width) / 2, y + (h - fitted.height) / 2}, fitted};
    }
    default:
      break;
  }
  // The fixed-size modes: place by the named edges, centre otherwise.
  CGFloat left = x + (w - s.width) / 2, top = y + (h - s.height) / 2;
  // Edge modes override just the axis they name. A larger image centred on the other axis
  // overhangs evenly: 120 wide in 100 starts at x - 10.
  switch (mode) {
    case UIViewContentModeTop: top = y; break;
    case UIViewContentModeBottom: top = y + h - s.height; break;
    case UIViewContentModeLeft: left = x; break;
    case UIViewContentModeRight: left = x + w - s.width; break;
    case UIViewContentModeTopLeft: left = x; top = y; break;
    case UIViewContentModeTopRight: left = x + w - s.width; top = y; break;
    case UIViewContentModeBottomLeft: left = x; top = y + h - s.height; break;
    case UIViewContentModeBottomRight: left = x + w - s.width; top = y + h - s.height; break;
    default: break;
  }
  return {{left, top}, s};
}
