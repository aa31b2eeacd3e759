#pragma once
// A vertically scrolling list of rows in sections, plain (section headers
// as bars over the rows) or grouped (sections apart on a grey background).
// The data source gives the sections, rows, cells and header and footer
// titles; the delegate gives heights and header and footer views and hears
// selection. Both are held weakly. Only the rows in sight have cells; a
// cell that scrolls out of sight waits under its reuse identifier for
// dequeueReusableCellWithIdentifier.
//
// Optional data-source and delegate operations that answer
// UITableViewAutomaticDimension (heights) or nothing (titles, views) leave
// the table to its defaults.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

class UITableView;

inline constexpr CGFloat UITableViewAutomaticDimension = -1;

enum UITableViewStyle : long {
  UITableViewStylePlain = 0,
  UITableViewStyleGrouped = 1,
};

enum UITableViewScrollPosition : long {
  UITableViewScrollPositionNone = 0,
  UITableViewScrollPositionTop = 1,
  UITableViewScrollPositionMiddle = 2,
  UITableViewScrollPositionBottom = 3,
};

enum UITableViewCellSeparatorStyle : long {
  UITableViewCellSeparatorStyleNone = 0,
  UITableViewCellSeparatorStyleSingleLine = 1,
};

class UITableViewDataSource {
 public:
  virtual ~UITableViewDataSource() = default;
  virtual long numberOfSectionsInTableView(UITableView* tableView) { return 1; }
  virtual long tableViewNumberOfRowsInSection(UITableView* tableView, long section) = 0;
  virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                          const NSIndexPathPtr& indexPath) = 0;
  // "" for none.
  virtual std::string tableViewTitleForHeaderInSection(UITableView* tableView, long section) { return {}; }
  virtual std::string tableViewTitleForFooterInSection(UITableView* tableView, long section) { return {}; }
};

class UITableViewDelegate : public UIScrollViewDelegate {
 public:
  virtual CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) {
    return UITableViewAutomaticDimension;
  }
  virtual CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) {
    return UITableViewAutomaticDimension;
  }
  virtual CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) {
    return UITableViewAutomaticDimension;
  }
  virtual UIViewPtr tableViewViewForHeaderInSection(UITableView* tableView, long section) { return nullptr; }
  virtual UIViewPtr tableViewViewForFooterInSection(UITableView* tableView, long section) { return nullptr; }
  virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView,
                                                         const std::shared_ptr<UITableViewCell>& cell,
                                                         const NSIndexPathPtr& indexPath) {}
  // Answers the row to select instead, or none to select nothing.
  virtual NSIndexPathPtr tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) {
    return indexPath;
  }
  virtual void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) {}
  virtual void tableViewDidDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPathPtr& indexPath) {}
  virtual void tableViewAccessoryButtonTappedForRowWithIndexPath(UITableView* tableView,
                                                                 const NSIndexPathPtr& indexPath) {}
};

class UITableView : public UIScrollView {
 public:
  explicit UITableView(CGRect frame = CGRectZero, UITableViewStyle style = UITableViewStylePlain);
  NS_DECLARE_CLASS(UITableView)

  UITableViewStyle style() const { return style_; }

  void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource) { dataSource_ = dataSource; }
  std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
  // The delegate is set with setDelegate; this is it as a table delegate.
  std::shared_ptr<UITableViewDelegate> tableDelegate() const {
    return std::dynamic_pointer_cast<UITableViewDelegate>(delegate());
  }

  CGFloat rowHeight() const { return rowHeight_; }
  void setRowHeight(CGFloat height) { rowHeight_ = height; }
  CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(CGFloat height) { sectionHeaderHeight_ = height; }
  CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(CGFloat height) { sectionFooterHeight_ = height; }
  UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(UITableViewCellSeparatorStyle style);
  const UIViewPtr& tableHeaderView() const { return tableHeaderView_; }
  void setTableHeaderView(const UIViewPtr& view);
  const UIViewPtr& tableFooterView() const { return tableFooterView_; }
  void setTableFooterView(const UIViewPtr& view);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  // Asks the data source and delegate for everything again, lays the rows
  // out and makes the cells in sight.
  void reloadData();
  // Whether reloadData has run at least once.
  bool hasLoadedData() const { return loaded_; }

  long numberOfSections() const { return static_cast<long>(sections_.size()); }
  long numberOfRowsInSection(long section) const;

  // A waiting cell of that identifier, made ready for reuse; none when no
  // cell waits.
  std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The cell of a row in sight; none for other rows.
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPathPtr& indexPath) const;
  std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
  std::vector<NSIndexPathPtr> indexPathsForVisibleRows() const;
  NSIndexPathPtr indexPathForCell(const UITableViewCell* cell) const;
  // The row under a point in the table's (content) coordinates.
  NSIndexPathPtr indexPathForRowAtPoint(CGPoint point) const;

  // In the table's (content) coordinates.
  CGRect rectForSection(long section) const;
  CGRect rectForHeaderInSection(long section) const;
  CGRect rectForFooterInSection(long section) const;
  CGRect rectForRowAtIndexPath(const NSIndexPathPtr& indexPath) const;
  // The header or footer view shown for a section, if any.
  UIViewPtr headerViewForSection(long section) const;
  UIViewPtr footerViewForSection(long section) const;

  // Selection without the delegate's selection calls, as the platform's
  // own operations do.
  void selectRowAtIndexPath(const NSIndexPathPtr& indexPath, bool animated, UITableViewScrollPosition position);
  void deselectRowAtIndexPath(const NSIndexPathPtr& indexPath, bool animated);
  NSIndexPathPtr indexPathForSelectedRow() const { return selected_; }
  // What a user's tap on the row does: the delegate's will-select, the
  // selection, then its did-select.
  void tapRowAtIndexPath(const NSIndexPathPtr& indexPath);

  void scrollToRowAtIndexPath(const NSIndexPathPtr& indexPath, UITableViewScrollPosition position, bool animated);

  void layoutSubviews() override;
  void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
  void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
  void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  struct Section {
    long rows = 0;
    CGFloat top = 0;  // of the header
    CGFloat headerHeight = 0;
    CGFloat footerHeight = 0;
    std::vector<CGFloat> rowTops;
    std::vector<CGFloat> rowHeights;
    // The rows [first, last) that reach into the band from `top` to
    // `bottom` (content coordinates); for top == bottom, the row under that
    // line, if any.
    std::pair<long, long> rowsMeeting(CGFloat top, CGFloat bottom) const;
    UIViewPtr header;
    UIViewPtr footer;
  };
  struct Key {
    long section, row;
    bool operator<(const Key& other) const {
      return section != other.section ? section < other.section : row < other.row;
    }
  };

  bool validIndexPath(const NSIndexPath& indexPath) const;
  UIViewPtr makeSupplementaryView(long section, bool header, CGFloat height);
  CGFloat defaultSupplementaryHeight(bool header, bool hasTitle, bool hasView) const;
  // Makes the cells of the rows in sight and lets the others go.
  void layoutVisibleCells();
  void enqueue(const std::shared_ptr<UITableViewCell>& cell);

  UITableViewStyle style_;
  std::weak_ptr<UITableViewDataSource> dataSource_;
  CGFloat rowHeight_ = UITableViewCell::kDefaultHeight;
  CGFloat sectionHeaderHeight_ = UITableViewAutomaticDimension;
  CGFloat sectionFooterHeight_ = UITableViewAutomaticDimension;
  UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
  UIViewPtr tableHeaderView_;
  UIViewPtr tableFooterView_;
  bool allowsSelection_ = true;

  bool loaded_ = false;
  bool layingOutCells_ = false;
  std::vector<Section> sections_;
  std::map<Key, std::shared_ptr<UITableViewCell>> visible_;
  std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusable_;
  NSIndexPathPtr selected_;
  // The finger on the table has dragged it since it went down.
  bool dragged_ = false;
};
