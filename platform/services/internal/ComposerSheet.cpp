/*
 * Builds and lays out the view of a composer screen. The constructor makes the bar, its two
 * buttons and the body label, which last as long as the view, while showFields makes the header
 * lines anew on each call. It only marks the view for layout; layoutSubviews then stacks bar,
 * header lines and body from the current bounds, so a resize and a change of content share one
 * path.
 */
#include "platform/services/internal/ComposerSheet.h"

#include <algorithm>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"

namespace {

constexpr CGFloat kMargin = 15;
constexpr CGFloat kFieldHeight = 44;
constexpr CGFloat kFontSize = 15;

// The separator goes in only once there is text before it: "a@x" and "b@y" give "a@x, b@y", and no
// values give an empty text.
std::string joined(const std::vector<std::string>& values) {
  std::string text;
  for (const auto& value : values) {
    if (!text.empty()) text += ", ";
    text += value;
  }
  return text;
}

std::shared_ptr<UILabel> lineLabel() {
  auto label = std::make_shared<UILabel>();
  label->setFont(UIFont::systemFontOfSize(kFontSize));
  label->setIsAccessibilityElement(true);
  return label;
}

std::shared_ptr<UIBarButtonItem> accessible(std::shared_ptr<UIBarButtonItem> item, std::string label) {
  item->setIsAccessibilityElement(true);
  item->setAccessibilityLabel(std::move(label));
  return item;
}

}  // namespace

ComposerSheet::ComposerSheet(CGRect frame, const id& target, UIBarButtonItem::Action cancel,
                             UIBarButtonItem::Action send)
    : UIView(frame),
      cancelButton_(accessible(
          UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemCancel, target, std::move(cancel)), "Cancel")),
      sendButton_(accessible(UIBarButtonItem::itemWithTitle("Send", UIBarButtonItemStyleDone, target, std::move(send)),
                             "Send")),
      item_(std::make_shared<UINavigationItem>()),
      bar_(std::make_shared<UINavigationBar>(CGRectMake(0, 0, frame.size.width, UINavigationBar::kHeight))),
      bodyLabel_(lineLabel()) {
  setBackgroundColor(UIColor::whiteColor());
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  item_->setLeftBarButtonItem(cancelButton_);
  item_->setRightBarButtonItem(sendButton_);
  bar_->setItems({item_});
  addSubview(bar_);
  // Zero sets no limit on the number of lines, so a long body can wrap.
  bodyLabel_->setNumberOfLines(0);
  addSubview(bodyLabel_);
}

void ComposerSheet::setTitle(std::string title) { item_->setTitle(std::move(title)); }

void ComposerSheet::disableButtons() {
  cancelButton_->setEnabled(false);
  sendButton_->setEnabled(false);
}

void ComposerSheet::showFields(const std::vector<Field>& fields, const std::string& body) {
  // The view holds its subviews too, so emptying the vector alone would leave the old lines on the
  // screen.
  for (const auto& label : fieldLabels_) label->removeFromSuperview();
  fieldLabels_.clear();
  for (const auto& field : fields) {
    auto label = lineLabel();
    // A field without values still gets its line, with nothing after the colon.
    const std::string line = field.name + ": " + joined(field.values);
    label->setText(line);
    label->setAccessibilityLabel(line);
    addSubview(label);
    fieldLabels_.push_back(std::move(label));
  }
  bodyLabel_->setText(body);
  bodyLabel_->setAccessibilityLabel(body);
  setNeedsLayout();
  setNeedsDisplay();
}

void ComposerSheet::layoutSubviews() {
  const CGSize size = bounds().size;
  bar_->setFrame(CGRectMake(0, 0, size.width, UINavigationBar::kHeight));
  CGFloat top = UINavigationBar::kHeight;
  // Without the lower bound, a view narrower than both margins together (30) would give the labels
  // a negative width.
  const CGFloat width = std::max<CGFloat>(0, size.width - 2 * kMargin);
  for (const auto& label : fieldLabels_) {
    label->setFrame(CGRectMake(kMargin, top, width, kFieldHeight));
    top += kFieldHeight;
  }
  // The body gets the height its text needs, cut to what is left below the header lines. With 200
  // left, a text needing 60 gets 60 and one needing 350 gets 200; with no room left it gets 0.
  const CGFloat bodyHeight = bodyLabel_->sizeThatFits(CGSizeMake(width, 0)).height;
  bodyLabel_->setFrame(
      CGRectMake(kMargin, top + kMargin, width, std::clamp<CGFloat>(size.height - top - kMargin, 0, bodyHeight)));
}
