/*
 * Shows the top item of a stack of navigation items as a row of subviews: back button, side
 * buttons, and a title or title view, with an optional prompt above. Changes to the items or the
 * tint only mark the bar through barItemsChanged; the next layoutSubviews then calls rebuild to
 * replace the subviews and places them. Layout walks the top item's button lists again and matches
 * them to the views rebuild made, so the two must treat the items in the same order. A back tap
 * asks the delegate before the bar pops anything itself.
 */
#include "platform/ui/UINavigationBar.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NSClass.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/internal/BarItemView.h"

NS_REGISTER_CLASS(NSClassDescription::of<UINavigationBar, UIView>());

namespace {
constexpr CGFloat kBarMargin = 8;
constexpr CGFloat kTitleFontSize = 17;
constexpr CGFloat kPromptHeight = 30;
constexpr CGFloat kPromptFontSize = 13;

// Places `view` `width` points wide at x: bar buttons take the bar's
// height, custom views keep theirs, centred.
// `top` is where the row of buttons begins, below a prompt.
void placeInBar(UIView& view, CGFloat x, CGFloat width, CGFloat barHeight, CGFloat top) {
  // In a row 44 high, a custom view 30 high keeps its height and starts 7 below `top`; one 60 high
  // is cut to 44.
  CGFloat height = dynamic_cast<BarItemView*>(&view) ? barHeight : std::min(view.frame().size.height, barHeight);
  view.setFrame(CGRectMake(x, top + (barHeight - height) / 2, width, height));
}

CGFloat widthInBar(const UIViewPtr& view) {
  if (auto itemView = std::dynamic_pointer_cast<BarItemView>(view)) return itemView->naturalWidth();
  // A custom view is as wide as its frame already is, so it needs its size before the bar lays it
  // out.
  return view->frame().size.width;
}

}  // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame), tintColor_(defaultBarTintColor()) {
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  setBackgroundColor(barBackgroundColor(barStyle_, nullptr));
}

void UINavigationBar::adopt(const std::shared_ptr<UINavigationItem>& item) {
  // Held weakly, because the bar owns its items and a strong pointer back would keep both alive
  // for good.
  item->setOwningBar(std::weak_ptr<UIView>(self<UIView>()));
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool) {
  // The old items are let go before the new ones are adopted, so an item in both lists ends up
  // owned by this bar. The list must hold no null entries.
  for (auto& item : items_) item->setOwningBar({});
  items_ = std::move(items);
  for (auto& item : items_) adopt(item);
  barItemsChanged();
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool) {
  if (!item) return;
  items_.push_back(item);
  adopt(item);
  barItemsChanged();
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool) {
  if (items_.size() < 2) return nullptr;
  auto item = items_.back();
  items_.pop_back();
  item->setOwningBar({});
  barItemsChanged();
  return item;
}

void UINavigationBar::setBarStyle(UIBarStyle style) {
  barStyle_ = style;
  setBackgroundColor(barBackgroundColor(barStyle_, barTintColor_));
}

void UINavigationBar::setTintColor(UIColorPtr color) {
  tintColor_ = color ? std::move(color) : defaultBarTintColor();
  barItemsChanged();
}

void UINavigationBar::setBarTintColor(UIColorPtr color) {
  barTintColor_ = std::move(color);
  setBackgroundColor(barBackgroundColor(barStyle_, barTintColor_));
}

void UINavigationBar::barItemsChanged() {
  // Only a mark, so several changes before the next layout cost one rebuild.
  needsRebuild_ = true;
  setNeedsLayout();
}

// Needs an item below the top one that the top item does not hide. Left buttons take the back
// button's place unless the item says they supplement it.
bool UINavigationBar::showsBackButton() const {
  auto top = topItem();
  if (!top || !backItem() || top->hidesBackButton()) return false;
  return top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton();
}

std::string UINavigationBar::backButtonTitle() const {
  if (!showsBackButton()) return {};
  auto back = backItem();
  if (back->backBarButtonItem() && !back->backBarButtonItem()->title().empty()) {
    return back->backBarButtonItem()->title();
  }
  return back->title().empty() ? "Back" : back->title();
}

void UINavigationBar::tapBackButton() {
  // The shared pointer keeps the item alive past the pop, as the delegate is still handed its raw
  // pointer afterwards.
  auto top = topItem();
  if (!showsBackButton()) return;
  // Holds the bar until the end, even if the delegate lets go of it.
  auto keep = self<UINavigationBar>();
  // A delegate that answers false may have done the popping itself, as UINavigationController
  // does; the bar then neither pops nor reports a pop.
  if (delegate_ && !delegate_->navigationBarShouldPopItem(this, top.get())) return;
  popNavigationItemAnimated(true);
  if (delegate_) delegate_->navigationBarDidPopItem(this, top.get());
}

void UINavigationBar::rebuild() {
  // Cleared first, so a change reported during the rebuild marks the bar again and is not lost.
  needsRebuild_ = false;
  // The old views leave before new ones are added. A custom view or title view can belong to both
  // the old and the new content, and removing it later would take it off again.
  if (backButton_) backButton_->removeFromSuperview();
  for (auto& view : leftViews_) view->removeFromSuperview();
  for (auto& view : rightViews_) view->removeFromSuperview();
  for (auto& view : customViews_) view->removeFromSuperview();
  if (titleLabel_) titleLabel_->removeFromSuperview();
  if (titleView_) titleView_->removeFromSuperview();
  if (promptLabel_) promptLabel_->removeFromSuperview();
  promptLabel_.reset();
  backButton_.reset();
  leftViews_.clear();
  rightViews_.clear();
  customViews_.clear();
  titleLabel_.reset();
  titleView_.reset();

  auto top = topItem();
  if (!top) return;
  if (!top->prompt().empty()) {
    promptLabel_ = makeLabel(top->prompt(), UIFont::systemFontOfSize(kPromptFontSize), UIColor::darkGrayColor());
  }
  if (showsBackButton()) {
    // The bar owns the button and the button its action, so a strong pointer here would form a
    // cycle.
    std::weak_ptr<UINavigationBar> weak = self<UINavigationBar>();
    backButton_ = std::make_shared<BarItemView>(backButtonTitle(), tintColor_, [weak] {
      if (auto bar = weak.lock()) bar->tapBackButton();
    });
    addSubview(backButton_);
  }
  // Custom views go into one list, kept only for their removal. The side lists hold just the plain
  // buttons, in item order, and layoutSubviews counts on that.
  auto makeViews = [this](const UINavigationItem::Items& items, std::vector<std::shared_ptr<BarItemView>>& views) {
    for (const auto& item : items) {
      if (item->customView()) {
        customViews_.push_back(item->customView());
        addSubview(item->customView());
      } else {
        auto view = std::make_shared<BarItemView>(item, tintColor_);
        views.push_back(view);
        addSubview(view);
      }
    }
  };
  makeViews(top->leftBarButtonItems(), leftViews_);
  makeViews(top->rightBarButtonItems(), rightViews_);
  if (top->titleView()) {
    // With a top item, either the title view or the title label is set, never both; layoutSubviews
    // uses the label without a check when there is no title view.
    titleView_ = top->titleView();
    addSubview(titleView_);
  } else {
    titleLabel_ = makeLabel(top->title(), UIFont::boldSystemFontOfSize(kTitleFontSize), UIColor::blackColor());
  }
}

void UINavigationBar::layoutSubviews() {
  if (needsRebuild_) rebuild();
  auto top = topItem();
  if (!top) return;
  const CGFloat width = bounds().size.width;
  const CGFloat promptHeight = promptLabel_ ? kPromptHeight : 0;
  const CGFloat height = std::max<CGFloat>(0, bounds().size.height - promptHeight);
  if (promptLabel_) promptLabel_->setFrame(CGRectMake(0, 0, width, promptHeight));

  CGFloat left = 0;
  if (backButton_) {
    CGFloat w = backButton_->naturalWidth();
    placeInBar(*backButton_, left, w, height, promptHeight);
    left += w;
  } else {
    left = kBarMargin;
  }
  // Places one side's items from the edge inwards and leaves `edge` at the inner end. On a bar 320
  // wide the right edge starts at 312, so buttons 50 and 40 wide go to x 262 and 222, the first
  // item outermost.
  auto placeSide = [&](const UINavigationItem::Items& items, bool fromRight, CGFloat& edge) {
    std::size_t plain = 0;
    for (const auto& item : items) {
      UIViewPtr view = item->customView();
      // `plain` counts only items without a custom view. An item that gains or loses one must
      // cause a rebuild first, or this index no longer fits the list.
      if (!view) view = (fromRight ? rightViews_ : leftViews_)[plain++];
      CGFloat w = widthInBar(view);
      if (fromRight) {
        edge -= w;
        placeInBar(*view, edge, w, height, promptHeight);
      } else {
        placeInBar(*view, edge, w, height, promptHeight);
        edge += w;
      }
    }
  };
  placeSide(top->leftBarButtonItems(), false, left);
  CGFloat right = width - kBarMargin;
  placeSide(top->rightBarButtonItems(), true, right);

  // The title sits in the middle of the bar when it fits between the
  // buttons, else in the middle of the room they leave.
  UIViewPtr title = titleView_ ? titleView_ : std::static_pointer_cast<UIView>(titleLabel_);
  CGFloat titleWidth = titleView_ ? titleView_->frame().size.width
                                  : std::ceil(titleLabel_->sizeThatFits(CGSizeMake(width, height)).width);
  // Say the bar is 320 wide, with a back button of 80 and a right button of 50: left is 80, right
  // is 262 and the room is 166. A title 100 wide is centred at 110. One 160 wide would start at 80
  // and is moved to 88. One 200 wide is cut to 166 and fills 88 to 254.
  CGFloat room = std::max<CGFloat>(0, right - left - 2 * kBarMargin);
  titleWidth = std::min(titleWidth, room);
  CGFloat x = (width - titleWidth) / 2;
  if (x < left + kBarMargin) x = left + kBarMargin;
  if (x + titleWidth > right - kBarMargin) x = right - kBarMargin - titleWidth;
  // The label can take the full height because it centres its own text.
  CGFloat titleHeight = titleView_ ? std::min(titleView_->frame().size.height, height) : height;
  title->setFrame(CGRectMake(x, promptHeight + (height - titleHeight) / 2, titleWidth, titleHeight));
}

std::shared_ptr<UILabel> UINavigationBar::makeLabel(const std::string& text, UIFontPtr font,
                                                    UIColorPtr colourOnDefaultStyle) {
  auto label = std::make_shared<UILabel>();
  label->setText(text);
  label->setFont(font);
  label->setTextColor(barStyle_ == UIBarStyleDefault ? colourOnDefaultStyle : UIColor::whiteColor());
  label->setBackgroundColor(UIColor::clearColor());
  label->setTextAlignment(NSTextAlignmentCenter);
  addSubview(label);
  return label;
}

CGSize UINavigationBar::sizeThatFits(CGSize size) const {
  auto top = topItem();
  // Asks the item and not promptLabel_, which may be out of date until the next rebuild. With a
  // prompt the height is 44 + 30 = 74.
  bool prompted = top && !top->prompt().empty();
  return CGSizeMake(size.width, kHeight + (prompted ? kPromptHeight : 0));
}

void UINavigationBar::drawRect(CGRect) { drawBarHairline(bounds(), false); }
