/*
 * Builds an alert panel in the middle of the key window, with scrolling texts, an optional text
 * field and a column of buttons. The titles are collected first, and each show measures and lays
 * out a new panel from them, whereas the text field lives on from one panel to the next. A tap is
 * matched to its index in buttons_, reported to the delegate and followed by dismissal. The alert
 * covers the window even when it is not modal; pointInside then decides which touches it takes.
 */
#include "platform/ui/UIAlertView.h"

#include <algorithm>

#include "platform/ui/UIButton.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kPanelWidth = 270;
constexpr CGFloat kAlertMargin = 16;
constexpr CGFloat kAlertButtonHeight = 44;
constexpr CGFloat kButtonTitlePadding = 10;
constexpr CGFloat kTextFieldHeight = 30;
// Between the panel and the screen's edges.
constexpr CGFloat kScreenMargin = 10;

std::shared_ptr<UILabel> centredLabel(const std::string& text, const UIFontPtr& font, CGFloat top) {
  auto label = std::make_shared<UILabel>();
  label->setText(text);
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setTextAlignment(NSTextAlignmentCenter);
  // The height of 10000 stands for no limit; the label wraps to 238 points, the panel's 270 less a
  // margin of 16 on each side.
  CGSize fitted = label->sizeThatFits(CGSizeMake(kPanelWidth - 2 * kAlertMargin, 10000));
  label->setFrame(CGRectMake(kAlertMargin, top, kPanelWidth - 2 * kAlertMargin, fitted.height));
  return label;
}

// A long title wraps over two lines, and its button grows to hold them.
std::shared_ptr<UIButton> alertButton(const std::string& title, CGFloat top) {
  auto button = std::make_shared<UIButton>(CGRectZero, UIButtonTypeSystem);
  button->setTitle(title, UIControlStateNormal);
  button->setTitleColor(UIColor::colorWithRed(0, 0.48, 1, 1), UIControlStateNormal);
  button->titleLabel()->setNumberOfLines(2);
  button->titleLabel()->setLineBreakMode(NSLineBreakByWordWrapping);
  button->setContentEdgeInsets(UIEdgeInsetsMake(0, kAlertMargin, 0, kAlertMargin));
  // Measured at the same 238 points that the content insets leave inside the full-width button, so
  // the measured wrapping matches the space it gets.
  const CGFloat titleHeight = button->titleLabel()->sizeThatFits(CGSizeMake(kPanelWidth - 2 * kAlertMargin, 0)).height;
  // A title 17 high needs 37 and gets the minimum of 44; one 34 high over two lines gets 54.
  button->setFrame(CGRectMake(0, top, kPanelWidth, std::max(kAlertButtonHeight, titleHeight + 2 * kButtonTitlePadding)));
  return button;
}

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, const std::shared_ptr<UIAlertViewDelegate>& delegate,
                         std::optional<std::string> cancelButtonTitle)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  // Added before any caller can add a button, so the cancel button, when there is one, has index
  // 0.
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
  // Setting the text style again keeps the existing field and what was typed in it; going back to
  // the default style drops both.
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
  // Comes after the alert is in the window, since a view outside a window cannot take the
  // keyboard.
  if (textField_) textField_->becomeFirstResponder();
}

// The title and message scroll within the room the text field and the
// buttons leave, so that however long the message, every button is on
// screen.
void UIAlertView::buildPanel(CGRect area) {
  if (panel_) panel_->removeFromSuperview();
  buttons_.clear();
  auto panel = std::make_shared<UIView>();
  panel->setBackgroundColor(UIColor::colorWithWhite(0.97, 1));

  auto texts = std::make_shared<UIScrollView>();
  texts->setAlwaysBounceVertical(false);
  // y runs down inside the scroll view here; further down it is reused as a position in the panel.
  CGFloat y = kAlertMargin;
  auto titleLabel = centredLabel(title_, UIFont::boldSystemFontOfSize(17), y);
  texts->addSubview(titleLabel);
  y += titleLabel->frame().size.height + 4;
  auto messageLabel = centredLabel(message_, UIFont::systemFontOfSize(13), y);
  texts->addSubview(messageLabel);
  const CGFloat textsHeight = y + messageLabel->frame().size.height + kAlertMargin;

  // The height of all that sits under the texts. It serves as a running top for the buttons too,
  // so their frames are at first relative to the bottom of the texts.
  CGFloat below = 0;
  if (textField_) below += kTextFieldHeight + kAlertMargin;
  auto target = self<UIAlertView>();
  for (const std::string& title : buttonTitles_) {
    auto button = alertButton(title, below);
    button->addTarget(target, &UIAlertView::buttonTapped, UIControlEventTouchUpInside);
    buttons_.push_back(button);
    below += button->frame().size.height;
  }
  // In a window 480 high with two buttons of 44, below is 88 and room is 480 - 20 - 88 = 372.
  // Texts 500 high are then shown in 372 points and scroll, and the panel is 460 high with 10 free
  // above and below.
  const CGFloat room = std::max<CGFloat>(0, area.size.height - 2 * kScreenMargin - below);
  const CGFloat shownTexts = std::min(textsHeight, room);
  texts->setFrame(CGRectMake(0, 0, kPanelWidth, shownTexts));
  // The content keeps the full height even when the frame is cut to the room, and that difference
  // is what makes it scroll.
  texts->setContentSize(CGSizeMake(kPanelWidth, textsHeight));
  panel->addSubview(texts);
  messageScrollView_ = texts;

  y = shownTexts;
  if (textField_) {
    textField_->setFrame(CGRectMake(kAlertMargin, y, kPanelWidth - 2 * kAlertMargin, kTextFieldHeight));
    // Adding the field to the new panel also takes it out of an earlier one, as a view has one
    // superview.
    panel->addSubview(textField_);
    y += kTextFieldHeight + kAlertMargin;
  }
  for (const auto& button : buttons_) {
    // Moves the button from its place relative to the texts to its place in the panel, now that
    // the shown height of the texts is known.
    button->setFrame(CGRectOffset(button->frame(), 0, shownTexts));
    panel->addSubview(button);
  }
  const CGFloat height = shownTexts + below;
  panel->setFrame(CGRectMake((area.size.width - kPanelWidth) / 2, (area.size.height - height) / 2, kPanelWidth, height));
  // All four margins flex, so the panel keeps its size and stays centred when the window changes
  // shape.
  panel->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                             UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
  addSubview(panel);
  panel_ = panel;
}

bool UIAlertView::pointInside(CGPoint point, UIEvent* event) const {
  if (modal_) return UIView::pointInside(point, event);
  // The frame of the panel and the point are both in the alert's own coordinates. Before the first
  // show there is no panel and no point is inside.
  return panel_ && CGRectContainsPoint(panel_->frame(), point);
}

void UIAlertView::buttonTapped(UIButton* button) {
  auto found = std::find_if(buttons_.begin(), buttons_.end(), [button](const auto& b) { return b.get() == button; });
  if (found == buttons_.end()) return;
  long index = found - buttons_.begin();
  // The delegate may release the alert in its callback, and the dismissal below still needs it.
  auto keepAlive = self<UIAlertView>();
  if (auto d = delegate()) d->alertViewClickedButtonAtIndex(this, index);
  dismissWithClickedButtonIndex(index, true);
}

void UIAlertView::dismissWithClickedButtonIndex(long, bool) {
  // Gives up the keyboard while the field is still in the window.
  if (textField_) textField_->resignFirstResponder();
  removeFromSuperview();
}

std::shared_ptr<UIButton> UIAlertView::buttonAtIndex(long index) const {
  // The panel's buttons stay in buttons_ after dismissal, so visibility is checked as well as the
  // range.
  return isVisible() && index >= 0 && index < static_cast<long>(buttons_.size()) ? buttons_[index] : nullptr;
}
