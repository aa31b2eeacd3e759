#pragma once
// Buttons of navigation bars and toolbars: a title, an image, one of the
// system's standard items, or a custom view, with a target and an action
// sent when the button is tapped. The target is held weakly, as the
// platform's controls hold theirs.

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/CGGeometry.h"
#include "platform/foundation/NSObject.h"
#include "platform/ui/UIAccessibility.h"
#include "platform/ui/UIView.h"

class UIImage;

enum UIBarButtonItemStyle : long {
  UIBarButtonItemStylePlain = 0,
  UIBarButtonItemStyleBordered = 1,
  UIBarButtonItemStyleDone = 2,
};

enum UIBarButtonSystemItem : long {
  UIBarButtonSystemItemDone = 0,
  UIBarButtonSystemItemCancel = 1,
  UIBarButtonSystemItemEdit = 2,
  UIBarButtonSystemItemSave = 3,
  UIBarButtonSystemItemAdd = 4,
  UIBarButtonSystemItemFlexibleSpace = 5,
  UIBarButtonSystemItemFixedSpace = 6,
  UIBarButtonSystemItemCompose = 7,
  UIBarButtonSystemItemReply = 8,
  UIBarButtonSystemItemAction = 9,
  UIBarButtonSystemItemOrganize = 10,
  UIBarButtonSystemItemBookmarks = 11,
  UIBarButtonSystemItemSearch = 12,
  UIBarButtonSystemItemRefresh = 13,
  UIBarButtonSystemItemStop = 14,
  UIBarButtonSystemItemCamera = 15,
  UIBarButtonSystemItemTrash = 16,
  UIBarButtonSystemItemPlay = 17,
  UIBarButtonSystemItemPause = 18,
  UIBarButtonSystemItemRewind = 19,
  UIBarButtonSystemItemFastForward = 20,
  UIBarButtonSystemItemUndo = 21,
  UIBarButtonSystemItemRedo = 22,
  UIBarButtonSystemItemPageCurl = 23,
};

class UIBarButtonItem : public NSObject, public UIAccessibility {
 public:
  // Called with the item as sender.
  using Action = std::function<void(const id& sender)>;

  UIBarButtonItem() = default;
  NS_DECLARE_CLASS(UIBarButtonItem)

  static std::shared_ptr<UIBarButtonItem> itemWithTitle(std::string title, UIBarButtonItemStyle style,
                                                        const id& target, Action action);
  static std::shared_ptr<UIBarButtonItem> itemWithImage(std::shared_ptr<UIImage> image, UIBarButtonItemStyle style,
                                                        const id& target, Action action);
  static std::shared_ptr<UIBarButtonItem> itemWithSystemItem(UIBarButtonSystemItem item, const id& target,
                                                             Action action);
  static std::shared_ptr<UIBarButtonItem> itemWithCustomView(const UIViewPtr& view);

  // The selector forms: `(target->*method)(sender)`, with the target held weakly.
  template <class T>
  static Action actionFor(const std::shared_ptr<T>& target, void (T::*method)(const id& sender)) {
    std::weak_ptr<T> weak = target;
    return [weak, method](const id& sender) {
      if (auto strong = weak.lock()) (strong.get()->*method)(sender);
    };
  }
  template <class T>
  static std::shared_ptr<UIBarButtonItem> itemWithTitle(std::string title, UIBarButtonItemStyle style,
                                                        const std::shared_ptr<T>& target,
                                                        void (T::*method)(const id& sender)) {
    return itemWithTitle(std::move(title), style, target, actionFor(target, method));
  }
  template <class T>
  static std::shared_ptr<UIBarButtonItem> itemWithSystemItem(UIBarButtonSystemItem item,
                                                             const std::shared_ptr<T>& target,
                                                             void (T::*method)(const id& sender)) {
    return itemWithSystemItem(item, target, actionFor(target, method));
  }

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image);
  UIBarButtonItemStyle style() const { return style_; }
  void setStyle(UIBarButtonItemStyle style);
  bool isSystemItem() const { return isSystemItem_; }
  UIBarButtonSystemItem systemItem() const { return systemItem_; }
  const UIViewPtr& customView() const { return customView_; }
  void setCustomView(const UIViewPtr& view);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Points the item takes in a bar; 0 lets the bar size it.
  CGFloat width() const { return width_; }
  void setWidth(CGFloat width);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  id target() const { return target_.lock(); }
  void setTarget(const id& target) { target_ = target; }
  const Action& action() const { return action_; }
  void setAction(Action action) { action_ = std::move(action); }

  // What a tap does: sends the action when the item is enabled and has one.
  void performAction();

  // The title shown: the item's own, or the standard one of a system item
  // that shows text ("" for glyph and space items).
  std::string displayedTitle() const;
  bool isSpace() const {
    return isSystemItem_ &&
           (systemItem_ == UIBarButtonSystemItemFlexibleSpace || systemItem_ == UIBarButtonSystemItemFixedSpace);
  }

  // The bar showing the item re-lays itself out when the item changes.
  void setOwningBar(const std::weak_ptr<UIView>& bar) { owningBar_ = bar; }

 private:
  void changed();

  std::string title_;
  std::shared_ptr<UIImage> image_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStylePlain;
  bool isSystemItem_ = false;
  UIBarButtonSystemItem systemItem_ = UIBarButtonSystemItemDone;
  UIViewPtr customView_;
  bool enabled_ = true;
  CGFloat width_ = 0;
  int tag_ = 0;
  std::weak_ptr<NSObject> target_;
  Action action_;
  std::weak_ptr<UIView> owningBar_;
};
