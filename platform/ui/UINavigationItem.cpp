/*
 * Holds what one navigation level shows and tells the bar showing it about changes. The content
 * setters store the new value first and then call changed(), which hands the owning bar to
 * notifyBarItemsHost. The single-button setters go through the list setters, so the two lists are
 * the only storage for side buttons.
 */
#include "platform/ui/UINavigationItem.h"

#include "platform/ui/internal/BarItemView.h"
#include "platform/foundation/NSClass.h"

NS_REGISTER_CLASS(NSClassDescription::of<UINavigationItem>());

void UINavigationItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void UINavigationItem::setPrompt(std::string prompt) {
  prompt_ = std::move(prompt);
  changed();
}

void UINavigationItem::setTitleView(const UIViewPtr& view) {
  titleView_ = view;
  changed();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  backBarButtonItem_ = std::move(item);
  changed();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) {
  hidesBackButton_ = hides;
  changed();
}

void UINavigationItem::setLeftItemsSupplementBackButton(bool supplements) {
  leftItemsSupplementBackButton_ = supplements;
  changed();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
  // No item becomes an empty list rather than a list holding null, since the list setter calls
  // through every entry.
  setLeftBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void UINavigationItem::setLeftBarButtonItems(Items items, bool) {
  left_ = std::move(items);
  // Buttons set after the item got its bar must be given that bar here; setOwningBar only reached
  // the earlier ones.
  for (auto& item : left_) item->setOwningBar(owningBar_);
  changed();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
  setRightBarButtonItems(item ? Items{std::move(item)} : Items{}, animated);
}

void UINavigationItem::setRightBarButtonItems(Items items, bool) {
  right_ = std::move(items);
  for (auto& item : right_) item->setOwningBar(owningBar_);
  changed();
}

void UINavigationItem::setOwningBar(const std::weak_ptr<UIView>& bar) {
  owningBar_ = bar;
  for (auto& item : left_) item->setOwningBar(bar);
  for (auto& item : right_) item->setOwningBar(bar);
  if (backBarButtonItem_) backBarButtonItem_->setOwningBar(bar);
}

void UINavigationItem::changed() {
  notifyBarItemsHost(owningBar_);
}
