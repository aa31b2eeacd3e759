/*
 * Draws and handles one button of a bar. A view is built either around an item or as a back
 * button, where item_ stays null and onTap_ holds the action, and both ways share enabled(), tint_
 * and tap(). When there is text, makeLabel() adds a label that shows it; a null label_ is what
 * sends naturalWidth() and drawRect() on to the item's image or a stroked glyph. Touches dim the
 * view, restore it and end in tap(). The free functions give bars their colours, their hairline
 * and a way to hear of item changes.
 */
#include "platform/ui/internal/BarItemView.h"

#include <cairo.h>

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/BarItemsHost.h"
#include "platform/ui/UILabel.h"

namespace {
constexpr CGFloat kTextPadding = 8;
constexpr CGFloat kItemTitleFontSize = 17;
constexpr CGFloat kPressedAlpha = 0.3;
}  // namespace

UIColorPtr defaultBarTintColor() { return UIColor::colorWithRed(0, 122 / 255.0, 1, 1); }

UIColorPtr barBackgroundColor(UIBarStyle style, const UIColorPtr& barTint) {
  if (barTint) return barTint;
  return style == UIBarStyleDefault ? UIColor::colorWithWhite(0.97, 1) : UIColor::colorWithWhite(0.1, 0.9);
}

// Needs a current graphics context and draws nothing without one. The line is half a point thick,
// one pixel at a scale of 2, so the bottom one starts at height - 0.5: for a bar 44 high it fills
// 43.5 to 44.
void drawBarHairline(CGRect bounds, bool atTop) {
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  CGContextSetGrayFillColor(c, 0.7, 1);
  CGFloat y = atTop ? 0 : bounds.size.height - 0.5;
  CGContextFillRect(c, CGRectMake(0, y, bounds.size.width, 0.5));
}

// Does nothing when the bar is already gone or is a view that is no BarItemsHost.
void notifyBarItemsHost(const std::weak_ptr<UIView>& bar) {
  if (auto view = bar.lock()) {
    if (auto host = dynamic_cast<BarItemsHost*>(view.get())) host->barItemsChanged();
  }
}

// The item must not be null. Members are set in the order the class declares them, so item_
// already holds the moved pointer when text_ asks it for the title; declaring text_ before item_
// would break this.
BarItemView::BarItemView(std::shared_ptr<UIBarButtonItem> item, UIColorPtr tint)
    : item_(std::move(item)), text_(item_->displayedTitle()), tint_(std::move(tint)) {
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  if (!text_.empty()) makeLabel();
}

BarItemView::BarItemView(std::string backTitle, UIColorPtr tint, std::function<void()> onTap)
    : isBack_(true), text_(std::move(backTitle)), tint_(std::move(tint)), onTap_(std::move(onTap)) {
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  // Made even for an empty title, since the chevron does not depend on the text.
  makeLabel();
}

void BarItemView::makeLabel() {
  label_ = std::make_shared<UILabel>();
  label_->setText(text_);
  const bool bold = item_ && item_->style() == UIBarButtonItemStyleDone;
  label_->setFont(bold ? UIFont::boldSystemFontOfSize(kItemTitleFontSize) : UIFont::systemFontOfSize(kItemTitleFontSize));
  // The colour is taken once, here, whereas drawRect() asks enabled() at each draw.
  label_->setTextColor(enabled() ? tint_ : UIColor::lightGrayColor());
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(isBack_ ? NSTextAlignmentLeft : NSTextAlignmentCenter);
  addSubview(label_);
}

// An item's own width above zero wins. Otherwise, text measuring 40.2 rounds up to 41, giving 18 +
// 41 + 8 = 67 for a back button and 41 + 16 = 57 for a titled item. An image 22 wide gives 38, and
// so does a glyph, 30 + 8.
CGFloat BarItemView::naturalWidth() const {
  if (item_ && item_->width() > 0) return item_->width();
  CGFloat textWidth = 0;
  if (label_) textWidth = std::ceil(label_->sizeThatFits(CGSizeMake(1000, 44)).width);
  if (isBack_) return kChevronWidth + textWidth + kTextPadding;
  if (label_) return textWidth + 2 * kTextPadding;
  if (item_ && item_->image()) return std::ceil(item_->image()->size().width) + 2 * kTextPadding;
  return kGlyphWidth + kTextPadding;
}

void BarItemView::layoutSubviews() {
  if (!label_) return;
  CGRect b = bounds();
  label_->setFrame(isBack_ ? CGRectMake(kChevronWidth, 0, b.size.width - kChevronWidth, b.size.height) : b);
}

void BarItemView::tap() {
  if (!enabled()) return;
  // The action may make the bar drop this view; the extra reference keeps it, and the onTap_ being
  // run, alive until the call returns.
  auto keep = self<BarItemView>();
  if (onTap_) onTap_();
  else if (item_) item_->performAction();
}

bool BarItemView::isAccessibilityElement() const {
  return item_ ? item_->isAccessibilityElement() : UIView::isAccessibilityElement();
}

std::string BarItemView::accessibilityLabel() const {
  return item_ ? item_->accessibilityLabel() : UIView::accessibilityLabel();
}

void BarItemView::touchesBegan(const UITouchSet&, UIEvent*) {
  if (enabled()) setAlpha(kPressedAlpha);
}

// Restores the alpha before the action runs. A disabled button gets here too, and tap() turns it
// away.
void BarItemView::touchesEnded(const UITouchSet&, UIEvent*) {
  setAlpha(1);
  tap();
}

void BarItemView::touchesCancelled(const UITouchSet&, UIEvent*) { setAlpha(1); }

void BarItemView::drawRect(CGRect) {
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  CGRect b = bounds();
  CGFloat midY = CGRectGetMidY(b);
  CGContextSetStrokeColorWithColor(c, (enabled() ? tint_ : UIColor::lightGrayColor())->CGColor());
  CGContextSetLineWidth(c, 2);
  CGContextSetLineCap(c, kCGLineCapRound);
  CGContextSetLineJoin(c, kCGLineJoinRound);
  if (isBack_) {
    CGContextBeginPath(c);
    // The chevron spans x from 4 to 11, and the line width adds a point on each side, so it stays
    // within the 18 points that layoutSubviews() keeps free of the title.
    CGContextMoveToPoint(c, 11, midY - 8);
    CGContextAddLineToPoint(c, 4, midY);
    CGContextAddLineToPoint(c, 11, midY + 8);
    CGContextStrokePath(c);
    return;
  }
  if (!label_ && item_ && item_->image()) {
    // Bar images are templates: their shape, painted in the bar's tint.
    const UIImage& image = *item_->image();
    const CGSize size = image.size();
    const CGColor colour = (enabled() ? tint_ : UIColor::lightGrayColor())->CGColor();
    cairo_t* cr = c->cairo();
    cairo_save(cr);
    // Centres the image in points, rounded to whole ones: in a view 50 wide, an image 22 wide
    // starts at 25 - 11 = 14. This must come before the scaling below, which turns the units into
    // image pixels, so that 44 pixels at scale 2 cover 22 points.
    cairo_translate(cr, std::round(CGRectGetMidX(b) - size.width / 2), std::round(midY - size.height / 2));
    cairo_scale(cr, 1 / image.scale(), 1 / image.scale());
    cairo_set_source_rgba(cr, colour.red, colour.green, colour.blue, colour.alpha);
    // Only the surface's alpha counts here; its own colours are replaced by the source colour set
    // above.
    cairo_mask_surface(cr, image.cairoSurface(), 0, 0);
    cairo_restore(cr);
    return;
  }
  if (label_ || !item_ || !item_->isSystemItem()) return;
  CGFloat midX = CGRectGetMidX(b);
  CGContextBeginPath(c);
  switch (item_->systemItem()) {
    case UIBarButtonSystemItemSearch:
      CGContextAddEllipseInRect(c, CGRectMake(midX - 8, midY - 8, 12, 12));
      // The lens has its centre at -2, -2 from the middle and a radius of 6, so its rim crosses
      // the diagonal at about 2.24; the handle starts just outside it.
      CGContextMoveToPoint(c, midX + 2.5, midY + 2.5);
      CGContextAddLineToPoint(c, midX + 8, midY + 8);
      break;
    case UIBarButtonSystemItemAdd:
      CGContextMoveToPoint(c, midX - 8, midY);
      CGContextAddLineToPoint(c, midX + 8, midY);
      CGContextMoveToPoint(c, midX, midY - 8);
      CGContextAddLineToPoint(c, midX, midY + 8);
      break;
    case UIBarButtonSystemItemStop:
      CGContextMoveToPoint(c, midX - 7, midY - 7);
      CGContextAddLineToPoint(c, midX + 7, midY + 7);
      CGContextMoveToPoint(c, midX + 7, midY - 7);
      CGContextAddLineToPoint(c, midX - 7, midY + 7);
      break;
    case UIBarButtonSystemItemRefresh:
      // Three quarters of a circle, from the top through the right and the bottom to the left. The
      // arrowhead sits at the open end at the top.
      CGContextAddArc(c, midX, midY, 8, -M_PI / 2, M_PI, 0);
      CGContextMoveToPoint(c, midX - 3, midY - 11);
      CGContextAddLineToPoint(c, midX + 1, midY - 8);
      CGContextAddLineToPoint(c, midX - 3, midY - 5);
      break;
    case UIBarButtonSystemItemAction:
      CGContextAddRect(c, CGRectMake(midX - 7, midY - 3, 14, 12));
      CGContextMoveToPoint(c, midX, midY - 11);
      CGContextAddLineToPoint(c, midX, midY + 3);
      CGContextMoveToPoint(c, midX - 4, midY - 7);
      CGContextAddLineToPoint(c, midX, midY - 11);
      CGContextAddLineToPoint(c, midX + 4, midY - 7);
      break;
    default:
      // Other glyphs are not drawn out: a ring marks the button.
      CGContextAddEllipseInRect(c, CGRectMake(midX - 7, midY - 7, 14, 14));
      break;
  }
  CGContextStrokePath(c);
}
