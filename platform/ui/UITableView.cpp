/*
 * Lays out a table in two stages. A reload asks for all counts and heights, records where each
 * section and row lies, places the headers and footers and sets the content size. Cells come later
 * and only for rows in sight: each change of offset compares the recorded positions with the
 * bounds, queues the cells that left and asks the data source for those that are missing.
 * Geometry, hit testing, selection and scrolling to a row all read the same records, so they know
 * nothing of changed data until the next reload.
 */
#include "platform/ui/UITableView.h"

#include <algorithm>

#include "platform/foundation/NSClass.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"

NS_REGISTER_CLASS(NSClassDescription::of<UITableView, UIScrollView>());

namespace {
constexpr CGFloat kPlainTitledHeaderHeight = 22;
constexpr CGFloat kGroupedTitledHeaderHeight = 38;
constexpr CGFloat kGroupedGap = 18;
constexpr CGFloat kTitleInset = 15;

// A section title as the platform shows it: a grey bar with dark text in a
// plain table, grey text over the section in a grouped one.
UIViewPtr makeTitleView(const std::string& title, UITableViewStyle style, CGFloat width, CGFloat height) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
  view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  view->setBackgroundColor(style == UITableViewStylePlain ? UIColor::colorWithWhite(0.97, 1)
                                                          : UIColor::clearColor());
  auto label = std::make_shared<UILabel>();
  label->setText(title);
  label->setBackgroundColor(UIColor::clearColor());
  if (style == UITableViewStylePlain) {
    label->setFont(UIFont::boldSystemFontOfSize(14));
    label->setTextColor(UIColor::colorWithWhite(0.2, 1));
    label->setFrame(CGRectMake(kTitleInset, 0, width - 2 * kTitleInset, height));
  } else {
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::colorWithWhite(0.43, 1));
    // Measured from the bottom, so the title stays close to its rows: in a header 38 high it spans
    // 12 to 32, with 6 points left below.
    label->setFrame(CGRectMake(kTitleInset, height - 26, width - 2 * kTitleInset, 20));
  }
  label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
  view->addSubview(label);
  return view;
}
}  // namespace

UITableView::UITableView(CGRect frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(style_ == UITableViewStylePlain ? UIColor::whiteColor()
                                                     : UIColor::groupTableViewBackgroundColor());
}

long UITableView::numberOfRowsInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return sections_[section].rows;
}

// Reaches only the cells in sight; those made later take the style in layoutVisibleCells.
void UITableView::setSeparatorStyle(UITableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  for (auto& [key, cell] : visible_) cell->setShowsSeparator(style != UITableViewCellSeparatorStyleNone);
}

void UITableView::setTableHeaderView(const UIViewPtr& view) {
  if (tableHeaderView_) tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = view;
  if (view) addSubview(view);
  // The header's height shifts everything under it, so all positions are worked out again, which
  // also clears the selection. Before the first load the view is only stored.
  if (loaded_) reloadData();
}

void UITableView::setTableFooterView(const UIViewPtr& view) {
  if (tableFooterView_) tableFooterView_->removeFromSuperview();
  tableFooterView_ = view;
  if (view) addSubview(view);
  if (loaded_) reloadData();
}

// A height set on the table wins, even 0; a negative one means automatic. A plain table then gives
// no room to a section without title or view, while a grouped one keeps a gap of 18, and a view
// without a title gets that same gap.
CGFloat UITableView::defaultSupplementaryHeight(bool header, bool hasTitle, bool hasView) const {
  const CGFloat set = header ? sectionHeaderHeight_ : sectionFooterHeight_;
  if (set >= 0) return set;
  if (style_ == UITableViewStylePlain) return hasTitle || hasView ? kPlainTitledHeaderHeight : 0;
  return hasTitle ? kGroupedTitledHeaderHeight : kGroupedGap;
}

// The delegate's view comes before the title and is returned whatever the height; a title view is
// made only when there is room for it.
UIViewPtr UITableView::makeSupplementaryView(long section, bool header, CGFloat height) {
  auto dataSource = this->dataSource();
  auto delegate = tableDelegate();
  UIViewPtr view;
  if (delegate) {
    view = header ? delegate->tableViewViewForHeaderInSection(this, section)
                  : delegate->tableViewViewForFooterInSection(this, section);
  }
  if (view || height <= 0 || !dataSource) return view;
  std::string title = header ? dataSource->tableViewTitleForHeaderInSection(this, section)
                             : dataSource->tableViewTitleForFooterInSection(this, section);
  if (title.empty()) return nullptr;
  return makeTitleView(title, style_, bounds().size.width, height);
}

void UITableView::reloadData() {
  auto keep = self<UITableView>();
  // Must be set before the end of the reload, since layoutVisibleCells does nothing while it is
  // false.
  loaded_ = true;
  for (auto& section : sections_) {
    if (section.header) section.header->removeFromSuperview();
    if (section.footer) section.footer->removeFromSuperview();
  }
  // The old cells are queued before new ones are asked for, so the data source can dequeue them
  // during the layout at the end.
  for (auto& [key, cell] : visible_) enqueue(cell);
  visible_.clear();
  sections_.clear();
  // A path is only a pair of numbers and may mean another row in the new data, so no selection
  // outlives a reload.
  selected_.reset();

  auto dataSource = this->dataSource();
  auto delegate = tableDelegate();
  const CGFloat width = bounds().size.width;
  // The running bottom of all that is laid out so far. With no table header, a section header of
  // 22 and two rows of 44, the rows start at 22 and 66 and the footer at 110.
  CGFloat y = 0;
  if (tableHeaderView_) {
    CGRect frame = tableHeaderView_->frame();
    tableHeaderView_->setFrame(CGRectMake(0, 0, width, frame.size.height));
    y += frame.size.height;
  }
  const long count = dataSource ? std::max(0L, dataSource->numberOfSectionsInTableView(this)) : 0;
  for (long s = 0; s < count; ++s) {
    Section section;
    section.top = y;
    section.rows = std::max(0L, dataSource->tableViewNumberOfRowsInSection(this, s));

    auto supplementaryHeight = [&](bool header) {
      CGFloat asked = UITableViewAutomaticDimension;
      if (delegate) {
        asked = header ? delegate->tableViewHeightForHeaderInSection(this, s)
                       : delegate->tableViewHeightForFooterInSection(this, s);
      }
      // Zero is a real answer and hides the header or footer; only a negative height falls through
      // to the defaults.
      if (asked >= 0) return asked;
      const bool hasTitle = !(header ? dataSource->tableViewTitleForHeaderInSection(this, s)
                                     : dataSource->tableViewTitleForFooterInSection(this, s))
                                 .empty();
      // Asks only whether there is a view. makeSupplementaryView asks again for the one to show,
      // so a delegate that builds a view on each call has this first one dropped.
      const bool hasView = delegate && (header ? delegate->tableViewViewForHeaderInSection(this, s)
                                               : delegate->tableViewViewForFooterInSection(this, s));
      return defaultSupplementaryHeight(header, hasTitle, hasView);
    };
    section.headerHeight = supplementaryHeight(true);
    y += section.headerHeight;
    for (long r = 0; r < section.rows; ++r) {
      CGFloat height = delegate ? delegate->tableViewHeightForRowAtIndexPath(this, NSIndexPath::indexPathForRow(r, s))
                                : UITableViewAutomaticDimension;
      if (height < 0) height = rowHeight_;
      section.rowTops.push_back(y);
      section.rowHeights.push_back(height);
      y += height;
    }
    section.footerHeight = supplementaryHeight(false);
    y += section.footerHeight;

    section.header = makeSupplementaryView(s, true, section.headerHeight);
    section.footer = makeSupplementaryView(s, false, section.footerHeight);
    if (section.header) {
      section.header->setFrame(CGRectMake(0, section.top, width, section.headerHeight));
      addSubview(section.header);
    }
    if (section.footer) {
      // By now y lies past the footer, so its top is found by going back by its height.
      section.footer->setFrame(CGRectMake(0, y - section.footerHeight, width, section.footerHeight));
      addSubview(section.footer);
    }
    // Added only once complete, so a data source that queries the table during the reload sees
    // just the sections before this one.
    sections_.push_back(std::move(section));
  }
  if (tableFooterView_) {
    CGRect frame = tableFooterView_->frame();
    tableFooterView_->setFrame(CGRectMake(0, y, width, frame.size.height));
    y += frame.size.height;
  }
  setContentSize(CGSizeMake(width, y));
  layoutVisibleCells();
}

bool UITableView::validIndexPath(const NSIndexPath& indexPath) const {
  // The section is checked first, because the row check indexes sections_ with it.
  return indexPath.section() >= 0 && indexPath.section() < numberOfSections() && indexPath.row() >= 0 &&
         indexPath.row() < sections_[indexPath.section()].rows;
}

// Rows are laid out top to bottom, so their tops and bottoms both only grow:
// the rows that meet a band are found by halving, however long the list.
std::pair<long, long> UITableView::Section::rowsMeeting(CGFloat top, CGFloat bottom) const {
  // For rows of 44 with tops 0, 44 and 88, the band from 50 to 88 gives {1, 2}: row 0 ends at 44,
  // before the band, and row 2 starts at 88, just where it ends. The point 44 gives {1, 2} too, so
  // a shared edge belongs to the lower row.
  const auto bottomOf = [this](long row) { return rowTops[row] + rowHeights[row]; };
  long low = 0, high = rows;
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (bottomOf(middle) <= top) low = middle + 1;
    else high = middle;
  }
  const long first = low;
  // A band of no height (a point) meets the row it lies in.
  const auto startsBeyond = [&](long row) { return bottom > top ? rowTops[row] >= bottom : rowTops[row] > bottom; };
  // Low still holds the first row, so the end can't fall before it; when no row meets the band
  // both are equal and the range is empty.
  high = rows;
  while (low < high) {
    const long middle = low + (high - low) / 2;
    if (startsBeyond(middle)) high = middle;
    else low = middle + 1;
  }
  return {first, low};
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPathPtr& indexPath) const {
  if (!indexPath || !validIndexPath(*indexPath)) return CGRectZero;
  const Section& section = sections_[indexPath->section()];
  return CGRectMake(0, section.rowTops[indexPath->row()], bounds().size.width, section.rowHeights[indexPath->row()]);
}

CGRect UITableView::rectForSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return CGRectZero;
  const Section& s = sections_[section];
  // Without rows the footer follows the header directly: a top of 100, a header of 22 and a footer
  // of 18 make a section 40 high.
  const CGFloat rowsBottom = s.rows > 0 ? s.rowTops.back() + s.rowHeights.back() : s.top + s.headerHeight;
  return CGRectMake(0, s.top, bounds().size.width, rowsBottom + s.footerHeight - s.top);
}

CGRect UITableView::rectForHeaderInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return CGRectZero;
  return CGRectMake(0, sections_[section].top, bounds().size.width, sections_[section].headerHeight);
}

CGRect UITableView::rectForFooterInSection(long section) const {
  if (section < 0 || section >= numberOfSections()) return CGRectZero;
  CGRect whole = rectForSection(section);
  const CGFloat height = sections_[section].footerHeight;
  return CGRectMake(0, CGRectGetMaxY(whole) - height, whole.size.width, height);
}

UIViewPtr UITableView::headerViewForSection(long section) const {
  return section >= 0 && section < numberOfSections() ? sections_[section].header : nullptr;
}

UIViewPtr UITableView::footerViewForSection(long section) const {
  return section >= 0 && section < numberOfSections() ? sections_[section].footer : nullptr;
}

NSIndexPathPtr UITableView::indexPathForRowAtPoint(CGPoint point) const {
  for (long s = 0; s < numberOfSections(); ++s) {
    const Section& section = sections_[s];
    // Section tops never decrease, so no later section can hold the point. A point on a header or
    // footer meets no row and ends in null.
    if (section.top > point.y) break;
    const auto [first, last] = section.rowsMeeting(point.y, point.y);
    if (first < last) return NSIndexPath::indexPathForRow(first, s);
  }
  return nullptr;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  // A cell without an identifier could not be asked for again, so the table lets it go.
  if (!cell->reuseIdentifier().empty()) reusable_[cell->reuseIdentifier()].push_back(cell);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  // Done on the way out, not when the cell is queued: a waiting cell keeps its old state until it
  // is wanted.
  cell->prepareForReuse();
  return cell;
}

// Sorts the rows in sight into those that have a cell and those that need one, and what then
// remains in visible_ has left. In a table 220 high with rows of 44, scrolling from 0 to 44 keeps
// rows 1 to 4, queues the cell of row 0 and asks for row 5.
void UITableView::layoutVisibleCells() {
  // Cells made here may be asked for their layout, which must not start
  // this again.
  if (layingOutCells_ || !loaded_) return;
  layingOutCells_ = true;
  auto keep = self<UITableView>();
  // The origin of the bounds is the scroll offset, so this is the visible band in content
  // coordinates.
  const CGRect sight = bounds();
  const CGFloat width = sight.size.width;
  std::map<Key, std::shared_ptr<UITableViewCell>> stillVisible;
  std::vector<Key> needed;
  for (long s = 0; s < numberOfSections(); ++s) {
    const Section& section = sections_[s];
    if (section.top >= CGRectGetMaxY(sight)) break;
    const auto [first, last] = section.rowsMeeting(sight.origin.y, CGRectGetMaxY(sight));
    for (long r = first; r < last; ++r) {
      Key key{s, r};
      auto it = visible_.find(key);
      if (it != visible_.end()) {
        stillVisible.insert(*it);
        visible_.erase(it);
      } else {
        needed.push_back(key);
      }
    }
  }
  // Must come before the data source is asked below, so that cells just scrolled out can serve the
  // rows scrolled in.
  for (auto& [key, cell] : visible_) enqueue(cell);
  visible_ = std::move(stillVisible);

  auto dataSource = this->dataSource();
  auto delegate = tableDelegate();
  for (const Key& key : needed) {
    auto indexPath = NSIndexPath::indexPathForRow(key.row, key.section);
    std::shared_ptr<UITableViewCell> cell = dataSource ? dataSource->tableViewCellForRowAtIndexPath(this, indexPath)
                                                       : nullptr;
    if (!cell) {
      NSLog("The table's data source gave no cell for %@; an empty one stands in.", indexPath);
      cell = std::make_shared<UITableViewCell>();
    }
    const Section& section = sections_[key.section];
    // Placed in content coordinates, so a cell that stays in sight needs no move as the table
    // scrolls.
    cell->setFrame(CGRectMake(0, section.rowTops[key.row], width, section.rowHeights[key.row]));
    cell->setShowsSeparator(separatorStyle_ != UITableViewCellSeparatorStyleNone);
    // Set either way, since a reused cell may still carry the selection of its former row. This
    // also marks a row that was selected while out of sight.
    cell->setSelected(selected_ && selected_->isEqual(indexPath.get()));
    // Called after the table's own settings, so that the delegate can change them, and before the
    // cell is inserted.
    if (delegate) delegate->tableViewWillDisplayCellForRowAtIndexPath(this, cell, indexPath);
    // Index 0 puts cells behind the other subviews, so headers and footers stay in front.
    insertSubview(cell, 0);
    visible_[key] = cell;
  }
  layingOutCells_ = false;
}

void UITableView::layoutSubviews() {
  UIScrollView::layoutSubviews();
  // The first layout loads the data, so a table shows its rows even if nobody called reloadData.
  if (!loaded_) reloadData();
  else layoutVisibleCells();
}

void UITableView::contentOffsetDidChange() { layoutVisibleCells(); }

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPathPtr& indexPath) const {
  if (!indexPath) return nullptr;
  auto it = visible_.find(Key{indexPath->section(), indexPath->row()});
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const {
  std::vector<std::shared_ptr<UITableViewCell>> cells;
  // The map is ordered by section, then row, so the cells come from top to bottom.
  for (const auto& [key, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<NSIndexPathPtr> UITableView::indexPathsForVisibleRows() const {
  std::vector<NSIndexPathPtr> paths;
  for (const auto& [key, cell] : visible_) paths.push_back(NSIndexPath::indexPathForRow(key.row, key.section));
  return paths;
}

NSIndexPathPtr UITableView::indexPathForCell(const UITableViewCell* cell) const {
  // Compares by identity; a cell waiting for reuse belongs to no row and gives null.
  for (const auto& [key, visible] : visible_) {
    if (visible.get() == cell) return NSIndexPath::indexPathForRow(key.row, key.section);
  }
  return nullptr;
}

void UITableView::selectRowAtIndexPath(const NSIndexPathPtr& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
  if (selected_) {
    if (auto cell = cellForRowAtIndexPath(selected_)) cell->setSelected(false, animated);
  }
  // A null or invalid path just clears the selection. A row out of sight is remembered, and its
  // cell is marked when it is made.
  selected_ = indexPath && validIndexPath(*indexPath) ? indexPath : nullptr;
  if (!selected_) return;
  if (auto cell = cellForRowAtIndexPath(selected_)) cell->setSelected(true, animated);
  // None means no scrolling here, whereas scrollToRowAtIndexPath takes it as the least scrolling
  // that shows the row.
  if (position != UITableViewScrollPositionNone) scrollToRowAtIndexPath(selected_, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPathPtr& indexPath, bool animated) {
  if (!indexPath || !selected_ || !selected_->isEqual(indexPath.get())) return;
  if (auto cell = cellForRowAtIndexPath(selected_)) cell->setSelected(false, animated);
  selected_.reset();
}

void UITableView::tapRowAtIndexPath(const NSIndexPathPtr& indexPath) {
  if (!allowsSelection_ || !indexPath || !validIndexPath(*indexPath)) return;
  auto keep = self<UITableView>();
  auto delegate = tableDelegate();
  NSIndexPathPtr chosen = delegate ? delegate->tableViewWillSelectRowAtIndexPath(this, indexPath) : indexPath;
  // The delegate may have answered another row, so its path is checked like the first; stopping
  // here leaves the old selection as it was.
  if (!chosen || !validIndexPath(*chosen)) return;
  // Tapping the selected row again skips the deselection but still reaches the delegate's
  // did-select below.
  if (selected_ && !selected_->isEqual(chosen.get())) {
    // Deselecting resets selected_, so the path is copied to have it for the delegate's call.
    auto previous = selected_;
    deselectRowAtIndexPath(previous, false);
    if (delegate) delegate->tableViewDidDeselectRowAtIndexPath(this, previous);
  }
  selectRowAtIndexPath(chosen, false, UITableViewScrollPositionNone);
  if (delegate) delegate->tableViewDidSelectRowAtIndexPath(this, chosen);
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPathPtr& indexPath, UITableViewScrollPosition position,
                                         bool animated) {
  if (!indexPath || !validIndexPath(*indexPath)) return;
  const CGRect row = rectForRowAtIndexPath(indexPath);
  const UIEdgeInsets inset = contentInset();
  // The height left between the insets. A row is aligned to this band, whose top in the content is
  // the offset plus the top inset.
  const CGFloat visible = bounds().size.height - inset.top - inset.bottom;
  CGFloat y;
  // Without insets, in a table 200 high, a row from 300 to 344 gives an offset of 300 for top, 222
  // for middle and 144 for bottom.
  switch (position) {
    case UITableViewScrollPositionTop: y = row.origin.y - inset.top; break;
    case UITableViewScrollPositionMiddle: y = CGRectGetMidY(row) - inset.top - visible / 2; break;
    case UITableViewScrollPositionBottom: y = CGRectGetMaxY(row) - inset.top - visible; break;
    case UITableViewScrollPositionNone:
    default: {
      const CGFloat top = contentOffset().y + inset.top;
      // A row cut off above is brought to the top edge, one cut off below to the bottom edge, and
      // one fully in sight leaves the table where it is.
      if (row.origin.y < top) y = row.origin.y - inset.top;
      else if (CGRectGetMaxY(row) > top + visible) y = CGRectGetMaxY(row) - inset.top - visible;
      else return;
    }
  }
  // Keeps rows near either end from scrolling past the content; should the maximum lie below the
  // minimum, the minimum wins.
  y = std::max(minimumContentOffset().y, std::min(y, maximumContentOffset().y));
  setContentOffset(CGPointMake(contentOffset().x, y), animated);
}

// --- touches: a touch that ends without having dragged the table is a
// tap, though the finger wobbled a little on the way ---

void UITableView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
  dragged_ = false;
  UIScrollView::touchesBegan(touches, event);
}

void UITableView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
  UIScrollView::touchesMoved(touches, event);
  // Once true it stays so until the next touch begins, even if isDragging turns false before the
  // finger lifts.
  dragged_ = dragged_ || isDragging();
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
  // Read before the superclass handles the end of the touch, which could change the dragging
  // state.
  const bool dragged = dragged_ || isDragging();
  UIScrollView::touchesEnded(touches, event);
  if (dragged || touches.empty()) return;
  // Off the rows the path is null, which tapRowAtIndexPath ignores.
  tapRowAtIndexPath(indexPathForRowAtPoint(touches.front()->locationInView(this)));
}
