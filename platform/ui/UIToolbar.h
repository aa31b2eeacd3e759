#pragma once
// A bar of buttons along the bottom edge: items laid out left to right,
// flexible spaces sharing what is left over.

#include <memory>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/ui/BarItemsHost.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UIView.h"

class UIToolbar : public UIView, public BarItemsHost {
 public:
  static constexpr CGFloat kHeight = 44;

  explicit UIToolbar(CGRect frame = CGRectMake(0, 0, 320, kHeight));
  NS_DECLARE_CLASS(UIToolbar)

  const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);

  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  UIColorPtr tintColor() const { return tintColor_; }
  void setTintColor(UIColorPtr color);
  UIColorPtr barTintColor() const { return barTintColor_; }
  void setBarTintColor(UIColorPtr color);

  // The view standing for an item after a layout pass (custom views stand
  // for themselves and are not BarItemViews); none for spaces.
  UIViewPtr viewForItem(const UIBarButtonItem* item);

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;
  void barItemsChanged() override;

 private:
  void rebuild();

  std::vector<std::shared_ptr<UIBarButtonItem>> items_;
  std::vector<UIViewPtr> itemViews_;  // one per item, none for spaces
  UIBarStyle barStyle_ = UIBarStyleDefault;
  bool translucent_ = true;
  UIColorPtr tintColor_;
  UIColorPtr barTintColor_;
  bool needsRebuild_ = true;
};
