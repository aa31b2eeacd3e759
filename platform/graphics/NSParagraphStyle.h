/*
 * Holds the settings as plain fields with defaults in a base class that offers only getters. The
 * mutable subclass adds no state, just setters that write the inherited fields. To vary a style,
 * take its mutableCopy, change that and pass it on wherever the base class is expected.
 */
#pragma once
// Paragraph settings of attributed text.

#include <memory>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"

enum NSTextAlignment : int {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentCenter = 1,
  NSTextAlignmentRight = 2,
  NSTextAlignmentJustified = 3,
  NSTextAlignmentNatural = 4,
};

enum NSLineBreakMode : int {
  NSLineBreakByWordWrapping = 0,
  NSLineBreakByCharWrapping,
  NSLineBreakByClipping,
  NSLineBreakByTruncatingHead,
  NSLineBreakByTruncatingTail,
  NSLineBreakByTruncatingMiddle,
};

class NSParagraphStyle : public NSObject {
 public:
  // Answers a new object on each call, holding the field defaults below.
  static std::shared_ptr<NSParagraphStyle> defaultParagraphStyle();
  NS_DECLARE_CLASS(NSParagraphStyle)
  bool isEqual(const NSObject* other) const override;

  // Extra space between the lines of a paragraph, in points.
  CGFloat lineSpacing() const { return lineSpacing_; }
  CGFloat paragraphSpacing() const { return paragraphSpacing_; }
  NSTextAlignment alignment() const { return alignment_; }
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  CGFloat firstLineHeadIndent() const { return firstLineHeadIndent_; }

  std::shared_ptr<class NSMutableParagraphStyle> mutableCopy() const;

 protected:
  // Protected so that the setters of the mutable subclass can write them.
  CGFloat lineSpacing_ = 0;
  CGFloat paragraphSpacing_ = 0;
  NSTextAlignment alignment_ = NSTextAlignmentNatural;
  NSLineBreakMode lineBreakMode_ = NSLineBreakByWordWrapping;
  CGFloat firstLineHeadIndent_ = 0;
};

class NSMutableParagraphStyle : public NSParagraphStyle {
 public:
  NS_DECLARE_CLASS(NSMutableParagraphStyle)
  void setLineSpacing(CGFloat spacing) { lineSpacing_ = spacing < 0 ? 0 : spacing; }
  // A negative spacing is stored as 0, as for the line spacing.
  void setParagraphSpacing(CGFloat spacing) { paragraphSpacing_ = spacing < 0 ? 0 : spacing; }
  void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
  void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
  // Unlike the spacings, the indent is stored as given, negative values included.
  void setFirstLineHeadIndent(CGFloat indent) { firstLineHeadIndent_ = indent; }
};
