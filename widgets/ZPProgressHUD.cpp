/*
 * Builds the overlay's parts, passes changes of mode, text and progress to the main thread, and
 * lays out and draws the box. A setter typically updates its own piece, then asks for layout and
 * for display. layoutSubviews measures the contents and leaves the box size in width_ and height_,
 * which drawRect reads, so layout has to come before drawing. The rotation code keeps bounds and
 * transform matched to the host.
 */
#include "widgets/ZPProgressHUD.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGGradient.h"
#include "platform/foundation/NSException.h"
#include "platform/graphics/NSStringDrawing.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIApplication.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"
#include "widgets/ZPProgressHUDLayout.h"
#include "widgets/ZPRoundProgressView.h"

const char* const ZPProgressHUDViewIsNillException = "ZPProgressHUDViewIsNillException";

namespace {
constexpr CGFloat kBoxCornerRadius = 10;

// A radial gradient from clear black at the centre to black at 0.75 alpha at
// the radius of the shorter side, and that colour beyond it.
void drawDimmedBackground(CGContext* context, CGRect all) {
  const CGFloat components[] = {0, 0, 0, 0, 0, 0, 0, 0.75};
  const CGFloat locations[] = {0, 1};
  CGGradientRef gradient =
      CGGradientCreateWithColorComponents(CGColorSpaceCreateDeviceRGB(), components, locations, 2);
  const CGPoint centre = CGPointMake(all.size.width / 2, all.size.height / 2);
  CGContextDrawRadialGradient(context, gradient, centre, 0, centre, std::min(all.size.width, all.size.height),
                              kCGGradientDrawsAfterEndLocation);
}

std::shared_ptr<UILabel> makeLabel(CGRect frame) { return std::make_shared<UILabel>(frame); }

void styleLabel(UILabel& label, const UIFontPtr& font, const std::shared_ptr<NSString>& text) {
  label.setFont(font);
  label.setAdjustsFontSizeToFitWidth(false);
  label.setTextAlignment(NSTextAlignmentCenter);
  label.setOpaque(false);
  label.setBackgroundColor(UIColor::clearColor());
  label.setTextColor(UIColor::whiteColor());
  label.setText(text ? text->str() : std::string());
}
}  // namespace

// The setters run their steps at once here, since no shared owner exists yet. Alpha 0 keeps the
// HUD invisible until it is shown, and the labels become subviews only in layoutSubviews, when the
// layout gives them a frame.
ZPProgressHUD::ZPProgressHUD(CGRect frame) : UIView(frame) {
  setAnimationType(ZPProgressHUDAnimationFade);
  setMode(ZPProgressHUDModeIndeterminate);
  setLabelText(nullptr);
  setDetailsLabelText(nullptr);
  labelFont_ = UIFont::boldSystemFontOfSize(16);
  detailsLabelFont_ = UIFont::boldSystemFontOfSize(12);
  setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                      UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  setOpaque(false);
  setBackgroundColor(UIColor::clearColor());
  setAlpha(0);
  label_ = makeLabel(bounds());
  detailsLabel_ = makeLabel(bounds());
}

ZPProgressHUD::~ZPProgressHUD() { stopObservingOrientation(); }

std::shared_ptr<ZPProgressHUD> ZPProgressHUD::initWithView(const UIViewPtr& view) {
  if (!view) NSException::raise(ZPProgressHUDViewIsNillException, "The view used in the ZPProgressHUD initializer is nil.");
  auto hud = std::make_shared<ZPProgressHUD>(view->bounds());
  // The HUD has no superview yet, so this works on the bounds just copied from the window and, in
  // landscape, swaps their sides.
  if (isKindOf<UIWindow>(view.get())) hud->setTransformForCurrentOrientation(false);
  // Registration takes the shared pointer, which does not exist during construction, so it happens
  // here. The flag tells stopObservingOrientation that there is something to undo.
  NSNotificationCenter::defaultCenter()->addObserver(hud, &ZPProgressHUD::deviceOrientationDidChange,
                                                     UIDeviceOrientationDidChangeNotification);
  hud->observingOrientation_ = true;
  return hud;
}

std::shared_ptr<ZPProgressHUD> ZPProgressHUD::initWithWindow(const std::shared_ptr<UIWindow>& window) {
  // A null window stays null through the cast and raises the same exception as a null view.
  return initWithView(std::static_pointer_cast<UIView>(window));
}

ZPProgressHUD* ZPProgressHUD::showHUDAddedTo(const UIViewPtr& view, bool animated) {
  auto hud = initWithView(view);
  view->addSubview(hud);
  hud->show(animated);
  // The raw pointer carries no ownership: it is good only as long as the view, or someone else,
  // holds the HUD.
  return hud.get();
}

bool ZPProgressHUD::hideHUDForView(UIView* view, bool animated) {
  if (!view) return false;
  const auto& subviews = view->subviews();
  // Walks from the back, so the HUD added last is found first.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (auto hud = std::dynamic_pointer_cast<ZPProgressHUD>(*it)) {
      // Set before hiding, so the flag is in place however soon the hide completes.
      hud->setRemoveFromSuperViewOnHide(true);
      hud->hide(animated);
      return true;
    }
  }
  return false;
}

// --- settings ---

void ZPProgressHUD::onMainThread(std::function<void()> step) {
  // During construction there is no shared owner yet, and no other thread
  // can know the HUD.
  if (NSThread::isMainThread() || weak_from_this().expired()) {
    step();
    return;
  }
  // The steps capture a bare this, so the queued closure also holds a shared pointer that keeps
  // the HUD alive until the step has run. The false means the caller does not wait: off the main
  // thread a setter can return before its change is visible.
  performOnMainThread([self = this->self<ZPProgressHUD>(), step = std::move(step)] { step(); }, false);
}

void ZPProgressHUD::setMode(ZPProgressHUDMode mode) {
  // An unchanged mode needs no work, except Indeterminate: mode_ starts with that value, and the
  // constructor's call must still get through to create the first spinner.
  if (mode_ != ZPProgressHUDModeIndeterminate && mode_ == mode) return;
  // Stored at once, not in a queued step, so updateIndicators sees the newest mode whenever it
  // runs.
  mode_ = mode;
  onMainThread([this] { updateIndicators(); });
  onMainThread([this] { setNeedsLayout(); });
  onMainThread([this] { setNeedsDisplay(); });
}

void ZPProgressHUD::setLabelText(const std::shared_ptr<NSString>& text) {
  onMainThread([this, text] { updateLabelText(text); });
  onMainThread([this] { setNeedsLayout(); });
  onMainThread([this] { setNeedsDisplay(); });
}

void ZPProgressHUD::setDetailsLabelText(const std::shared_ptr<NSString>& text) {
  onMainThread([this, text] { updateDetailsLabelText(text); });
  onMainThread([this] { setNeedsLayout(); });
  onMainThread([this] { setNeedsDisplay(); });
}

void ZPProgressHUD::setProgress(float progress) {
  // The value is kept in every mode, but only the determinate one has a view to update.
  progress_ = progress;
  if (mode_ != ZPProgressHUDModeDeterminate) return;
  onMainThread([this] { updateProgress(); });
  onMainThread([this] { setNeedsDisplay(); });
}

std::shared_ptr<NSString> ZPProgressHUD::labelText() const { return labelText_; }
std::shared_ptr<NSString> ZPProgressHUD::detailsLabelText() const { return detailsLabelText_; }

void ZPProgressHUD::updateLabelText(const std::shared_ptr<NSString>& text) {
  // The check compares pointers, not characters. The copy keeps later changes to the caller's
  // string object out of the HUD.
  if (text != labelText_) labelText_ = text ? text->copy() : nullptr;
}

void ZPProgressHUD::updateDetailsLabelText(const std::shared_ptr<NSString>& text) {
  if (text != detailsLabelText_) detailsLabelText_ = text ? text->copy() : nullptr;
}

void ZPProgressHUD::updateProgress() {
  // The indicator may have been replaced between queuing and running this step; the cast then
  // yields null and nothing happens.
  if (auto pie = std::dynamic_pointer_cast<ZPRoundProgressView>(indicator())) pie->setProgress(progress_);
}

void ZPProgressHUD::updateIndicators() {
  UIViewPtr old = indicator();
  if (old) old->removeFromSuperview();
  UIViewPtr next;
  UIViewPtr custom = customView();
  // Custom mode without a custom view falls through to the spinner, so next is never null. The
  // custom view is read only here, so it should be set before the mode is switched.
  if (mode_ == ZPProgressHUDModeCustomView && custom) {
    next = custom;
  } else if (mode_ == ZPProgressHUDModeDeterminate) {
    next = std::make_shared<ZPRoundProgressView>();
  } else {
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->startAnimating();
    next = spinner;
  }
  addSubview(next);
  // Locked only for the assignment: indicator() and customView() take the same non-recursive
  // mutex, so holding it from the top would deadlock.
  std::lock_guard guard(propertyLock_);
  indicator_ = next;
}

UIViewPtr ZPProgressHUD::customView() const {
  // The shared pointer is copied under the lock, so the caller's copy stays valid even if another
  // thread replaces the property right after. The other locked getters work the same way.
  std::lock_guard guard(propertyLock_);
  return customView_;
}

void ZPProgressHUD::setCustomView(const UIViewPtr& view) {
  std::lock_guard guard(propertyLock_);
  customView_ = view;
}

UIViewPtr ZPProgressHUD::indicator() const {
  std::lock_guard guard(propertyLock_);
  return indicator_;
}

UIFontPtr ZPProgressHUD::labelFont() const {
  std::lock_guard guard(propertyLock_);
  return labelFont_;
}

void ZPProgressHUD::setLabelFont(const UIFontPtr& font) {
  std::lock_guard guard(propertyLock_);
  labelFont_ = font;
}

UIFontPtr ZPProgressHUD::detailsLabelFont() const {
  std::lock_guard guard(propertyLock_);
  return detailsLabelFont_;
}

void ZPProgressHUD::setDetailsLabelFont(const UIFontPtr& font) {
  std::lock_guard guard(propertyLock_);
  detailsLabelFont_ = font;
}

CGSize ZPProgressHUD::minSize() const {
  std::lock_guard guard(propertyLock_);
  return minSize_;
}

void ZPProgressHUD::setMinSize(CGSize size) {
  std::lock_guard guard(propertyLock_);
  minSize_ = size;
}

std::shared_ptr<NSTimer> ZPProgressHUD::graceTimer() const {
  std::lock_guard guard(propertyLock_);
  return graceTimer_;
}

std::shared_ptr<NSTimer> ZPProgressHUD::minShowTimer() const {
  std::lock_guard guard(propertyLock_);
  return minShowTimer_;
}

std::shared_ptr<NSDate> ZPProgressHUD::showStarted() const {
  std::lock_guard guard(propertyLock_);
  return showStarted_;
}

// --- layout and drawing ---

void ZPProgressHUD::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect all = bounds();
  UIViewPtr shownIndicator = indicator();

  ZPProgressHUDLayoutInput in;
  in.bounds = all.size;
  in.margin = margin_;
  in.indicator = shownIndicator ? shownIndicator->bounds().size : CGSizeZero;
  in.xOffset = xOffset_;
  in.yOffset = yOffset_;
  in.square = square_;
  in.minSize = minSize();
  const UIFontPtr mainFont = labelFont();
  const UIFontPtr detailsFont = detailsLabelFont();
  // Details are measured only when there is a main text; without one, neither text reaches the
  // layout input.
  if (labelText_) {
    in.label = NSStringSizeWithFont(labelText_->str(), mainFont);
    if (detailsLabelText_) {
      // Captures locals by reference, so it must not be kept or called after this method returns.
      // The layout supplies the box the details have to fit in.
      in.measureDetails = [&](CGSize box) {
        return NSStringSizeWithFont(detailsLabelText_->str(), detailsFont, box, detailsLabel_->lineBreakMode());
      };
    }
  }
  const ZPProgressHUDLayout layout = layoutProgressHUD(in);
  // Kept for drawRect, which computes the box from the same size and offsets.
  width_ = layout.width;
  height_ = layout.height;
  if (shownIndicator) shownIndicator->setFrame(layout.indicatorFrame);
  if (layout.labelFrame) {
    styleLabel(*label_, mainFont, labelText_);
    label_->setFrame(*layout.labelFrame);
    addSubview(label_);
  }
  if (layout.detailsFrame) {
    styleLabel(*detailsLabel_, detailsFont, detailsLabelText_);
    // Zero lines means no limit, so the details can wrap within their frame.
    detailsLabel_->setNumberOfLines(0);
    detailsLabel_->setFrame(*layout.detailsFrame);
    addSubview(detailsLabel_);
  }
}

void ZPProgressHUD::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  const CGRect all = bounds();
  if (dimBackground_) drawDimmedBackground(context, all);

  const CGRect box = progressHUDBoxRect(all.size, width_, height_, xOffset_, yOffset_);
  const CGFloat r = kBoxCornerRadius;
  const float pi = static_cast<float>(M_PI);
  // Traces the rounded box from the top edge through the four corners; each arc is joined to the
  // previous point by a straight line. For a 100 by 60 box at the origin with radius 10, the path
  // starts at (10, 0), and the first arc, centred on (90, 10), runs from (90, 0) to (100, 10).
  CGContextBeginPath(context);
  CGContextMoveToPoint(context, CGRectGetMinX(box) + r, CGRectGetMinY(box));
  CGContextAddArc(context, CGRectGetMaxX(box) - r, CGRectGetMinY(box) + r, r, 3 * pi / 2, 0, 0);
  CGContextAddArc(context, CGRectGetMaxX(box) - r, CGRectGetMaxY(box) - r, r, 0, pi / 2, 0);
  CGContextAddArc(context, CGRectGetMinX(box) + r, CGRectGetMaxY(box) - r, r, pi / 2, pi, 0);
  CGContextAddArc(context, CGRectGetMinX(box) + r, CGRectGetMinY(box) + r, r, pi, 3 * pi / 2, 0);
  CGContextClosePath(context);
  CGContextSetGrayFillColor(context, 0, opacity_);
  CGContextFillPath(context);
}

// --- orientation ---

void ZPProgressHUD::stopObservingOrientation() {
  // Both removal from the superview and the destructor come here, so the flag makes a second call
  // do nothing. It also covers a HUD made without initWithView, which never registered.
  if (!observingOrientation_) return;
  observingOrientation_ = false;
  NSNotificationCenter::defaultCenter()->removeObserver(this, UIDeviceOrientationDidChangeNotification);
}

void ZPProgressHUD::removeFromSuperview() {
  stopObservingOrientation();
  UIView::removeFromSuperview();
}

void ZPProgressHUD::deviceOrientationDidChange(const NSNotificationPtr&) {
  UIView* host = superview();
  if (!host) return;
  // In a window the HUD has to turn itself; in any other view it only takes over the host's new
  // bounds.
  if (isKindOf<UIWindow>(host)) {
    setTransformForCurrentOrientation(true);
  } else {
    setBounds(host->bounds());
    setNeedsDisplay();
  }
}

void ZPProgressHUD::setTransformForCurrentOrientation(bool animated) {
  const UIInterfaceOrientation orientation = UIApplication::sharedApplication()->statusBarOrientation();
  if (UIView* host = superview()) {
    // Starting from the host's bounds each time keeps the landscape swap below from building up
    // over repeated rotations.
    setBounds(host->bounds());
    setNeedsDisplay();
  }
  float degrees = 0;
  if (orientation == UIInterfaceOrientationLandscapeLeft || orientation == UIInterfaceOrientationLandscapeRight) {
    degrees = orientation == UIInterfaceOrientationLandscapeLeft ? -90 : 90;
    // The sides are swapped because the quarter turn swaps them back: in a 320 by 480 window the
    // HUD becomes 480 by 320 and, once rotated, covers 320 by 480 again.
    const CGRect now = bounds();
    setBounds(CGRectMake(0, 0, now.size.height, now.size.width));
  } else if (orientation == UIInterfaceOrientationPortraitUpsideDown) {
    degrees = 180;
  }
  // Degrees to radians: -90 gives about -1.571, and portrait's 0 gives the identity.
  rotationTransform_ = CGAffineTransformMakeRotation(degrees * static_cast<float>(M_PI) / 180.0f);
  if (animated) {
    // Only the transform is animated; the bounds were already set before the animation block
    // began.
    UIView::beginAnimations();
    setTransform(rotationTransform_);
    UIView::commitAnimations();
  } else {
    setTransform(rotationTransform_);
  }
}
