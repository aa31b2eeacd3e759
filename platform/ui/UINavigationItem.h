#pragma once
// What a navigation bar shows for one level of a navigation stack: a title
// (or a title view), buttons on the left and right, and the back button that
// the next level shows to return here.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

class UINavigationItem : public NSObject {
 public:
  using Items = std::vector<std::shared_ptr<UIBarButtonItem>>;

  explicit UINavigationItem(std::string title = {}) : title_(std::move(title)) {}
  NS_DECLARE_CLASS(UINavigationItem)

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  // A line of text above the title; empty: none.
  const std::string& prompt() const { return prompt_; }
  void setPrompt(std::string prompt);
  const UIViewPtr& titleView() const { return titleView_; }
  void setTitleView(const UIViewPtr& view);

  // The button the next level's back button is made from; none: one with
  // this item's title.
  const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return backBarButtonItem_; }
  void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false);
  // Whether left buttons show beside the back button instead of replacing it.
  bool leftItemsSupplementBackButton() const { return leftItemsSupplementBackButton_; }
  void setLeftItemsSupplementBackButton(bool supplements);

  std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const { return left_.empty() ? nullptr : left_.front(); }
  void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
  const Items& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(Items items, bool animated = false);
  std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const { return right_.empty() ? nullptr : right_.front(); }
  void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
  // The first item is the right-most.
  const Items& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(Items items, bool animated = false);

  // The bar showing the item re-lays itself out when the item changes.
  void setOwningBar(const std::weak_ptr<UIView>& bar);

 private:
  void changed();

  std::string title_;
  std::string prompt_;
  UIViewPtr titleView_;
  std::shared_ptr<UIBarButtonItem> backBarButtonItem_;
  bool hidesBackButton_ = false;
  bool leftItemsSupplementBackButton_ = false;
  Items left_;
  Items right_;
  std::weak_ptr<UIView> owningBar_;
};
