#include "platform/ui/UILabel.h"

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
  setUserInteractionEnabled(false);
  setOpaque(false);
}

void UILabel::setText(const NSStringPtr& text) {
  text_ = text ? text->copy() : nullptr;
  attributedText_.reset();
  setNeedsDisplay();
}

void UILabel::setAttributedText(const std::shared_ptr<NSAttributedString>& text) {
  attributedText_ = text ? text->copy() : nullptr;
  text_ = text ? NSStr(text->string().str()) : nullptr;
  setNeedsDisplay();
}

std::shared_ptr<NSAttributedString> UILabel::attributedText() const {
  if (!text_) return nullptr;
  auto style = std::make_shared<NSMutableParagraphStyle>();
  style->setAlignment(textAlignment_);
  style->setLineBreakMode(lineBreakMode_);
  auto base = NSDictionary::withStringKeys({{NSFontAttributeName, font_},
                                            {NSForegroundColorAttributeName, textColor_},
                                            {NSParagraphStyleAttributeName, style}});
  auto result = std::make_shared<NSMutableAttributedString>(text_->str(), base);
  if (attributedText_) {
    // The text's own attributes win over the label's.
    for (const auto& run : attributedText_->runs()) result->addAttributes(run.attributes, run.range);
  }
  return result;
}

std::shared_ptr<NSAttributedString> UILabel::displayedText() const {
  auto text = attributedText();
  if (!text) return nullptr;
  UIColorPtr override;
  if (highlighted_ && highlightedTextColor_) override = highlightedTextColor_;
  if (!enabled_) override = UIColor::colorWithWhite(0.56, 1);
  if (!override) return text;
  auto recoloured = text->mutableCopy();
  recoloured->addAttribute(NSForegroundColorAttributeName, override, NSMakeRange(0, recoloured->length()));
  return recoloured;
}

void UILabel::setFont(const UIFontPtr& font) {
  font_ = font ? font : UIFont::systemFontOfSize(17);
  setNeedsDisplay();
}

void UILabel::setTextColor(const UIColorPtr& color) {
  textColor_ = color ? color : UIColor::blackColor();
  setNeedsDisplay();
}

void UILabel::setHighlightedTextColor(const UIColorPtr& color) {
  highlightedTextColor_ = color;
  setNeedsDisplay();
}

void UILabel::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void UILabel::setEnabled(bool enabled) {
  enabled_ = enabled;
  setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  textAlignment_ = alignment;
  setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
  numberOfLines_ = lines < 0 ? 0 : lines;
  setNeedsDisplay();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
  lineBreakMode_ = mode;
  setNeedsDisplay();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSizeToFitWidth_ = adjusts;
  setNeedsDisplay();
}

void UILabel::setShadowColor(const UIColorPtr& color) {
  shadowColor_ = color;
  setNeedsDisplay();
}

void UILabel::setShadowOffset(CGSize offset) {
  shadowOffset_ = offset;
  setNeedsDisplay();
}

CGSize UILabel::measure(CGFloat width, CGFloat height, int lines) const {
  auto text = attributedText();
  if (!text) return CGSizeZero;
  TextLayout::Options options;
  // One line is never wrapped; a width limit only truncates it.
  options.width = width;
  options.maxHeight = height;
  options.maxLines = lines;
  options.lineBreakMode = lineBreakMode_;
  return TextLayout(*text, options).size();
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  CGSize measured = measure(numberOfLines_ == 1 ? 0 : size.width, 0, numberOfLines_);
  return {std::ceil(measured.width), std::ceil(measured.height)};
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
  CGSize used = measure(bounds.size.width, bounds.size.height, numberOfLines);
  return {{bounds.origin.x, bounds.origin.y + std::floor((bounds.size.height - used.height) / 2)},
          {bounds.size.width, used.height}};
}

void UILabel::drawTextInRect(CGRect rect) {
  auto text = displayedText();
  if (!text) return;
  TextLayout::Options options;
  options.width = rect.size.width;
  options.maxHeight = rect.size.height;
  options.maxLines = numberOfLines_;
  options.lineBreakMode = lineBreakMode_;
  options.alignment = textAlignment_;
  TextLayout layout(*text, options);
  CGFloat y = rect.origin.y + (rect.size.height - layout.size().height) / 2;
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (shadowColor_ && shadowColor_->alpha() > 0) {
    auto shadow = text->mutableCopy();
    shadow->addAttribute(NSForegroundColorAttributeName, shadowColor_, NSMakeRange(0, shadow->length()));
    TextLayout(*shadow, options).draw(context, {rect.origin.x + shadowOffset_.width, y + shadowOffset_.height});
  }
  layout.draw(context, {rect.origin.x, y});
}

void UILabel::drawRect(CGRect rect) { drawTextInRect(bounds()); }
