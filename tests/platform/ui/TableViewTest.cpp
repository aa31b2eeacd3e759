/*
 * Checks how a table view lays out rows, reuses cells, handles taps and scrolls, and how its cells
 * and its controller behave around it. Most tests of the table set up a ListSource, which serves
 * as both data source and delegate, before the table loads from it, and then compare what the
 * table reports with what the source counted or logged. The expected positions rest on a height of
 * 44 points for rows that are given none of their own.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/LogCapture.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewController.h"
#include "tests/platform/ui/ScreenTestSupport.h"

namespace {

// Sections of given row counts; rows named "s.r"; a header title for every
// section of a non-empty title list.
class ListSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  long numberOfSectionsInTableView(UITableView*) override { return static_cast<long>(rows.size()); }
  long tableViewNumberOfRowsInSection(UITableView*, long section) override { return rows[section]; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                  const NSIndexPathPtr& path) override {
    // Counts every request, while cellsMade grows only when the table had no cell to reuse. The
    // difference between the two is the number of reused cells.
    ++cellRequests;
    auto cell = table->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
      ++cellsMade;
      cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    }
    // Set on reused cells too, since they still carry the text of the row they showed before.
    cell->textLabel()->setText(std::to_string(path->section()) + "." + std::to_string(path->row()));
    return cell;
  }
  std::string tableViewTitleForHeaderInSection(UITableView*, long section) override {
    return section < static_cast<long>(titles.size()) ? titles[section] : "";
  }
  CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
    // Keyed by row alone, so a height given for row 1 applies to row 1 of every section.
    auto it = rowHeights.find(path->row());
    return it == rowHeights.end() ? UITableViewAutomaticDimension : it->second;
  }
  NSIndexPathPtr tableViewWillSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
    // Logged before the answer is chosen, so a refused tap leaves a "will" with no "did" after it.
    // Returning null refuses the selection, and returning another path selects that row instead.
    events.push_back("will " + std::to_string(path->row()));
    if (path->row() == refusedRow) return nullptr;
    if (path->row() == redirectedRow) return NSIndexPath::indexPathForRow(0, path->section());
    return path;
  }
  void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
    events.push_back("did " + std::to_string(path->row()));
  }
  void tableViewDidDeselectRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
    events.push_back("deselected " + std::to_string(path->row()));
  }

  // One section of 15 rows is 660 points high, more than the 480 of the table, so tests that keep
  // this default have a list that can scroll.
  std::vector<long> rows{15};
  std::vector<std::string> titles;
  std::map<long, CGFloat> rowHeights;
  // No row has the number -1, so by default every row is selected as tapped.
  long refusedRow = -1, redirectedRow = -1;
  int cellRequests = 0, cellsMade = 0;
  std::vector<std::string> events;
};

class TableViewTest : public testing::Test {
 protected:
  // The table does not keep its source alive; the fixture's pointer does. Nothing is loaded here,
  // so a test can still adjust the table before it calls reloadData.
  void makeTable(UITableViewStyle style = UITableViewStylePlain) {
    table = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), style);
    table->setDataSource(source);
    table->setDelegate(source);
  }
  // A new table laid out in a 320 x 480 window of its own, which it returns.
  std::shared_ptr<UIWindow> makeTableInWindow() {
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    makeTable();
    window->addSubview(table);
    // Touches are sent straight after this returns, so the rows must already be in place.
    table->layoutIfNeeded();
    return window;
  }
  // A row that is out of sight has no cell and reads as "(none)", which lets one comparison check
  // both text and visibility.
  std::string textAt(long row, long section = 0) {
    auto cell = table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section));
    return cell ? cell->textLabel()->text()->str() : "(none)";
  }

  std::shared_ptr<ListSource> source = std::make_shared<ListSource>();
  std::shared_ptr<UITableView> table;
};

TEST_F(TableViewTest, MakesCellsOnlyForRowsInSightAndReusesThem) {
  source->rows = {30};
  makeTable();
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 1);
  EXPECT_EQ(table->numberOfRowsInSection(0), 30);
  EXPECT_EQ(table->contentSize(), CGSizeMake(320, 30 * 44));
  // Row 10 starts at 440 and is partly in sight, while row 11 would start at 484, just below the
  // edge.
  EXPECT_EQ(table->visibleCells().size(), 11u) << "480 points show rows 0 to 10";
  EXPECT_EQ(textAt(0), "0.0");
  EXPECT_EQ(textAt(10), "0.10");
  EXPECT_EQ(textAt(11), "(none)");
  EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(3, 0)), CGRectMake(0, 132, 320, 44));

  // The offset of 836 shows the points up to 1316, which is rows 19 to 29. That is eleven rows
  // again, none of them among the first eleven, so every cell has to change its row.
  table->setContentOffset(CGPointMake(0, 44 * 19));
  EXPECT_EQ(textAt(29), "0.29");
  EXPECT_EQ(textAt(0), "(none)");
  EXPECT_EQ(source->cellsMade, 11) << "cells that left sight were handed out again";

  // A reload asks for all eleven visible rows anew but takes their cells from those already made.
  const int requests = source->cellRequests;
  table->reloadData();
  EXPECT_EQ(source->cellRequests, requests + 11);
  EXPECT_EQ(source->cellsMade, 11);
}

TEST_F(TableViewTest, HeightsAndSectionTitlesLayTheRowsOut) {
  struct Case {
    const char* what;
    UITableViewStyle style;
    std::vector<std::string> titles;
    CGFloat headerHeight;  // of section 1
  };
  const Case cases[] = {
      {"plain without titles", UITableViewStylePlain, {}, 0},
      {"plain with titles", UITableViewStylePlain, {"A", "B"}, 22},
      {"grouped without titles", UITableViewStyleGrouped, {}, 18},
      {"grouped with titles", UITableViewStyleGrouped, {"A", "B"}, 38},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    source->rows = {2, 3};
    source->titles = c.titles;
    // Row 1 is 60 points high in both sections, and the other rows keep the automatic height.
    source->rowHeights = {{1, 60}};
    makeTable(c.style);
    table->reloadData();
    // Rows are checked against the header's own rectangle, so the header height is the one layout
    // number a case has to state. A header of height 0 still has a position, and row 0 starts
    // right there.
    const CGRect header = table->rectForHeaderInSection(1);
    EXPECT_EQ(header.size.height, c.headerHeight);
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1)).origin.y, CGRectGetMaxY(header));
    EXPECT_EQ(table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1)).size.height, 60);
    EXPECT_EQ(table->headerViewForSection(1) != nullptr, !c.titles.empty());
    // Section 1 is the last one, so the content must end where it ends.
    EXPECT_EQ(table->contentSize().height, CGRectGetMaxY(table->rectForSection(1)));
  }
}

TEST_F(TableViewTest, TapsSelectThroughTheDelegate) {
  source->rows = {5};
  source->refusedRow = 3;
  source->redirectedRow = 4;
  makeTable();
  table->reloadData();
  auto path = [](long row) { return NSIndexPath::indexPathForRow(row, 0); };

  // Row 1 is selected with nothing to deselect. Row 2 then replaces it, and the old row is
  // reported deselected before the new one is reported selected.
  table->tapRowAtIndexPath(path(1));
  EXPECT_TRUE(table->indexPathForSelectedRow()->isEqual(path(1).get()));
  EXPECT_TRUE(table->cellForRowAtIndexPath(path(1))->isSelected());
  table->tapRowAtIndexPath(path(2));
  EXPECT_FALSE(table->cellForRowAtIndexPath(path(1))->isSelected());
  // Row 3 is refused, so row 2 stays selected. Row 4 is redirected to row 0, which gives
  // "deselected 2" and "did 0". Row 9 does not exist in a section of five and logs nothing at all.
  table->tapRowAtIndexPath(path(3));
  table->tapRowAtIndexPath(path(4));
  table->tapRowAtIndexPath(path(9));
  EXPECT_EQ(source->events, (std::vector<std::string>{"will 1", "did 1", "will 2", "deselected 1", "did 2", "will 3",
                                                      "will 4", "deselected 2", "did 0"}));
  EXPECT_TRUE(table->indexPathForSelectedRow()->isEqual(path(0).get()));

  table->deselectRowAtIndexPath(path(0), false);
  EXPECT_EQ(table->indexPathForSelectedRow(), nullptr);
  EXPECT_FALSE(table->cellForRowAtIndexPath(path(0))->isSelected());

  source->events.clear();
  // With selection off the delegate is not even asked whether the row may be selected.
  table->setAllowsSelection(false);
  table->tapRowAtIndexPath(path(1));
  EXPECT_TRUE(source->events.empty());
}

// A finger on a row that wobbles less than a drag's start selects the row;
// one that drags the list selects nothing.
TEST_F(TableViewTest, AFingerThatWobblesTapsARowAndOneThatDragsDoesNot) {
  // Taken from the scroll view, so that the dragging case stays just beyond the limit if the limit
  // changes.
  constexpr CGFloat d = UIScrollView::kDragStartDistance;
  struct Case {
    const char* name;
    CGVector wobble;
    std::vector<std::string> events;
  } cases[] = {
      {"still", {0, 0}, {"will 2", "did 2"}},
      {"two points", {2, -1}, {"will 2", "did 2"}},
      {"beyond a drag's start", {0, -(d + 1)}, {}},
  };
  for (const auto& c : cases) {
    source->events.clear();
    // A new table for each case starts with no selection. With the old one, row 2 would still be
    // selected from the case before.
    auto window = makeTableInWindow();
    // Row 2 covers 88 to 132, so y 108 is well inside it, and a wobble of a point or two stays on
    // the row.
    const CGPoint onRow2 = CGPointMake(160, 2 * 44 + 20);
    window->drag(onRow2, CGPointMake(onRow2.x + c.wobble.dx, onRow2.y + c.wobble.dy), 2);
    table->finishScrolling();
    EXPECT_EQ(source->events, c.events) << c.name;
  }
}

// A list scrolled far down and reloaded with a few rows (another category
// chosen) shows them from the top, under the bars' inset.
TEST_F(TableViewTest, ReloadedWithFewerRowsItShowsThemFromTheTop) {
  source->rows = {40};
  makeTable();
  table->setContentInset(UIEdgeInsetsMake(64, 0, 0, 0));
  table->reloadData();
  // Forty rows are 1760 points high, so 1000 is a valid offset. The three rows after the reload
  // end at 132, which would leave the view far below them.
  table->setContentOffset(CGPointMake(0, 1000));
  source->rows = {3};
  table->reloadData();
  // The inset covers the top 64 points, so the list's top is at -64 and not at 0.
  EXPECT_EQ(table->contentOffset(), CGPointMake(0, -64));
  EXPECT_EQ(textAt(0), "0.0") << "the first row is in sight";
}

// Two fingers on rows, as a pinch puts them, lifted in either order and
// moving less than a drag's start: no row is selected.
TEST_F(TableViewTest, TheFingersOfAPinchSelectNoRow) {
  struct Case {
    const char* name;
    // The number of the touch to lift first, as given to touchDown.
    int firstLifted;
  } cases[] = {{"first finger lifted first", 1}, {"second finger lifted first", 2}};
  for (const auto& c : cases) {
    source->events.clear();
    auto window = makeTableInWindow();
    const CGFloat rowMiddle = 2 * 44 + 20;
    window->touchDown(CGPointMake(150, rowMiddle), 1);
    window->touchDown(CGPointMake(170, rowMiddle), 2);
    // The fingers move five points each in opposite directions, so the point midway between them
    // stays at x 160.
    window->touchMove(CGPointMake(145, rowMiddle), 1);
    window->touchMove(CGPointMake(175, rowMiddle), 2);
    // The touches are numbered 1 and 2, so 3 minus one of them gives the other.
    const int secondLifted = 3 - c.firstLifted;
    // Lifted at the place the touch last had, so that lifting adds no movement of its own.
    window->touchUp(window->activeTouch(c.firstLifted)->locationInView(nullptr), c.firstLifted);
    window->touchUp(window->activeTouch(secondLifted)->locationInView(nullptr), secondLifted);
    table->finishScrolling();
    EXPECT_EQ(source->events, std::vector<std::string>{}) << c.name;
    EXPECT_EQ(table->contentOffset(), CGPointZero) << c.name;
  }
}

TEST_F(TableViewTest, ScrollToRowPlacesItAsAsked) {
  source->rows = {100};
  makeTable();
  table->setContentInset(UIEdgeInsetsMake(64, 0, 0, 0));
  table->reloadData();
  auto row50 = NSIndexPath::indexPathForRow(50, 0);
  table->scrollToRowAtIndexPath(row50, UITableViewScrollPositionTop, false);
  // The row's top, 2200, goes just under the inset, which gives 2136.
  EXPECT_EQ(table->contentOffset().y, 50 * 44 - 64);
  EXPECT_EQ(textAt(50), "0.50");
  table->scrollToRowAtIndexPath(row50, UITableViewScrollPositionBottom, false);
  // The row's bottom, 2244, goes to the lower edge of the table, which gives 1764. The top inset
  // plays no part here.
  EXPECT_EQ(table->contentOffset().y, 51 * 44 - 480);
  // Row 99 at the top would need an offset of 4292, but 4400 points of content in a table of 480
  // end the scrolling at 3920.
  table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(99, 0), UITableViewScrollPositionTop, false);
  EXPECT_EQ(table->contentOffset(), table->maximumContentOffset()) << "never past the end";
  // With no position asked for, the table moves just as far as it takes to bring the row into
  // sight, here up to the inset.
  table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), UITableViewScrollPositionNone, false);
  EXPECT_EQ(table->contentOffset().y, -64);
}

TEST_F(TableViewTest, AMissingCellIsReplacedAndLogged) {
  // Leaves the number of sections to the default of the interface, which the single visible cell
  // below shows to be one.
  class NoCells : public UITableViewDataSource {
   public:
    long tableViewNumberOfRowsInSection(UITableView*, long) override { return 1; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPathPtr&) override {
      return nullptr;
    }
  };
  auto empty = std::make_shared<NoCells>();
  makeTable();
  table->setDataSource(empty);
  // Has to exist before the reload, as that is when the message is logged.
  LogCapture log;
  table->reloadData();
  // The row still gets a cell, so one bad answer from a source does not leave a gap in the list.
  EXPECT_EQ(table->visibleCells().size(), 1u);
  EXPECT_TRUE(log.contains("gave no cell"));
}

TEST_F(TableViewTest, ReleasedDataSourceLeavesAnEmptyTable) {
  makeTable();
  // Drops the last owner of the source, which was also the delegate. The reload must then cope
  // with both being gone, and the content keeps its width but has no height.
  source.reset();
  table->reloadData();
  EXPECT_EQ(table->numberOfSections(), 0);
  EXPECT_EQ(table->contentSize(), CGSizeMake(320, 0));
}

class CellStyleTest : public testing::TestWithParam<UITableViewCellStyle> {};

TEST_P(CellStyleTest, LabelsFollowTheStyle) {
  auto cell = std::make_shared<UITableViewCell>(GetParam(), "id");
  EXPECT_EQ(cell->reuseIdentifier(), "id");
  ASSERT_NE(cell->textLabel(), nullptr);
  // The default style is the one style without a detail label.
  EXPECT_EQ(cell->detailTextLabel() != nullptr, GetParam() != UITableViewCellStyleDefault);
  EXPECT_EQ(cell->textLabel()->superview(), cell->contentView().get());
  // The accessory takes its room from the content view, but the frames show this only after a
  // layout pass.
  cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
  cell->layoutIfNeeded();
  EXPECT_LT(cell->contentView()->frame().size.width, cell->frame().size.width) << "room for the accessory";
  EXPECT_LE(CGRectGetMaxX(cell->textLabel()->frame()), cell->contentView()->frame().size.width);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, CellStyleTest,
                         testing::Values(UITableViewCellStyleDefault, UITableViewCellStyleValue1,
                                         UITableViewCellStyleValue2, UITableViewCellStyleSubtitle));

// Serves as the data source of its own table. With one section, each load of the table asks for
// the number of rows once, so rowQueries counts the loads.
class CountingTableController : public UITableViewController {
 public:
  using UITableViewController::UITableViewController;
  long tableViewNumberOfRowsInSection(UITableView*, long) override {
    ++rowQueries;
    return 3;
  }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPathPtr&) override {
    return std::make_shared<UITableViewCell>();
  }
  int rowQueries = 0;
};

class TableControllerTest : public ScreenTest {};

TEST_F(TableControllerTest, LoadsOnFirstAppearanceAndClearsTheSelectionAfterwards) {
  auto controller = std::make_shared<CountingTableController>(UITableViewStyleGrouped);
  EXPECT_EQ(controller->tableView()->style(), UITableViewStyleGrouped);
  EXPECT_EQ(controller->tableView()->dataSource().get(), static_cast<UITableViewDataSource*>(controller.get()));
  // Creating the table view and asking for it does not load it; the first appearance does.
  EXPECT_EQ(controller->rowQueries, 0);
  showInWindow(controller);
  EXPECT_EQ(controller->rowQueries, 1);
  EXPECT_EQ(controller->tableView()->numberOfRowsInSection(0), 3);

  controller->tableView()->tapRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0));
  ASSERT_NE(controller->tableView()->indexPathForSelectedRow(), nullptr);
  // Takes the controller off the screen and back on by hand. The selection must be gone as soon as
  // the second appearance begins, before it ends.
  controller->beginAppearanceTransition(false, false);
  controller->endAppearanceTransition();
  controller->beginAppearanceTransition(true, false);
  EXPECT_EQ(controller->tableView()->indexPathForSelectedRow(), nullptr);
  EXPECT_EQ(controller->rowQueries, 1) << "appearing again does not reload";
  controller->endAppearanceTransition();
}

}  // namespace
