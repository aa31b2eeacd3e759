/*
 * Keeps the text and shows it through a single label that fills the field. Each change to text,
 * placeholder or secure entry ends in showContent(), which chooses what the label displays. Typed
 * edits go through setText() and then send the editing-changed event, while a direct setText()
 * sends none.
 */
#include "platform/ui/UITextField.h"

#include "platform/graphics/UIColor.h"
#include "platform/ui/UILabel.h"

namespace {

constexpr const char kBullet[] = "\u2022";

// Characters, not bytes: a UTF-8 lead byte starts each.
std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

UITextField::UITextField(CGRect frame) : UIControl(frame) {
  setIsAccessibilityElement(true);
  content_ = std::make_shared<UILabel>(bounds());
  // Lets touches reach the field rather than the label, so that a tap can make it first responder.
  content_->setUserInteractionEnabled(false);
  addSubview(content_);
  // Must come after the label is made, since showContent() uses it unchecked.
  showContent();
}

void UITextField::setText(const NSStringPtr& text) {
  text_ = text;
  showContent();
}

void UITextField::setPlaceholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  showContent();
}

void UITextField::setSecureTextEntry(bool secure) {
  secureTextEntry_ = secure;
  showContent();
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  UIControl::touchesEnded(touches, event);
  becomeFirstResponder();
}

void UITextField::insertText(const std::string& text) {
  // One line: the Return key's line break is not part of the text.
  if (text == "\n") return;
  setText(NSStr((text_ ? text_->description() : std::string()) + text));
  sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::deleteBackward() {
  if (!hasText()) return;
  std::string value = text_->description();
  // Steps back over UTF-8 continuation bytes to the lead byte, so no partial character is left.
  // For "é", the bytes C3 A9, end goes from 1 to 0 and both bytes go.
  std::size_t end = value.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  setText(NSStr(value.substr(0, end)));
  sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::layoutSubviews() {
  UIControl::layoutSubviews();
  content_->setFrame(bounds());
}

void UITextField::showContent() {
  if (!hasText()) {
    content_->setText(placeholder_);
    content_->setTextColor(UIColor::grayColor());
    return;
  }
  std::string shown = text_->description();
  if (secureTextEntry_) {
    std::string bullets;
    // Counts characters so the bullets match what was typed: "abé" is four bytes but gives three
    // bullets.
    for (std::size_t i = characterCount(shown); i > 0; --i) bullets += kBullet;
    shown = bullets;
  }
  content_->setText(shown);
  content_->setTextColor(UIColor::blackColor());
}
