#pragma once
// Labels: read-only text in one font and colour (or attributed text),
// drawn vertically centred in the label, wrapped over at most
// `numberOfLines` lines (0: as many as fit). Labels take no touches unless
// user interaction is turned on.

#include <memory>
#include <vector>

#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/TextLayout.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIView.h"

class UILabel : public UIView {
 public:
  explicit UILabel(CGRect frame = CGRectZero);
  NS_DECLARE_CLASS(UILabel)

  // Nothing until set; setting text replaces any attributed text.
  NSStringPtr text() const { return text_; }
  void setText(const NSStringPtr& text);
  void setText(const std::string& text) { setText(NSStr(text)); }
  // The text with the label's font, colour and alignment where it has none
  // of its own; nothing when there is no text.
  std::shared_ptr<NSAttributedString> attributedText() const;
  // Its string becomes the label's text.
  void setAttributedText(const std::shared_ptr<NSAttributedString>& text);

  UIFontPtr font() const { return font_; }
  void setFont(const UIFontPtr& font);  // none: the 17-point system font
  UIColorPtr textColor() const { return textColor_; }
  void setTextColor(const UIColorPtr& color);  // none: black
  UIColorPtr highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(const UIColorPtr& color);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  NSTextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(CGFloat factor) { minimumScaleFactor_ = factor; }
  UIColorPtr shadowColor() const { return shadowColor_; }
  void setShadowColor(const UIColorPtr& color);
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize offset);

  // The text's size within the given width (a width of 0 or less: no
  // limit), over the label's line count, rounded up to whole points.
  CGSize sizeThatFits(CGSize size) const override;
  // Where the text goes within the bounds, for the given line count.
  virtual CGRect textRectForBounds(CGRect bounds, int numberOfLines) const;
  // Draws the text vertically centred in the rectangle.
  virtual void drawTextInRect(CGRect rect);
  void drawRect(CGRect rect) override;

 private:
  std::shared_ptr<NSAttributedString> displayedText() const;
  CGSize measure(CGFloat width, CGFloat height, int lines) const;
  // The text is laid out once per size (and again only when it or its look
  // changes), not on every measuring and drawing: a long text would
  // otherwise be laid out anew for each frame.
  struct CachedLayout {
    CGFloat width;
    CGFloat height;
    int lines;
    std::unique_ptr<TextLayout> text;
    std::unique_ptr<TextLayout> shadow;  // none without a shadow colour
  };
  // Valid until the next call or change.
  const CachedLayout* layoutFor(CGFloat width, CGFloat height, int lines) const;
  void textChanged();

  mutable std::vector<CachedLayout> layouts_;

  NSStringPtr text_;
  std::shared_ptr<NSAttributedString> attributedText_;
  UIFontPtr font_;
  UIColorPtr textColor_;
  UIColorPtr highlightedTextColor_;
  bool highlighted_ = false;
  bool enabled_ = true;
  NSTextAlignment textAlignment_ = NSTextAlignmentLeft;
  int numberOfLines_ = 1;
  NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
  bool adjustsFontSizeToFitWidth_ = false;
  CGFloat minimumScaleFactor_ = 0;
  UIColorPtr shadowColor_;
  CGSize shadowOffset_{0, -1};
};
