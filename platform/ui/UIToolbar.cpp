/*
 * Shows bar button items in a row, with flexible spaces sharing the leftover width. Changes to the
 * items or the tint just mark the views as stale; the next layout pass rebuilds them and then
 * places them. itemViews_ runs parallel to items_, which the layout and viewForItem() rely on.
 */
#include "platform/ui/UIToolbar.h"

#include <algorithm>

#include "platform/foundation/NSClass.h"
#include "platform/ui/internal/BarItemView.h"

NS_REGISTER_CLASS(NSClassDescription::of<UIToolbar, UIView>());

namespace {
constexpr CGFloat kMargin = 8;
constexpr CGFloat kSpacing = 8;
}  // namespace

UIToolbar::UIToolbar(CGRect frame) : UIView(frame), tintColor_(defaultBarTintColor()) {
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
  setBackgroundColor(barBackgroundColor(barStyle_, nullptr));
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
  // Old items are released before the new ones are claimed, so an item in both lists ends up owned
  // by this bar.
  for (auto& item : items_) item->setOwningBar({});
  items_ = std::move(items);
  for (auto& item : items_) item->setOwningBar(std::weak_ptr<UIView>(self<UIView>()));
  barItemsChanged();
}

void UIToolbar::setBarStyle(UIBarStyle style) {
  barStyle_ = style;
  setBackgroundColor(barBackgroundColor(barStyle_, barTintColor_));
}

void UIToolbar::setTintColor(UIColorPtr color) {
  // Null brings back the default tint. Item views take their colour when made, so they must be
  // rebuilt.
  tintColor_ = color ? std::move(color) : defaultBarTintColor();
  barItemsChanged();
}

void UIToolbar::setBarTintColor(UIColorPtr color) {
  barTintColor_ = std::move(color);
  setBackgroundColor(barBackgroundColor(barStyle_, barTintColor_));
}

void UIToolbar::barItemsChanged() {
  needsRebuild_ = true;
  setNeedsLayout();
}

UIViewPtr UIToolbar::viewForItem(const UIBarButtonItem* item) {
  // Brings itemViews_ up to date first; after setItems() it still matches the old items until a
  // layout pass. A space has no view, so the result for it is null.
  layoutIfNeeded();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return itemViews_[i];
  }
  return nullptr;
}

void UIToolbar::rebuild() {
  needsRebuild_ = false;
  for (auto& view : itemViews_) {
    if (view) view->removeFromSuperview();
  }
  itemViews_.clear();
  for (const auto& item : items_) {
    UIViewPtr view;
    if (item->customView()) view = item->customView();
    else if (!item->isSpace()) view = std::make_shared<BarItemView>(item, tintColor_);
    if (view) addSubview(view);
    // Pushed even when null, as for a space, to keep the indexes in step with items_.
    itemViews_.push_back(view);
  }
}

void UIToolbar::layoutSubviews() {
  if (needsRebuild_) rebuild();
  const CGSize size = bounds().size;
  std::vector<CGFloat> widths(items_.size(), 0);
  CGFloat used = 0;
  int flexible = 0;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const auto& item = items_[i];
    if (item->isSpace() && item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
      ++flexible;
      continue;
    }
    if (item->isSpace()) widths[i] = item->width();
    else if (auto itemView = std::dynamic_pointer_cast<BarItemView>(itemViews_[i])) widths[i] = itemView->naturalWidth();
    else widths[i] = itemViews_[i]->frame().size.width;
    used += widths[i];
  }
  if (items_.size() > 1) used += kSpacing * (items_.size() - 1);
  // Two 40 point buttons around a flexible space use 80 + 16 = 96, so a 320 point bar has 320 - 16
  // - 96 = 208 to spare. When the items do not fit, this is zero and they run on past the right
  // margin.
  const CGFloat spare = std::max<CGFloat>(0, size.width - 2 * kMargin - used);
  CGFloat x = kMargin;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i]->isSpace() && items_[i]->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
      // The divisor cannot be zero: this item was itself counted in the first loop.
      widths[i] = spare / flexible;
    }
    if (const auto& view = itemViews_[i]) {
      // Button views fill the bar's height, while custom views keep their own, up to the bar's,
      // and are centred.
      CGFloat height = std::dynamic_pointer_cast<BarItemView>(view) ? size.height
                                                                     : std::min(view->frame().size.height, size.height);
      view->setFrame(CGRectMake(x, (size.height - height) / 2, widths[i], height));
    }
    x += widths[i] + kSpacing;
  }
}

void UIToolbar::drawRect(CGRect) { drawBarHairline(bounds(), true); }
