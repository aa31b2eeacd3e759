#pragma once
// One row of a table: a content view holding a text label (and, by style, a
// detail label) and an image view, an accessory at the right edge, a
// separator line along the bottom, and a selected look.

#include <memory>
#include <string>

#include "platform/ui/UIView.h"

class UILabel;
class UIImageView;

enum UITableViewCellStyle : long {
  UITableViewCellStyleDefault = 0,
  // Detail text right-aligned on the same line.
  UITableViewCellStyleValue1 = 1,
  // A small blue title left of the detail text.
  UITableViewCellStyleValue2 = 2,
  // Detail text under the text.
  UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellAccessoryType : long {
  UITableViewCellAccessoryNone = 0,
  UITableViewCellAccessoryDisclosureIndicator = 1,
  UITableViewCellAccessoryDetailDisclosureButton = 2,
  UITableViewCellAccessoryCheckmark = 3,
};

enum UITableViewCellSelectionStyle : long {
  UITableViewCellSelectionStyleNone = 0,
  UITableViewCellSelectionStyleBlue = 1,
  UITableViewCellSelectionStyleGray = 2,
  UITableViewCellSelectionStyleDefault = 3,
};

class UITableViewCell : public UIView {
 public:
  static constexpr CGFloat kDefaultHeight = 44;

  explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyleDefault,
                           std::string reuseIdentifier = {});
  NS_DECLARE_CLASS(UITableViewCell)

  UITableViewCellStyle style() const { return style_; }
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }

  const UIViewPtr& contentView() const { return contentView_; }
  const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
  // None in the default style.
  const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
  // Made on first use; shown when it has an image.
  std::shared_ptr<UIImageView> imageView();

  UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(UITableViewCellAccessoryType type);
  // Shown instead of the accessory type's mark when set.
  const UIViewPtr& accessoryView() const { return accessoryView_; }
  void setAccessoryView(const UIViewPtr& view);
  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle style);

  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected, bool animated = false);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated = false);
  // Points the separator is inset from the left edge.
  CGFloat separatorInset() const { return separatorInset_; }
  void setSeparatorInset(CGFloat inset);
  bool showsSeparator() const { return showsSeparator_; }
  void setShowsSeparator(bool shows);

  // Called by the table before a reused cell is handed out again.
  virtual void prepareForReuse();

  void layoutSubviews() override;
  void drawRect(CGRect rect) override;

 private:
  void updateSelectedLook();
  CGFloat accessoryWidth() const;

  UITableViewCellStyle style_;
  std::string reuseIdentifier_;
  UIViewPtr contentView_;
  std::shared_ptr<UILabel> textLabel_;
  std::shared_ptr<UILabel> detailTextLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
  UIViewPtr accessoryView_;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleDefault;
  bool selected_ = false;
  bool highlighted_ = false;
  CGFloat separatorInset_ = 15;
  bool showsSeparator_ = true;
  UIColorPtr normalBackground_;
};
