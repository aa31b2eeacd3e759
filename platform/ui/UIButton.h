/*
 * Holds a title, title colour, image and background image per control state and answers which of
 * them apply now. The current accessors pass UIControl's state() to the per-state getters, so
 * their answers follow the enabled, selected and highlighted flags and are not cached. The label
 * and image view live beside those tables, and the overridden operations tie the button into the
 * control's state changes and the view's layout and drawing.
 */
#pragma once
// Buttons: a control showing a title and an image (and a background image)
// chosen by its state, laid out side by side in the middle of the button.
// A state without its own value shows the normal state's.

#include <map>

#include "platform/ui/UIControl.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

enum UIButtonType : int {
  UIButtonTypeCustom = 0,
  UIButtonTypeSystem = 1,
  UIButtonTypeDetailDisclosure = 2,
  UIButtonTypeInfoLight = 3,
  UIButtonTypeInfoDark = 4,
  UIButtonTypeContactAdd = 5,
  // Shares the value 1 with the system type, so buttonType() cannot tell the two apart and a
  // switch cannot list both.
  UIButtonTypeRoundedRect = UIButtonTypeSystem,
};

class UIButton : public UIControl {
 public:
  explicit UIButton(CGRect frame = CGRectZero, UIButtonType type = UIButtonTypeCustom);
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
  NS_DECLARE_CLASS(UIButton)

  UIButtonType buttonType() const { return type_; }

  void setTitle(const std::string& title, UIControlState state);
  void setTitle(const NSStringPtr& title, UIControlState state);
  NSStringPtr titleForState(UIControlState state) const;
  void setTitleColor(const UIColorPtr& color, UIControlState state);
  UIColorPtr titleColorForState(UIControlState state) const;
  void setImage(const UIImagePtr& image, UIControlState state);
  UIImagePtr imageForState(UIControlState state) const;
  void setBackgroundImage(const UIImagePtr& image, UIControlState state);
  UIImagePtr backgroundImageForState(UIControlState state) const;

  // state() can combine flags: a selected button under a finger asks for 1 | 4 = 5, which is
  // neither state alone.
  NSStringPtr currentTitle() const { return titleForState(state()); }
  UIColorPtr currentTitleColor() const { return titleColorForState(state()); }
  UIImagePtr currentImage() const { return imageForState(state()); }
  UIImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

  // The views showing the current title and image.
  std::shared_ptr<UILabel> titleLabel() const { return titleLabel_; }
  std::shared_ptr<UIImageView> imageView() const { return imageView_; }

  UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets insets);
  UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets);
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  // Disabling also clears the highlight inside UIControl::setEnabled, without a call to
  // setHighlighted, so one call here can change two state bits.
  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  // UIControl's touch handling calls this virtually, so it runs during touches as well as from
  // callers.
  void setHighlighted(bool highlighted) override;

  CGSize sizeThatFits(CGSize size) const override;
  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  template <class T>
  static T lookup(const std::map<unsigned, T>& values, UIControlState state);
  void updateContent();

  UIButtonType type_;
  // Keyed by raw state bits so that a combined state can have its own entry. The four tables are
  // independent: a state may have a title but no image.
  std::map<unsigned, NSStringPtr> titles_;
  std::map<unsigned, UIColorPtr> titleColors_;
  std::map<unsigned, UIImagePtr> images_;
  std::map<unsigned, UIImagePtr> backgroundImages_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UIEdgeInsets contentEdgeInsets_;
  UIEdgeInsets titleEdgeInsets_;
  UIEdgeInsets imageEdgeInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};
