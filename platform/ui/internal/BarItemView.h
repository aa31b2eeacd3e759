#pragma once
// The view that stands for one button in a navigation bar or toolbar: the
// item's title as tinted text, its image, a drawn system glyph, or a back
// chevron with a title. A tap that ends inside it sends the item's action
// (or the bar's back action). Bars make these; nothing else needs them.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIView.h"

class UILabel;

// Colours both bars share: the buttons' default tint, and the background
// of a style unless a bar tint is set.
UIColorPtr defaultBarTintColor();
UIColorPtr barBackgroundColor(UIBarStyle style, const UIColorPtr& barTint);
// Draws the hairline that separates a bar from the content, along the
// bottom edge (or the top edge) of the bounds.
void drawBarHairline(CGRect bounds, bool atTop);

// Tells the bar that shows an item (held weakly) that the item changed.
void notifyBarItemsHost(const std::weak_ptr<UIView>& bar);

class BarItemView : public UIView {
 public:
  // A view for the item; its title or glyph is drawn in the tint colour.
  BarItemView(std::shared_ptr<UIBarButtonItem> item, UIColorPtr tint);
  // A back button: a chevron and the title; the tap calls `onTap`.
  BarItemView(std::string backTitle, UIColorPtr tint, std::function<void()> onTap);
  NS_DECLARE_CLASS(BarItemView)

  const std::shared_ptr<UIBarButtonItem>& item() const { return item_; }
  bool isBackButton() const { return isBack_; }
  // The text shown, for labels and tests.
  const std::string& text() const { return text_; }
  // The width that suits the content at the bar's height.
  CGFloat naturalWidth() const;

  // What a tap does.
  void tap();

  // The view speaks for its item: it answers the item's accessibility.
  bool isAccessibilityElement() const override;
  std::string accessibilityLabel() const override;

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
  void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

  static constexpr CGFloat kGlyphWidth = 30;
  static constexpr CGFloat kChevronWidth = 18;

 private:
  void makeLabel();
  bool enabled() const { return !item_ || item_->isEnabled(); }

  std::shared_ptr<UIBarButtonItem> item_;
  bool isBack_ = false;
  std::string text_;
  UIColorPtr tint_;
  std::function<void()> onTap_;
  std::shared_ptr<UILabel> label_;
};
