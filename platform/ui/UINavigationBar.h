#pragma once
// The bar along the top of a navigation stack: the top item's title in the
// middle, its buttons at the sides, and a back button titled after the item
// below (its back button's title, else its title, else "Back") unless the
// top item hides it or has left buttons that replace it. A top item with a
// prompt shows it in a strip above that row.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/BarItemsHost.h"
#include "platform/ui/UIBarStyle.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"

class UINavigationBar;
class UILabel;
class BarItemView;

// Every operation is optional.
class UINavigationBarDelegate {
 public:
  virtual ~UINavigationBarDelegate() = default;
  // Asked when the back button is tapped: YES lets the bar pop its top item.
  virtual bool navigationBarShouldPopItem(UINavigationBar* bar, UINavigationItem* item) { return true; }
  virtual void navigationBarDidPopItem(UINavigationBar* bar, UINavigationItem* item) {}
};

class UINavigationBar : public UIView, public BarItemsHost {
 public:
  static constexpr CGFloat kHeight = 44;

  explicit UINavigationBar(CGRect frame = CGRectMake(0, 0, 320, kHeight));
  NS_DECLARE_CLASS(UINavigationBar)

  const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool animated = false);
  void pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated = false);
  // Pops the top item (never the last one); answers it.
  std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated = false);
  std::shared_ptr<UINavigationItem> topItem() const { return items_.empty() ? nullptr : items_.back(); }
  std::shared_ptr<UINavigationItem> backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
  }

  void setDelegate(UINavigationBarDelegate* delegate) { delegate_ = delegate; }
  UINavigationBarDelegate* delegate() const { return delegate_; }

  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  // The colour of the buttons' titles and glyphs.
  UIColorPtr tintColor() const { return tintColor_; }
  void setTintColor(UIColorPtr color);
  // The bar's background; none: the style's own.
  UIColorPtr barTintColor() const { return barTintColor_; }
  void setBarTintColor(UIColorPtr color);

  // The title the back button shows for the current items ("" when none).
  std::string backButtonTitle() const;
  // As a tap on the back button.
  void tapBackButton();

  void layoutSubviews() override;
  // The bar's own height, taller by a strip when the top item has a prompt.
  CGSize sizeThatFits(CGSize size) const override;
  void drawRect(CGRect rect) override;
  void barItemsChanged() override;

 private:
  void rebuild();
  void adopt(const std::shared_ptr<UINavigationItem>& item);
  bool showsBackButton() const;
  // A centred label of the bar, added to it; white on the dark styles.
  std::shared_ptr<UILabel> makeLabel(const std::string& text, UIFontPtr font, UIColorPtr colourOnDefaultStyle);

  std::vector<std::shared_ptr<UINavigationItem>> items_;
  UINavigationBarDelegate* delegate_ = nullptr;
  UIBarStyle barStyle_ = UIBarStyleDefault;
  bool translucent_ = true;
  UIColorPtr tintColor_;
  UIColorPtr barTintColor_;
  bool needsRebuild_ = true;
  std::shared_ptr<BarItemView> backButton_;
  std::vector<std::shared_ptr<BarItemView>> leftViews_;
  std::vector<std::shared_ptr<BarItemView>> rightViews_;
  std::vector<UIViewPtr> customViews_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UILabel> promptLabel_;
  UIViewPtr titleView_;
};
