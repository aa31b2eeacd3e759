#pragma once
// Alert views: a modal message with a title and a column of buttons, shown
// over the key window. A tap on a button tells the delegate which button
// (by index, the cancel button first when there is one), then the alert
// goes away. A message taller than the screen scrolls within the alert;
// its buttons are always on screen.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIView.h"

class UIAlertView;
class UIButton;
class UIScrollView;
class UITextField;

enum UIAlertViewStyle { UIAlertViewStyleDefault, UIAlertViewStylePlainTextInput };

// Every operation is optional.
class UIAlertViewDelegate {
 public:
  virtual ~UIAlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) {}
};

class UIAlertView : public UIView {
 public:
  // Without a cancel title there is no cancel button (its index is -1).
  UIAlertView(std::string title, std::string message, const std::shared_ptr<UIAlertViewDelegate>& delegate,
              std::optional<std::string> cancelButtonTitle);
  NS_DECLARE_CLASS(UIAlertView)

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }

  // Held weakly.
  std::shared_ptr<UIAlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIAlertViewDelegate>& delegate) { delegate_ = delegate; }

  // Answers the new button's index. Buttons added while shown appear at the
  // next show.
  long addButtonWithTitle(const std::string& title);
  long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
  const std::vector<std::string>& buttonTitles() const { return buttonTitles_; }
  // "" outside the buttons.
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelButtonIndex_; }

  // With plain text input the alert shows a text field above its buttons,
  // which takes the keyboard while the alert is shown.
  UIAlertViewStyle alertViewStyle() const { return style_; }
  void setAlertViewStyle(UIAlertViewStyle style);
  // The text field (index 0) of an alert with text input; nothing otherwise.
  std::shared_ptr<UITextField> textFieldAtIndex(long index) const;

  // Puts the alert over the key window, covering it; without a key window
  // nothing is shown.
  void show();
  // A modal alert (the default) takes every touch of the window until it is
  // answered. One that is not takes only the touches on its panel: the rest
  // reach what lies under it, so that it keeps nobody from leaving a screen.
  bool isModal() const { return modal_; }
  void setModal(bool modal) { modal_ = modal; }
  bool pointInside(CGPoint point, UIEvent* event) const override;
  bool isVisible() const { return superview() != nullptr; }
  // Takes the alert away without asking the delegate.
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
  // The shown button of the index; nothing while not shown.
  std::shared_ptr<UIButton> buttonAtIndex(long index) const;
  // Where the shown title and message scroll; nothing while not shown.
  std::shared_ptr<UIScrollView> messageScrollView() const { return isVisible() ? messageScrollView_ : nullptr; }

 private:
  void buildPanel(CGRect area);
  void buttonTapped(UIButton* button);

  std::string title_;
  std::string message_;
  std::weak_ptr<UIAlertViewDelegate> delegate_;
  std::vector<std::string> buttonTitles_;
  long cancelButtonIndex_ = -1;
  UIAlertViewStyle style_ = UIAlertViewStyleDefault;
  bool modal_ = true;
  std::shared_ptr<UITextField> textField_;
  UIViewPtr panel_;
  std::shared_ptr<UIScrollView> messageScrollView_;
  std::vector<std::shared_ptr<UIButton>> buttons_;
};
