/*
 * Builds and lays out a table row, and draws its separator and accessory mark by hand. The style
 * picks the labels once, in the constructor, and layoutSubviews() switches on it again to place
 * them, so the two switches must agree on which labels exist. The accessory and separator setters
 * store a value and ask for layout, drawing or both, so their effect shows at the next pass.
 * Selection, highlighting and selection style meet in updateSelectedLook(), which turns them into
 * one background colour.
 */
#include "platform/ui/UITableViewCell.h"

#include <algorithm>

#include "platform/graphics/CGContext.h"
#include "platform/foundation/NSClass.h"
#include "platform/graphics/UIFont.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

NS_REGISTER_CLASS(NSClassDescription::of<UITableViewCell, UIView>());

namespace {
// Used at the row's edges and also between the image and the text.
constexpr CGFloat kSideMargin = 15;
// Room taken from the content for a drawn mark. In a 320 point row the content ends at 287, and
// the checkmark, the wider mark, has its left end at 293.
constexpr CGFloat kAccessoryWidth = 33;
constexpr CGFloat kValue2TitleWidth = 91;

std::shared_ptr<UILabel> makeCellLabel(CGFloat fontSize, const UIColorPtr& color) {
  auto label = std::make_shared<UILabel>();
  label->setFont(UIFont::systemFontOfSize(fontSize));
  label->setTextColor(color);
  label->setBackgroundColor(UIColor::clearColor());
  return label;
}

UIColorPtr selectedBackground() { return UIColor::colorWithWhite(0.85, 1); }
}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, kDefaultHeight)),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      normalBackground_(UIColor::whiteColor()) {
  setBackgroundColor(normalBackground_);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  contentView_ = std::make_shared<UIView>(bounds());
  // Clear, so that the cell's own background, which carries the selected look, shows through
  // behind the labels.
  contentView_->setBackgroundColor(UIColor::clearColor());
  contentView_->setOpaque(false);
  contentView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  addSubview(contentView_);

  switch (style_) {
    case UITableViewCellStyleValue1:
      textLabel_ = makeCellLabel(17, UIColor::blackColor());
      detailTextLabel_ = makeCellLabel(17, UIColor::grayColor());
      detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
      break;
    case UITableViewCellStyleValue2:
      textLabel_ = makeCellLabel(12, UIColor::colorWithRed(0, 122 / 255.0, 1, 1));
      textLabel_->setTextAlignment(NSTextAlignmentRight);
      detailTextLabel_ = makeCellLabel(15, UIColor::blackColor());
      break;
    case UITableViewCellStyleSubtitle:
      textLabel_ = makeCellLabel(18, UIColor::blackColor());
      detailTextLabel_ = makeCellLabel(12, UIColor::blackColor());
      break;
    // An unknown style value gets one label, like the default style. layoutSubviews() falls back
    // the same way, so it does not touch detailTextLabel_ while that is null.
    case UITableViewCellStyleDefault:
    default:
      textLabel_ = makeCellLabel(18, UIColor::blackColor());
      break;
  }
  contentView_->addSubview(textLabel_);
  if (detailTextLabel_) contentView_->addSubview(detailTextLabel_);
}

// Even a caller that just reads the image view creates it here. Layout gives it an empty frame
// while it has no image, so the text does not shift.
std::shared_ptr<UIImageView> UITableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<UIImageView>();
    contentView_->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

// Needs both passes: layout sets aside the mark's room, and drawRect() draws the mark.
void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
  accessoryType_ = type;
  setNeedsLayout();
  setNeedsDisplay();
}

void UITableViewCell::setAccessoryView(const UIViewPtr& view) {
  // Detached before the pointer is replaced, since afterwards the cell would have no way to reach
  // the old view. Null is allowed and leaves no custom view.
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = view;
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
  selectionStyle_ = style;
  updateSelectedLook();
}

void UITableViewCell::setSelected(bool selected, bool) {
  selected_ = selected;
  updateSelectedLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
  highlighted_ = highlighted;
  updateSelectedLook();
}

// The two flags are independent: clearing one leaves the row marked while the other is set. With
// the none style the flags are still kept, but the colour stays normal.
void UITableViewCell::updateSelectedLook() {
  const bool marked = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
  setBackgroundColor(marked ? selectedBackground() : normalBackground_);
}

void UITableViewCell::setSeparatorInset(CGFloat inset) {
  separatorInset_ = inset;
  setNeedsDisplay();
}

void UITableViewCell::setShowsSeparator(bool shows) {
  showsSeparator_ = shows;
  setNeedsDisplay();
}

// Goes through the virtual setters, so a subclass that overrides them sees the reset too. Text,
// image and accessory are left as they were, so whoever fills the cell must set them again.
void UITableViewCell::prepareForReuse() {
  setSelected(false);
  setHighlighted(false);
}

CGFloat UITableViewCell::accessoryWidth() const {
  // A custom view wins over the accessory type. A view 20 points wide takes 35 points from the
  // content.
  if (accessoryView_) return accessoryView_->frame().size.width + kSideMargin;
  return accessoryType_ == UITableViewCellAccessoryNone ? 0 : kAccessoryWidth;
}

void UITableViewCell::layoutSubviews() {
  const CGSize size = bounds().size;
  // Clamped so that a row narrower than its accessory does not get a negative width.
  const CGFloat contentWidth = std::max<CGFloat>(0, size.width - accessoryWidth());
  contentView_->setFrame(CGRectMake(0, 0, contentWidth, size.height));
  if (accessoryView_) {
    // The accessory view's size is read and kept, just its position changes, so the caller must
    // give it a size beforehand.
    CGSize accessory = accessoryView_->frame().size;
    accessoryView_->setFrame(CGRectMake(size.width - kSideMargin - accessory.width,
                                        (size.height - accessory.height) / 2, accessory.width, accessory.height));
  }

  CGFloat x = kSideMargin;
  if (imageView_ && imageView_->image()) {
    CGSize image = imageView_->image()->size();
    // Images are scaled down to the row's height but not up. A 60 by 80 image in a 44 point row
    // becomes 33 by 44, and the text then starts at 15 + 33 + 15 = 63.
    CGFloat side = std::min(image.height, size.height);
    CGFloat width = image.height > 0 ? image.width * side / image.height : 0;
    imageView_->setFrame(CGRectMake(kSideMargin, (size.height - side) / 2, width, side));
    x += width + kSideMargin;
  } else if (imageView_) {
    imageView_->setFrame(CGRectZero);
  }
  // With that image and a drawn mark in a 320 point row, 287 - 63 - 15 leaves 209 points for text.
  const CGFloat width = std::max<CGFloat>(0, contentWidth - x - kSideMargin);
  switch (style_) {
    case UITableViewCellStyleSubtitle:
      // In a 44 point row the text spans 2 to 26.2 and the detail 24.2 to 41.8.
      textLabel_->setFrame(CGRectMake(x, 2, width, size.height * 0.55));
      detailTextLabel_->setFrame(CGRectMake(x, size.height * 0.55, width, size.height * 0.4));
      break;
    case UITableViewCellStyleValue1:
      // Both labels get the same frame; the detail label's right alignment is what sets the two
      // texts apart.
      textLabel_->setFrame(CGRectMake(x, 0, width, size.height));
      detailTextLabel_->setFrame(CGRectMake(x, 0, width, size.height));
      break;
    case UITableViewCellStyleValue2:
      textLabel_->setFrame(CGRectMake(x, 0, kValue2TitleWidth - x, size.height));
      // The detail starts at 97 whatever the image's width. A 320 point row without an accessory
      // leaves it 208 points.
      detailTextLabel_->setFrame(
          CGRectMake(kValue2TitleWidth + 6, 0, std::max<CGFloat>(0, contentWidth - kValue2TitleWidth - 6 - kSideMargin),
                     size.height));
      break;
    case UITableViewCellStyleDefault:
    default:
      textLabel_->setFrame(CGRectMake(x, 0, width, size.height));
      break;
  }
}

void UITableViewCell::drawRect(CGRect) {
  CGContextRef c = UIGraphicsGetCurrentContext();
  if (!c) return;
  const CGSize size = bounds().size;
  if (showsSeparator_) {
    CGContextSetGrayFillColor(c, 0.78, 1);
    // Half a point high and flush with the bottom edge: 43.5 to 44 in a 44 point row.
    CGContextFillRect(c, CGRectMake(separatorInset_, size.height - 0.5, size.width - separatorInset_, 0.5));
  }
  // Comes after the separator, so that rows without a drawn mark still get their line.
  if (accessoryView_ || accessoryType_ == UITableViewCellAccessoryNone) return;
  const CGFloat midX = size.width - kSideMargin - 5, midY = size.height / 2;
  CGContextSetLineWidth(c, 2);
  CGContextSetLineCap(c, kCGLineCapRound);
  CGContextSetLineJoin(c, kCGLineJoinRound);
  CGContextBeginPath(c);
  if (accessoryType_ == UITableViewCellAccessoryCheckmark) {
    CGContextSetRGBStrokeColor(c, 0, 122 / 255.0, 1, 1);
    CGContextMoveToPoint(c, midX - 7, midY);
    CGContextAddLineToPoint(c, midX - 2, midY + 5);
    CGContextAddLineToPoint(c, midX + 6, midY - 6);
  } else {
    // Every type other than none and the checkmark ends up here, so both disclosure types draw the
    // same chevron.
    CGContextSetGrayStrokeColor(c, 0.75, 1);
    CGContextMoveToPoint(c, midX - 3, midY - 6);
    CGContextAddLineToPoint(c, midX + 3, midY);
    CGContextAddLineToPoint(c, midX - 3, midY + 6);
  }
  CGContextStrokePath(c);
}
