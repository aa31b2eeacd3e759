#pragma once
// One line of editable text: it takes key input while it is the first
// responder (a tap makes it so), shows its placeholder in grey while empty,
// and bullets instead of the characters for secure entry.

#include <memory>
#include <string>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIKeyInput.h"

class UILabel;

inline constexpr unsigned UIControlEventEditingChanged = 1 << 17;

enum UITextAutocapitalizationType : long {
  UITextAutocapitalizationTypeNone = 0,
  UITextAutocapitalizationTypeWords = 1,
  UITextAutocapitalizationTypeSentences = 2,
  UITextAutocapitalizationTypeAllCharacters = 3,
};

enum UITextAutocorrectionType : long {
  UITextAutocorrectionTypeDefault = 0,
  UITextAutocorrectionTypeNo = 1,
  UITextAutocorrectionTypeYes = 2,
};

class UITextField : public UIControl, public UIKeyInput {
 public:
  explicit UITextField(CGRect frame = CGRectZero);
  NS_DECLARE_CLASS(UITextField)

  // Nothing until something is typed or set.
  NSStringPtr text() const { return text_; }
  void setText(const NSStringPtr& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  bool isSecureTextEntry() const { return secureTextEntry_; }
  void setSecureTextEntry(bool secure);
  UITextAutocapitalizationType autocapitalizationType() const { return autocapitalizationType_; }
  void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalizationType_ = type; }
  UITextAutocorrectionType autocorrectionType() const { return autocorrectionType_; }
  void setAutocorrectionType(UITextAutocorrectionType type) { autocorrectionType_ = type; }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

  bool hasText() const override { return text_ && !text_->description().empty(); }
  void insertText(const std::string& text) override;
  void deleteBackward() override;

  // The placeholder until there is text; the field's label for assistive
  // technology.
  std::string accessibilityLabel() const override { return placeholder_; }
  void layoutSubviews() override;

 private:
  void showContent();

  NSStringPtr text_;
  std::string placeholder_;
  bool secureTextEntry_ = false;
  UITextAutocapitalizationType autocapitalizationType_ = UITextAutocapitalizationTypeSentences;
  UITextAutocorrectionType autocorrectionType_ = UITextAutocorrectionTypeDefault;
  std::shared_ptr<UILabel> content_;
};
