/*
 * Keeps a label's text and look and turns them into laid-out text to measure and draw. The setters
 * here store their value and then call textChanged, which drops the cached layouts and asks for a
 * redraw. Measuring and drawing both go through layoutFor, so they agree on where lines break for
 * the same size and line count. The text it lays out is built in two steps: attributedText puts
 * the label's defaults under the text's own attributes, then displayedText lays the highlighted or
 * disabled colour over the result.
 */
#include "platform/ui/UILabel.h"

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"

UILabel::UILabel(CGRect frame)
    : UIView(frame), font_(UIFont::systemFontOfSize(17)), textColor_(UIColor::blackColor()) {
  setUserInteractionEnabled(false);
  // Only the text and its shadow are drawn, so whatever lies behind the label must show through.
  setOpaque(false);
}

void UILabel::setText(const NSStringPtr& text) {
  text_ = text ? text->copy() : nullptr;
  // Old runs left here would be laid over the new string, with ranges that were made for the old
  // one.
  attributedText_.reset();
  textChanged();
}

void UILabel::setAttributedText(const std::shared_ptr<NSAttributedString>& text) {
  attributedText_ = text ? text->copy() : nullptr;
  // The plain string is kept in step because attributedText builds on it and then applies the runs
  // by range.
  text_ = text ? NSStr(text->string().str()) : nullptr;
  textChanged();
}

std::shared_ptr<NSAttributedString> UILabel::attributedText() const {
  if (!text_) return nullptr;
  auto style = std::make_shared<NSMutableParagraphStyle>();
  style->setAlignment(textAlignment_);
  style->setLineBreakMode(lineBreakMode_);
  auto base = NSDictionary::withStringKeys({{NSFontAttributeName, font_},
                                            {NSForegroundColorAttributeName, textColor_},
                                            {NSParagraphStyleAttributeName, style}});
  // The label's font, colour and paragraph style cover the whole string first; runs added
  // afterwards replace them key by key.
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
  // Tested after highlighting, so a label that is both highlighted and disabled is drawn grey.
  if (!enabled_) override = UIColor::colorWithWhite(0.56, 1);
  if (!override) return text;
  auto recoloured = text->mutableCopy();
  recoloured->addAttribute(NSForegroundColorAttributeName, override, NSMakeRange(0, recoloured->length()));
  return recoloured;
}

void UILabel::setFont(const UIFontPtr& font) {
  font_ = font ? font : UIFont::systemFontOfSize(17);
  textChanged();
}

void UILabel::setTextColor(const UIColorPtr& color) {
  textColor_ = color ? color : UIColor::blackColor();
  textChanged();
}

void UILabel::setHighlightedTextColor(const UIColorPtr& color) {
  highlightedTextColor_ = color;
  textChanged();
}

void UILabel::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  textChanged();
}

void UILabel::setEnabled(bool enabled) {
  enabled_ = enabled;
  textChanged();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
  textAlignment_ = alignment;
  textChanged();
}

void UILabel::setNumberOfLines(int lines) {
  numberOfLines_ = lines < 0 ? 0 : lines;
  textChanged();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
  lineBreakMode_ = mode;
  textChanged();
}

void UILabel::setAdjustsFontSizeToFitWidth(bool adjusts) {
  adjustsFontSizeToFitWidth_ = adjusts;
  textChanged();
}

void UILabel::setShadowColor(const UIColorPtr& color) {
  shadowColor_ = color;
  textChanged();
}

void UILabel::setShadowOffset(CGSize offset) {
  shadowOffset_ = offset;
  textChanged();
}

void UILabel::textChanged() {
  // This also ends the life of any layout pointer that layoutFor gave out.
  layouts_.clear();
  setNeedsDisplay();
}

// Looks for a layout with exactly this width, height and line count, else builds one. Colours,
// font and modes are not part of the key, which is why changing them has to clear the cache. Null
// means there is no text.
const UILabel::CachedLayout* UILabel::layoutFor(CGFloat width, CGFloat height, int lines) const {
  for (const auto& cached : layouts_) {
    if (cached.width == width && cached.height == height && cached.lines == lines) return &cached;
  }
  auto text = displayedText();
  if (!text) return nullptr;
  TextLayout::Options options;
  // One line is never wrapped; a width limit only truncates it.
  options.width = width;
  options.maxHeight = height;
  options.maxLines = lines;
  options.lineBreakMode = lineBreakMode_;
  options.alignment = textAlignment_;
  std::unique_ptr<TextLayout> shadow;
  if (shadowColor_ && shadowColor_->alpha() > 0) {
    // The shadow is the same text under the same options, with one colour over its whole length,
    // runs with their own colour included.
    auto shadowText = text->mutableCopy();
    shadowText->addAttribute(NSForegroundColorAttributeName, shadowColor_, NSMakeRange(0, shadowText->length()));
    shadow = std::make_unique<TextLayout>(*shadowText, options);
  }
  // Measuring and drawing ask for a few sizes in turn (the fitting size,
  // then the bounds); older ones are let go.
  constexpr std::size_t kKeptLayouts = 4;
  // The entry built first goes first; finding an entry again does not renew it. A fifth size thus
  // drops the first.
  if (layouts_.size() == kKeptLayouts) layouts_.erase(layouts_.begin());
  layouts_.push_back({width, height, lines, std::make_unique<TextLayout>(*text, options), std::move(shadow)});
  return &layouts_.back();
}

CGSize UILabel::measure(CGFloat width, CGFloat height, int lines) const {
  const CachedLayout* cached = layoutFor(width, height, lines);
  return cached ? cached->text->size() : CGSizeZero;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
  // A one-line label is measured without a width limit, so the answer can be wider than the size
  // offered.
  CGSize measured = measure(numberOfLines_ == 1 ? 0 : size.width, 0, numberOfLines_);
  return {std::ceil(measured.width), std::ceil(measured.height)};
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const {
  CGSize used = measure(bounds.size.width, bounds.size.height, numberOfLines);
  // Rounded down to a whole point: text 21 high in bounds 44 high starts 11 below the top, not
  // 11.5.
  return {{bounds.origin.x, bounds.origin.y + std::floor((bounds.size.height - used.height) / 2)},
          {bounds.size.width, used.height}};
}

void UILabel::drawTextInRect(CGRect rect) {
  const CachedLayout* cached = layoutFor(rect.size.width, rect.size.height, numberOfLines_);
  if (!cached) return;
  CGFloat y = rect.origin.y + (rect.size.height - cached->text->size().height) / 2;
  CGContextRef context = UIGraphicsGetCurrentContext();
  // Drawn before the text so that the text covers it. The starting offset of {0, -1} puts it one
  // point above.
  if (cached->shadow) cached->shadow->draw(context, {rect.origin.x + shadowOffset_.width, y + shadowOffset_.height});
  cached->text->draw(context, {rect.origin.x, y});
}

// The rectangle passed in is ignored, since the text is centred in the whole label and not in the
// part to redraw.
void UILabel::drawRect(CGRect rect) { drawTextInRect(bounds()); }
