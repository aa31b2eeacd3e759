#include "platform/ui/UIAlertView.h"

#include <algorithm>

#include "platform/ui/UIButton.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kPanelWidth = 270;
constexpr CGFloat kAlertMargin = 16;
constexpr CGFloat kAlertButtonHeight = 44;
constexpr CGFloat kTextFieldHeight = 30;

std::shared_ptr<UILabel> centredLabel(const std::string& text, const UIFontPtr& font, CGFloat top) {
  auto label = std::make_shared<UILabel>();
  label->setText(text);
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setTextAlignment(NSTextAlignmentCenter);
  CGSize fitted = label->sizeThatFits(CGSizeMake(kPanelWidth - 2 * kAlertMargin, 10000));
  label->setFrame(CGRectMake(kAlertMargin, top, kPanelWidth - 2 * kAlertMargin, fitted.height));
  return label;
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, const std::shared_ptr<UIAlertViewDelegate>& delegate,
                         std::optional<std::string> cancelButtonTitle)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
  setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

long UIAlertView::addButtonWithTitle(const std::string& title) {
  buttonTitles_.push_back(title);
  return numberOfButtons() - 1;
}

std::string UIAlertView::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttonTitles_[index] : std::string();
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
  style_ = style;
  if (style_ == UIAlertViewStylePlainTextInput && !textField_) textField_ = std::make_shared<UITextField>();
  if (style_ == UIAlertViewStyleDefault) textField_ = nullptr;
}

std::shared_ptr<UITextField> UIAlertView::textFieldAtIndex(long index) const { return index == 0 ? textField_ : nullptr; }

void UIAlertView::show() {
  UIWindow* window = UIWindow::keyWindow();
  if (!window) return;
  setFrame(window->bounds());
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  buildPanel(window->bounds());
  window->addSubview(self<UIView>());
  window->bringSubviewToFront(this);
  if (textField_) textField_->becomeFirstResponder();
}

void UIAlertView::buildPanel(CGRect area) {
  if (panel_) panel_->removeFromSuperview();
  buttons_.clear();
  auto panel = std::make_shared<UIView>();
  panel->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));
  CGFloat y = kAlertMargin;
  auto titleLabel = centredLabel(title_, UIFont::boldSystemFontOfSize(17), y);
  panel->addSubview(titleLabel);
  y += titleLabel->frame().size.height + 4;
  auto messageLabel = centredLabel(message_, UIFont::systemFontOfSize(13), y);
  panel->addSubview(messageLabel);
  y += messageLabel->frame().size.height + kAlertMargin;
  if (textField_) {
    textField_->setFrame(CGRectMake(kAlertMargin, y, kPanelWidth - 2 * kAlertMargin, kTextFieldHeight));
    panel->addSubview(textField_);
    y += kTextFieldHeight + kAlertMargin;
  }
  auto target = self<UIAlertView>();
  for (const std::string& title : buttonTitles_) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, y, kPanelWidth, kAlertButtonHeight), UIButtonTypeSystem);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
    button->addTarget(target, &UIAlertView::buttonTapped, UIControlEventTouchUpInside);
    panel->addSubview(button);
    buttons_.push_back(button);
    y += kAlertButtonHeight;
  }
  CGFloat height = std::min(y, area.size.height);
  panel->setFrame(CGRectMake((area.size.width - kPanelWidth) / 2, (area.size.height - height) / 2, kPanelWidth, height));
  panel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                             UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  addSubview(panel);
  panel_ = panel;
}

void UIAlertView::buttonTapped(UIButton* button) {
  auto found = std::find_if(buttons_.begin(), buttons_.end(), [button](const auto& b) { return b.get() == button; });
  if (found == buttons_.end()) return;
  long index = found - buttons_.begin();
  auto keepAlive = self<UIAlertView>();
  if (auto d = delegate()) d->alertViewClickedButtonAtIndex(this, index);
  dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long, bool) {
  if (textField_) textField_->resignFirstResponder();
  removeFromSuperview();
}

std::shared_ptr<UIButton> UIAlertView::buttonAtIndex(long index) const {
  return isVisible() && index >= 0 && index < static_cast<long>(buttons_.size()) ? buttons_[index] : nullptr;
}
