/*
 * Finds what a bar shows by searching its direct subviews, telling them apart by dynamic type and
 * by comparison with the top item. Each lookup forces layout first, because the search sees just
 * the views that exist at that moment.
 */
#include "tests/support/ui/NavigationBarContents.h"

#include <algorithm>

#include "platform/ui/UINavigationItem.h"

namespace {

// Compares pointers, so a separate item with the same title does not match.
bool holds(const UINavigationItem::Items& items, const std::shared_ptr<UIBarButtonItem>& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Whether the view is one the top item brought along rather than one the bar made.
bool isItemsOwnView(const UINavigationItem& top, const UIViewPtr& view) {
  if (view == top.titleView()) return true;
  auto isCustom = [&](const auto& item) { return item->customView() == view; };
  return std::any_of(top.leftBarButtonItems().begin(), top.leftBarButtonItems().end(), isCustom) ||
         std::any_of(top.rightBarButtonItems().begin(), top.rightBarButtonItems().end(), isCustom);
}

}  // namespace

std::shared_ptr<BarItemView> backButtonView(UINavigationBar& bar) {
  bar.layoutIfNeeded();
  for (const auto& view : bar.subviews()) {
    auto button = std::dynamic_pointer_cast<BarItemView>(view);
    if (button && button->isBackButton()) return button;
  }
  return nullptr;
}

std::shared_ptr<UILabel> titleLabel(UINavigationBar& bar) {
  bar.layoutIfNeeded();
  auto top = bar.topItem();
  if (!top) return nullptr;
  for (const auto& view : bar.subviews()) {
    auto label = std::dynamic_pointer_cast<UILabel>(view);
    // A title view or custom view may itself be a UILabel, so labels the item supplied are passed
    // over.
    if (label && !isItemsOwnView(*top, view)) return label;
  }
  return nullptr;
}

std::vector<std::shared_ptr<BarItemView>> buttonViews(UINavigationBar& bar) {
  bar.layoutIfNeeded();
  auto top = bar.topItem();
  if (!top) return {};
  // The bar adds the views in the order of the items; the right-hand ones
  // run from the right edge inwards.
  std::vector<std::shared_ptr<BarItemView>> left, right;
  for (const auto& view : bar.subviews()) {
    auto button = std::dynamic_pointer_cast<BarItemView>(view);
    if (!button || button->isBackButton()) continue;
    if (holds(top->leftBarButtonItems(), button->item())) left.push_back(button);
    else if (holds(top->rightBarButtonItems(), button->item())) right.push_back(button);
  }
  // Right-hand items A, B stand on screen as B, A, so they are appended in reverse: left L with
  // right A, B gives L, B, A.
  left.insert(left.end(), right.rbegin(), right.rend());
  return left;
}
