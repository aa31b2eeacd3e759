/*
 * A control that shows an image and a title side by side over an optional background, with values
 * that depend on its state. The setters store titles, colours and images in maps keyed by state,
 * and lookup resolves a state to a value with fallbacks. Changes of content or state go through
 * updateContent, which refreshes the label and image view and asks for layout and drawing.
 * layoutSubviews then places the two subviews, while drawRect paints the background itself.
 */
#include "platform/ui/UIButton.h"

#include <algorithm>
#include <cmath>

UIButton::UIButton(CGRect frame, UIButtonType type)
    : UIControl(frame),
      type_(type),
      titleLabel_(std::make_shared<UILabel>()),
      imageView_(std::make_shared<UIImageView>()) {
  titleLabel_->setFont(UIFont::systemFontOfSize(15));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
  imageView_->setContentMode(UIViewContentModeCenter);
  // The colours go straight into the map, so updateContent need run only once, at the end, when
  // both subviews exist. A custom button gets just a normal colour, which lookup also returns for
  // the other states.
  if (type == UIButtonTypeSystem) {
    UIColorPtr tint = UIColor::colorWithRed(0, 122.0 / 255, 1, 1);
    titleColors_[UIControlStateNormal] = tint;
    titleColors_[UIControlStateHighlighted] = tint->colorWithAlphaComponent(0.2);
    titleColors_[UIControlStateDisabled] = UIColor::colorWithWhite(0.56, 1);
  } else {
    titleColors_[UIControlStateNormal] = UIColor::whiteColor();
  }
  // The image view goes in first, so the title lies above it where the two overlap.
  addSubview(imageView_);
  addSubview(titleLabel_);
  updateContent();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  return std::make_shared<UIButton>(CGRectZero, type);
}

// Tries the exact state, then selected when it is combined with other bits, then normal. A null
// value in the first two steps counts as absent, so storing null for a state brings its fallback
// back. With images for normal and selected only, highlighted plus selected gives the selected
// one, and highlighted alone the normal one.
template <class T>
T UIButton::lookup(const std::map<unsigned, T>& values, UIControlState state) {
  if (auto it = values.find(state); it != values.end() && it->second) return it->second;
  // Highlighted while selected falls back to selected before normal.
  if ((state & UIControlStateSelected) && state != UIControlStateSelected) {
    if (auto it = values.find(UIControlStateSelected); it != values.end() && it->second) return it->second;
  }
  if (auto it = values.find(UIControlStateNormal); it != values.end()) return it->second;
  return nullptr;
}

void UIButton::setTitle(const std::string& title, UIControlState state) { setTitle(NSStr(title), state); }

void UIButton::setTitle(const NSStringPtr& title, UIControlState state) {
  // Stores a copy, so a caller that later edits a mutable string does not change the button's
  // title.
  titles_[state] = title ? title->copy() : nullptr;
  updateContent();
}

NSStringPtr UIButton::titleForState(UIControlState state) const { return lookup(titles_, state); }

void UIButton::setTitleColor(const UIColorPtr& color, UIControlState state) {
  titleColors_[state] = color;
  updateContent();
}

UIColorPtr UIButton::titleColorForState(UIControlState state) const { return lookup(titleColors_, state); }

void UIButton::setImage(const UIImagePtr& image, UIControlState state) {
  images_[state] = image;
  updateContent();
}

UIImagePtr UIButton::imageForState(UIControlState state) const { return lookup(images_, state); }

void UIButton::setBackgroundImage(const UIImagePtr& image, UIControlState state) {
  backgroundImages_[state] = image;
  updateContent();
}

UIImagePtr UIButton::backgroundImageForState(UIControlState state) const { return lookup(backgroundImages_, state); }

void UIButton::setContentEdgeInsets(UIEdgeInsets insets) {
  contentEdgeInsets_ = insets;
  setNeedsLayout();
}
void UIButton::setTitleEdgeInsets(UIEdgeInsets insets) {
  titleEdgeInsets_ = insets;
  setNeedsLayout();
}
void UIButton::setImageEdgeInsets(UIEdgeInsets insets) {
  imageEdgeInsets_ = insets;
  setNeedsLayout();
}

void UIButton::setEnabled(bool enabled) {
  // The base class records the state first, because updateContent reads it; the same order holds
  // in the next two setters.
  UIControl::setEnabled(enabled);
  updateContent();
}
void UIButton::setSelected(bool selected) {
  UIControl::setSelected(selected);
  updateContent();
}
void UIButton::setHighlighted(bool highlighted) {
  UIControl::setHighlighted(highlighted);
  updateContent();
}

void UIButton::updateContent() {
  titleLabel_->setText(currentTitle());
  titleLabel_->setTextColor(currentTitleColor());
  imageView_->setImage(currentImage());
  // A custom button without its own highlighted image darkens its image.
  bool dim = type_ == UIButtonTypeCustom && isHighlighted() && adjustsImageWhenHighlighted_ &&
             !images_.count(UIControlStateHighlighted);
  imageView_->setAlpha(dim ? 0.6 : 1);
  setNeedsLayout();
  setNeedsDisplay();
}

CGSize UIButton::sizeThatFits(CGSize) const {
  CGSize title = currentTitle() ? titleLabel_->sizeThatFits(CGSizeZero) : CGSizeZero;
  UIImagePtr image = currentImage();
  CGSize imageSize = image ? image->size() : CGSizeZero;
  CGSize size{title.width + imageSize.width, std::max(title.height, imageSize.height)};
  // The background sets a minimum size before the content insets are added. A 60 by 18 title and a
  // 20 by 24 image need 80 by 24; a 100 by 30 background raises that to 100 by 30, and insets of
  // 10 left and right make it 120 by 30.
  if (UIImagePtr background = currentBackgroundImage()) {
    size.width = std::max(size.width, background->size().width);
    size.height = std::max(size.height, background->size().height);
  }
  size.width += contentEdgeInsets_.left + contentEdgeInsets_.right;
  size.height += contentEdgeInsets_.top + contentEdgeInsets_.bottom;
  return size;
}

void UIButton::layoutSubviews() {
  CGRect content = UIEdgeInsetsInsetRect(bounds(), contentEdgeInsets_);
  UIImagePtr image = currentImage();
  CGSize imageSize = image ? image->size() : CGSizeZero;
  // A title of more than one line wraps within the room beside the image.
  const CGSize titleRoom{std::max<CGFloat>(0, content.size.width - imageSize.width), 0};
  CGSize titleSize = currentTitle() ? titleLabel_->sizeThatFits(titleRoom) : CGSizeZero;
  // The title gives way when room is short; the image keeps its full size.
  titleSize.width = std::min(titleSize.width, std::max<CGFloat>(0, content.size.width - imageSize.width));
  titleSize.height = std::min(titleSize.height, content.size.height);
  // Image and title are aligned as one block. In a content width of 100, a 20 wide image and a 50
  // wide title total 70, so centring puts the image at 15 and the title at 35.
  CGFloat total = imageSize.width + titleSize.width;
  CGFloat x;
  switch (contentHorizontalAlignment()) {
    case UIControlContentHorizontalAlignmentLeft: x = content.origin.x; break;
    case UIControlContentHorizontalAlignmentRight: x = CGRectGetMaxX(content) - total; break;
    default: x = content.origin.x + (content.size.width - total) / 2; break;
  }
  auto verticalPosition = [&](CGFloat height) {
    switch (contentVerticalAlignment()) {
      case UIControlContentVerticalAlignmentTop: return content.origin.y;
      case UIControlContentVerticalAlignmentBottom: return CGRectGetMaxY(content) - height;
      default: return content.origin.y + (content.size.height - height) / 2;
    }
  };
  CGRect imageFrame{{x, verticalPosition(imageSize.height)}, imageSize};
  CGRect titleFrame{{x + imageSize.width, verticalPosition(titleSize.height)}, titleSize};
  // These insets move a frame without resizing it: left 5 with right -5 shifts it 10 to the right,
  // and equal left and right values cancel out.
  auto shift = [](CGRect r, UIEdgeInsets i) {
    return CGRectMake(r.origin.x + i.left - i.right, r.origin.y + i.top - i.bottom, r.size.width, r.size.height);
  };
  // Rounds outward to whole points, so the frame never becomes smaller than the measured content.
  imageView_->setFrame(CGRectIntegral(shift(imageFrame, imageEdgeInsets_)));
  titleLabel_->setFrame(CGRectIntegral(shift(titleFrame, titleEdgeInsets_)));
}

void UIButton::drawRect(CGRect) {
  // Fills the whole bounds, untouched by the content insets, and appears beneath the subviews.
  if (UIImagePtr background = currentBackgroundImage()) background->drawInRect(bounds());
}
