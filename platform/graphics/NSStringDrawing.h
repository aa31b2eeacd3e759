#pragma once
// Measuring and drawing plain strings with a font or with attributes. The
// font-based calls answer sizes rounded up to whole points, as labels and
// buttons use them; the attribute-based calls answer exact sizes. Drawing
// goes into UIGraphicsGetCurrentContext().

#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/graphics/NSAttributedString.h"
#include "platform/graphics/NSParagraphStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

// One line, however long.
CGSize NSStringSizeWithFont(const std::string& text, const UIFontPtr& font);
// Wrapped within the size's width; only the lines that fit its height.
CGSize NSStringSizeWithFont(const std::string& text, const UIFontPtr& font, CGSize constrainedSize,
                            NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping);
CGSize NSStringSizeWithAttributes(const std::string& text, const NSAttributes& attributes);
CGRect NSStringBoundingRectWithSize(const std::string& text, CGSize size, unsigned options,
                                    const NSAttributes& attributes);

// Draws in black unless a colour is given; answers the size drawn.
CGSize NSStringDrawAtPoint(const std::string& text, CGPoint point, const UIFontPtr& font,
                           const UIColorPtr& color = nullptr);
CGSize NSStringDrawInRect(const std::string& text, CGRect rect, const UIFontPtr& font,
                          NSLineBreakMode lineBreakMode = NSLineBreakByWordWrapping,
                          NSTextAlignment alignment = NSTextAlignmentLeft, const UIColorPtr& color = nullptr);
void NSStringDrawInRectWithAttributes(const std::string& text, CGRect rect, const NSAttributes& attributes);
void NSStringDrawAtPointWithAttributes(const std::string& text, CGPoint point, const NSAttributes& attributes);
