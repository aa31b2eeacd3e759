/*
 * Builds bar items and reports their changes to the bar that shows them. The factories fill the
 * fields of a new item directly, while the setters here store a value and then go through
 * changed(), which passes the owning bar to notifyBarItemsHost. A tap ends in performAction, and
 * displayedTitle picks the text to show.
 */
#include "platform/ui/UIBarButtonItem.h"

#include "platform/ui/internal/BarItemView.h"
#include "platform/foundation/NSClass.h"

NS_REGISTER_CLASS(NSClassDescription::of<UIBarButtonItem>());

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::itemWithTitle(std::string title, UIBarButtonItemStyle style,
                                                                const id& target, Action action) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->target_ = target;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::itemWithImage(std::shared_ptr<UIImage> image,
                                                                UIBarButtonItemStyle style, const id& target,
                                                                Action action) {
  auto item = itemWithTitle({}, style, target, std::move(action));
  item->image_ = std::move(image);
  return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItem systemItem,
                                                                     const id& target, Action action) {
  // Done alone gets the Done style; every other system item, spaces included, is Bordered. The
  // title stays unset because displayedTitle derives the text from systemItem_.
  auto item = itemWithTitle({}, systemItem == UIBarButtonSystemItemDone ? UIBarButtonItemStyleDone
                                                                        : UIBarButtonItemStyleBordered,
                            target, std::move(action));
  item->isSystemItem_ = true;
  item->systemItem_ = systemItem;
  return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::itemWithCustomView(const UIViewPtr& view) {
  auto item = std::make_shared<UIBarButtonItem>();
  item->customView_ = view;
  return item;
}

void UIBarButtonItem::setTitle(std::string title) {
  title_ = std::move(title);
  changed();
}

void UIBarButtonItem::setImage(std::shared_ptr<UIImage> image) {
  image_ = std::move(image);
  changed();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style) {
  style_ = style;
  changed();
}

void UIBarButtonItem::setCustomView(const UIViewPtr& view) {
  customView_ = view;
  changed();
}

void UIBarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed();
}

void UIBarButtonItem::setWidth(CGFloat width) {
  width_ = width;
  changed();
}

void UIBarButtonItem::changed() {
  // The reference to the bar is weak, so an item does not keep its bar alive.
  notifyBarItemsHost(owningBar_);
}

void UIBarButtonItem::performAction() {
  if (!enabled_ || !action_) return;
  // Holds the item for the length of the call: an action that makes the bar drop its items could
  // otherwise release the last reference and destroy action_ while it runs.
  auto keep = self<UIBarButtonItem>();
  action_(keep);
}

std::string UIBarButtonItem::displayedTitle() const {
  // A title set on a system item is stored but not shown; Add, for example, reaches the default
  // case and gives an empty string.
  if (!isSystemItem_) return title_;
  switch (systemItem_) {
    case UIBarButtonSystemItemDone: return "Done";
    case UIBarButtonSystemItemCancel: return "Cancel";
    case UIBarButtonSystemItemEdit: return "Edit";
    case UIBarButtonSystemItemSave: return "Save";
    case UIBarButtonSystemItemUndo: return "Undo";
    case UIBarButtonSystemItemRedo: return "Redo";
    default: return {};
  }
}
