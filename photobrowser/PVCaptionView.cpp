#include "photobrowser/PVCaptionView.h"

#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

constexpr CGFloat kLabelPadding = 10;
constexpr int kMaxLines = 3;
constexpr CGFloat kUnlimitedHeight = 9999;

}  // namespace

PVCaptionView::PVCaptionView(const PVPhotoPtr& photo) : UIView(CGRectMake(0, 0, 320, 44)), photo_(photo) {
  setOpaque(false);
  setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
  setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth |
                      UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleTopMargin);
  setupCaption();
}

void PVCaptionView::setupCaption() {
  const CGSize size = bounds().size;
  label_ = std::make_shared<UILabel>(
      CGRectMake(kLabelPadding, 0, size.width - 2 * kLabelPadding, size.height));
  label_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  label_->setOpaque(false);
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setTextAlignment(NSTextAlignmentCenter);
  label_->setLineBreakMode(NSLineBreakByWordWrapping);
  label_->setNumberOfLines(kMaxLines);
  label_->setTextColor(UIColor::whiteColor());
  label_->setShadowColor(UIColor::blackColor());
  label_->setShadowOffset(CGSizeMake(1, 1));
  label_->setFont(UIFont::systemFontOfSize(17));
  if (photo_ && photo_->respondsToSelector(PVPhotoProtocol::kCaption)) {
    label_->setText(photo_->caption().value_or(" "));
  }
  addSubview(label_);
}

CGSize PVCaptionView::sizeThatFits(CGSize size) const {
  const UIFontPtr font = label_->font();
  const int lines = label_->numberOfLines();
  const CGFloat maxHeight = lines > 0 ? font->lineHeight() * lines : kUnlimitedHeight;
  const std::string text = label_->text() ? label_->text()->UTF8String() : std::string();
  const CGSize textSize = NSStringSizeWithFont(text, font, CGSizeMake(size.width - 2 * kLabelPadding, maxHeight),
                                               label_->lineBreakMode());
  return CGSizeMake(size.width, textSize.height + 2 * kLabelPadding);
}
