/*
 * Turns a plain string plus a font or attributes into a temporary NSAttributedString and lets
 * TextLayout measure or draw it. The font-based calls build their attributes in fontAttributes,
 * pass width, height, line break mode and alignment as layout options, and round the size they
 * answer. The attribute-based calls just forward to the methods of NSAttributedString.
 */
#include "platform/graphics/NSStringDrawing.h"

#include <cmath>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/TextLayout.h"

namespace {

// A null font is replaced by the default text font, so the key is present in every result; a null
// colour leaves its key out, and the text falls back to black.
NSAttributes fontAttributes(const UIFontPtr& font, const UIColorPtr& color) {
  auto attributes = NSMutableDictionary::dictionary();
  attributes->setObjectForKey(font ? font : defaultTextFont(), NSFontAttributeName);
  if (color) attributes->setObjectForKey(color, NSForegroundColorAttributeName);
  return attributes;
}

// Rounding to nearest could answer less than the text needs: 20.2 by 14 has to become 21 by 14,
// not 20 by 14.
CGSize roundedUp(CGSize size) { return {std::ceil(size.width), std::ceil(size.height)}; }

}  // namespace

CGSize NSStringSizeWithFont(const std::string& text, const UIFontPtr& font) {
  // Measuring needs no colour, hence the null.
  return roundedUp(TextLayout(NSAttributedString(text, fontAttributes(font, nullptr)), {}).size());
}

CGSize NSStringSizeWithFont(const std::string& text, const UIFontPtr& font, CGSize constrainedSize,
                            NSLineBreakMode lineBreakMode) {
  TextLayout::Options options;
  options.width = constrainedSize.width;
  options.maxHeight = constrainedSize.height;
  // The attributes built here carry no paragraph style, so the break mode reaches the layout
  // through the options.
  options.lineBreakMode = lineBreakMode;
  return roundedUp(TextLayout(NSAttributedString(text, fontAttributes(font, nullptr)), options).size());
}

CGSize NSStringSizeWithAttributes(const std::string& text, const NSAttributes& attributes) {
  return NSAttributedString(text, attributes).size();
}

CGRect NSStringBoundingRectWithSize(const std::string& text, CGSize size, unsigned options,
                                    const NSAttributes& attributes) {
  return NSAttributedString(text, attributes).boundingRectWithSize(size, options);
}

CGSize NSStringDrawAtPoint(const std::string& text, CGPoint point, const UIFontPtr& font, const UIColorPtr& color) {
  // One layout serves both drawing and measuring, so the text is laid out once and the answered
  // size belongs to what was drawn.
  TextLayout layout(NSAttributedString(text, fontAttributes(font, color)), {});
  layout.draw(UIGraphicsGetCurrentContext(), point);
  return roundedUp(layout.size());
}

CGSize NSStringDrawInRect(const std::string& text, CGRect rect, const UIFontPtr& font, NSLineBreakMode lineBreakMode,
                          NSTextAlignment alignment, const UIColorPtr& color) {
  TextLayout::Options options;
  options.width = rect.size.width;
  options.maxHeight = rect.size.height;
  options.lineBreakMode = lineBreakMode;
  options.alignment = alignment;
  TextLayout layout(NSAttributedString(text, fontAttributes(font, color)), options);
  layout.draw(UIGraphicsGetCurrentContext(), rect.origin);
  // Only the answer is rounded; the drawing itself used the exact layout.
  return roundedUp(layout.size());
}

void NSStringDrawInRectWithAttributes(const std::string& text, CGRect rect, const NSAttributes& attributes) {
  NSAttributedString(text, attributes).drawInRect(rect);
}

void NSStringDrawAtPointWithAttributes(const std::string& text, CGPoint point, const NSAttributes& attributes) {
  NSAttributedString(text, attributes).drawAtPoint(point);
}
