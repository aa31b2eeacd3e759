/*
 * Lays out a column of buttons at the bottom of a dimming view that covers its host, and reports
 * which one was tapped. Titles are gathered by index first, and showInView turns them into a fresh
 * panel, so buttons_ mirrors the last panel built while buttonTitles_ may already hold more. A tap
 * goes through buttonTapped, which finds the index, tells the delegate and hands over to
 * dismissWithClickedButtonIndex for the will and did callbacks. Being shown means having a
 * superview; there is no separate flag to keep in step.
 */
#include "platform/ui/UIActionSheet.h"

#include <algorithm>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

namespace {

constexpr CGFloat kSheetMargin = 10;
constexpr CGFloat kSheetButtonHeight = 44;
constexpr CGFloat kButtonGap = 8;
constexpr CGFloat kCancelGap = 16;

}  // namespace

UIActionSheet::UIActionSheet(std::string title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
  // The order of these steps fixes the indices. With a destructive title, two others and a cancel
  // title they are 0, 1 and 2, and 3; without the destructive one the others start at 0.
  if (destructiveButtonTitle) destructiveButtonIndex_ = addButtonWithTitle(*destructiveButtonTitle);
  for (const auto& other : otherButtonTitles) {
    long index = addButtonWithTitle(other);
    if (firstOtherButtonIndex_ < 0) firstOtherButtonIndex_ = index;
  }
  if (cancelButtonTitle) cancelButtonIndex_ = addButtonWithTitle(*cancelButtonTitle);
  setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
}

long UIActionSheet::addButtonWithTitle(const std::string& title) {
  buttonTitles_.push_back(title);
  return numberOfButtons() - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttonTitles_[index] : std::string();
}

bool UIActionSheet::isDark() const {
  return style_ == UIActionSheetStyleBlackTranslucent || style_ == UIActionSheetStyleBlackOpaque;
}

void UIActionSheet::showInView(const UIViewPtr& view) {
  // The view must already be in a window; otherwise the sheet stays as it was, with no panel built
  // and no callback.
  if (!view || !view->window()) return;
  setFrame(view->bounds());
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  buildPanel(view->bounds());
  view->addSubview(self<UIView>());
  view->bringSubviewToFront(this);
}

void UIActionSheet::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>&, bool) {
  UIWindow* window = UIWindow::keyWindow();
  if (!window) return;
  showInView(window->self<UIView>());
}

void UIActionSheet::buildPanel(CGRect area) {
  if (panel_) panel_->removeFromSuperview();
  // Sized before any button is made, because place() stores by index and the cancel button is
  // placed last even when titles added later have higher indices.
  buttons_.assign(buttonTitles_.size(), nullptr);
  auto panel = std::make_shared<UIView>();
  panel->setBackgroundColor(isDark() ? UIColor::colorWithWhite(0.1, style_ == UIActionSheetStyleBlackOpaque ? 1 : 0.85)
                                     : UIColor::colorWithWhite(0.92, 1));
  const CGFloat width = area.size.width;
  const CGFloat buttonWidth = std::max<CGFloat>(0, width - 2 * kSheetMargin);
  CGFloat y = kSheetMargin;
  if (!title_.empty()) {
    auto label = std::make_shared<UILabel>();
    label->setText(title_);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(isDark() ? UIColor::whiteColor() : UIColor::darkGrayColor());
    label->setBackgroundColor(UIColor::clearColor());
    // The height of 10000 stands for no limit, so the title wraps to the button width and takes as
    // many lines as it needs.
    CGSize fitted = label->sizeThatFits(CGSizeMake(buttonWidth, 10000));
    label->setFrame(CGRectMake(kSheetMargin, y, buttonWidth, fitted.height));
    panel->addSubview(label);
    y += fitted.height + kButtonGap;
  }
  auto target = self<UIActionSheet>();
  // Adds one button at the current y and moves y past it and one gap, so the order of calls is the
  // order on screen.
  auto place = [&](long index) {
    auto button = std::make_shared<UIButton>(CGRectMake(kSheetMargin, y, buttonWidth, kSheetButtonHeight), UIButtonTypeSystem);
    button->setTitle(buttonTitles_[index], UIControlStateNormal);
    UIColorPtr titleColor = index == destructiveButtonIndex_ ? UIColor::colorWithRed(1, 0.23, 0.19, 1)
                            : isDark()                       ? UIColor::whiteColor()
                                                             : UIColor::colorWithRed(0, 0.48, 1, 1);
    button->setTitleColor(titleColor, UIControlStateNormal);
    button->setBackgroundColor(isDark() ? UIColor::colorWithWhite(index == cancelButtonIndex_ ? 0.3 : 0.22, 1)
                                        : UIColor::whiteColor());
    button->addTarget(target, &UIActionSheet::buttonTapped, UIControlEventTouchUpInside);
    panel->addSubview(button);
    buttons_[index] = button;
    y += kSheetButtonHeight + kButtonGap;
  };
  for (long index = 0; index < numberOfButtons(); ++index) {
    if (index != cancelButtonIndex_) place(index);
  }
  if (cancelButtonIndex_ >= 0) {
    // y already includes the ordinary gap of 8 after the last button, so adding the difference of
    // 8 gives 16 in all.
    y += kCancelGap - kButtonGap;
    place(cancelButtonIndex_);
  }
  // Swaps the trailing gap for the bottom margin. Two buttons and a cancel button without a title
  // leave y at 174, so the panel is 174 + 10 - 8 = 176 high. It is capped at the height of the
  // covered area.
  CGFloat height = std::min(y + kSheetMargin - kButtonGap, area.size.height);
  panel->setFrame(CGRectMake(0, area.size.height - height, width, height));
  panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  addSubview(panel);
  panel_ = panel;
}

void UIActionSheet::buttonTapped(UIButton* button) {
  auto found = std::find_if(buttons_.begin(), buttons_.end(), [button](const auto& b) { return b.get() == button; });
  if (found == buttons_.end()) return;
  long index = found - buttons_.begin();
  // The delegate may drop the last other reference to the sheet during its callback, and this
  // object is still used afterwards.
  auto keepAlive = self<UIActionSheet>();
  // If the delegate dismisses the sheet itself here, the call below finds it no longer visible and
  // does nothing, so the will and did callbacks are not repeated.
  if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(this, index);
  dismissWithClickedButtonIndex(index, true);
}

void UIActionSheet::dismissWithClickedButtonIndex(long buttonIndex, bool) {
  if (!isVisible()) return;
  auto keepAlive = self<UIActionSheet>();
  if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(this, buttonIndex);
  removeFromSuperview();
  // The delegate is fetched again because it may have been replaced or destroyed since the first
  // callback.
  if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(this, buttonIndex);
}

std::shared_ptr<UIButton> UIActionSheet::buttonAtIndex(long index) const {
  // Bounded by buttons_ rather than buttonTitles_: a title added while the sheet is shown has no
  // button until the next show.
  return isVisible() && index >= 0 && index < static_cast<long>(buttons_.size()) ? buttons_[index] : nullptr;
}
