/*
 * Creates, compares and copies paragraph styles; isEqual and mutableCopy both go through the
 * settings one by one, so a new field has to be added to each.
 */
#include "platform/graphics/NSParagraphStyle.h"

std::shared_ptr<NSParagraphStyle> NSParagraphStyle::defaultParagraphStyle() {
  return std::make_shared<NSParagraphStyle>();
}

bool NSParagraphStyle::isEqual(const NSObject* other) const {
  // The cast also accepts the mutable subclass, so a mutable and a plain style with the same
  // settings are equal; null is not.
  auto* style = dynamic_cast<const NSParagraphStyle*>(other);
  return style && style->lineSpacing_ == lineSpacing_ && style->paragraphSpacing_ == paragraphSpacing_ &&
         style->alignment_ == alignment_ && style->lineBreakMode_ == lineBreakMode_ &&
         style->firstLineHeadIndent_ == firstLineHeadIndent_;
}

std::shared_ptr<NSMutableParagraphStyle> NSParagraphStyle::mutableCopy() const {
  auto copy = std::make_shared<NSMutableParagraphStyle>();
  copy->setLineSpacing(lineSpacing_);
  copy->setParagraphSpacing(paragraphSpacing_);
  copy->setAlignment(alignment_);
  copy->setLineBreakMode(lineBreakMode_);
  copy->setFirstLineHeadIndent(firstLineHeadIndent_);
  return copy;
}
