#pragma once
// Action sheets: a column of choices that slides up from the bottom of a
// view (the destructive button first, then the other buttons, the cancel
// button last, set apart), over a dimmed copy of what it covers. A tap on a
// button tells the delegate which one (by index), then the sheet goes away
// and the delegate hears that it will and did go.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UIView.h"

class UIActionSheet;
class UIBarButtonItem;
class UIButton;
class UILabel;

// Every operation is optional.
class UIActionSheetDelegate {
 public:
  virtual ~UIActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(UIActionSheet* actionSheet, long buttonIndex) {}
  virtual void actionSheetWillDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) {}
  virtual void actionSheetDidDismissWithButtonIndex(UIActionSheet* actionSheet, long buttonIndex) {}
};

enum UIActionSheetStyle : long {
  UIActionSheetStyleAutomatic = -1,
  UIActionSheetStyleDefault = 0,
  UIActionSheetStyleBlackTranslucent = 2,
  UIActionSheetStyleBlackOpaque = 1,
};

class UIActionSheet : public UIView {
 public:
  // A button index is -1 when the sheet has no such button.
  UIActionSheet(std::string title, const std::shared_ptr<UIActionSheetDelegate>& delegate,
                std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                const std::vector<std::string>& otherButtonTitles);
  NS_DECLARE_CLASS(UIActionSheet)

  const std::string& title() const { return title_; }
  // Held weakly.
  std::shared_ptr<UIActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<UIActionSheetDelegate>& delegate) { delegate_ = delegate; }
  UIActionSheetStyle actionSheetStyle() const { return style_; }
  void setActionSheetStyle(UIActionSheetStyle style) { style_ = style; }

  // Answers the new button's index (the last one); the cancel button still
  // shows at the bottom. Buttons added while shown appear at the next show.
  long addButtonWithTitle(const std::string& title);
  long numberOfButtons() const { return static_cast<long>(buttonTitles_.size()); }
  // "" outside the buttons.
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelButtonIndex_; }
  long destructiveButtonIndex() const { return destructiveButtonIndex_; }
  long firstOtherButtonIndex() const { return firstOtherButtonIndex_; }

  // Covers the view (a view out of any window shows nothing).
  void showInView(const UIViewPtr& view);
  // Covers the key window, where the bar holding the item is.
  void showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool animated);
  bool isVisible() const { return superview() != nullptr; }
  // Takes the sheet away as if the button were tapped, without the tap's
  // own callback; nothing when the sheet is not shown.
  void dismissWithClickedButtonIndex(long buttonIndex, bool animated);
  // The shown button of the index; nothing while not shown.
  std::shared_ptr<UIButton> buttonAtIndex(long index) const;

 private:
  void buildPanel(CGRect area);
  void buttonTapped(UIButton* button);
  bool isDark() const;

  std::string title_;
  std::weak_ptr<UIActionSheetDelegate> delegate_;
  UIActionSheetStyle style_ = UIActionSheetStyleAutomatic;
  std::vector<std::string> buttonTitles_;
  long cancelButtonIndex_ = -1;
  long destructiveButtonIndex_ = -1;
  long firstOtherButtonIndex_ = -1;
  UIViewPtr panel_;
  std::vector<std::shared_ptr<UIButton>> buttons_;
};
