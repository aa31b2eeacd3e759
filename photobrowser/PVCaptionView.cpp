#include "photobrowser/PVCaptionView.h"

#include <string>

#include "platform/graphics/NSStringDrawing.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

constexpr CGFloat kLabelPadding = 10;
constexpr int kMaxLines = 3;
constexpr CGFloat kUnlimitedHeight = 9999;
// More characters than the caption's lines can show on any screen of this
// platform (a line is at most a few hundred points wide, and no letter of
// the caption's font is narrower than a point, marks aside).
constexpr std::size_t kMaxShownCharacters = kMaxLines * 1024;

// The caption cut after what its lines can show: text is laid out whole,
// and a caption of one endless word would otherwise cost its whole length
// at every layout, though only its first lines are ever seen.
std::string shownPart(const std::string& caption) {
  std::size_t characters = 0;
  for (std::size_t at = 0; at < caption.size(); ++at) {
    const bool startsCharacter = (static_cast<unsigned char>(caption[at]) & 0xc0) != 0x80;
    if (startsCharacter && ++characters > kMaxShownCharacters) return caption.substr(0, at);
  }
  return caption;
}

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
    label_->setText(shownPart(photo_->caption().value_or(" ")));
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
