// The load-more footer under a list in a window, pulled up by a finger
// through the window as a person pulls the list. Whatever the load brought,
// the list comes to rest within its range once the footer's band goes, and
// the footer's text is out of sight; rows that arrived come into sight below
// where the list stood.
#include <gtest/gtest.h>

#include <gdk/gdk.h>

#include <string>

#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/DisplayEvents.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tests/widgets/WidgetScreenshots.h"
#include "widgets/DRRefreshFooterView.h"

namespace {

constexpr CGFloat kRowHeight = 44;  // the table's default
constexpr CGFloat kScreenHeight = 480;

class NumberedRows : public UITableViewDataSource {
 public:
  explicit NumberedRows(long rows) : rows(rows) {}
  long tableViewNumberOfRowsInSection(UITableView*, long) override { return rows; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                  const NSIndexPathPtr& indexPath) override {
    auto cell = table->dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "row");
    cell->textLabel()->setText("第 " + std::to_string(indexPath->row() + 1) + " 条");
    return cell;
  }
  long rows;
};

class RefreshFooterLoadMore : public testing::Test {
 protected:
  void SetUp() override { setenv("QUORLIN_RESOURCES", QUORLIN_WIDGET_RESOURCES, 1); }
  void TearDown() override {
    if (list) list->finishScrolling();
    finishAllAnimations();
    unsetenv("QUORLIN_RESOURCES");
  }

  // A key window filled by a list of the rows, with a footer under it,
  // scrolled to its end.
  void showList(long rows) {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, kScreenHeight));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    dataSource = std::make_shared<NumberedRows>(rows);
    list = std::make_shared<UITableView>(window->bounds());
    list->setDataSource(dataSource);
    window->addSubview(list);
    list->reloadData();
    footer = DRRefreshFooterView::footer();
    footer->setScrollView(list);
    window->layoutIfNeeded();
    list->setContentOffset(list->maximumContentOffset());
  }

  // The footer is in the state, and the list and its animations have come
  // to rest.
  bool restsIn(RefreshViewState state) {
    return runMainLoopUntil(
        [&] { return footer->state() == state && !list->isDecelerating() && !hasRunningAnimations(); });
  }

  // The owner's load ends having brought the rows.
  void loadEndsWith(long broughtRows) {
    dataSource->rows += broughtRows;
    list->reloadData();
    footer->endRefreshing();
  }

  // Where the footer's top is on screen.
  CGFloat footerTopOnScreen() const { return footer->convertRectToView(footer->bounds(), nullptr).origin.y; }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<NumberedRows> dataSource;
  std::shared_ptr<UITableView> list;
  std::shared_ptr<DRRefreshFooterView> footer;
};

TEST_F(RefreshFooterLoadMore, TheListComesToRestWithinItsRangeWhateverTheLoadBrought) {
  struct Case {
    const char* what;
    long rows;
    long brought;
    CGFloat restingOffset;
  } cases[] = {
      // 30 rows reach 840 below the screen; the band of the refreshing
      // footer takes the list to 904.
      {"a load that brought nothing", 30, 0, 840},
      {"a load that brought one row, shorter than the band", 30, 1, 840 + kRowHeight},
      {"a load that brought two rows", 30, 2, 904},
      {"a load that brought a page", 30, 20, 904},
      {"a short list that brought nothing", 4, 0, 0},
  };
  for (const Case& c : cases) {
    showList(c.rows);
    const CGFloat start = list->contentOffset().y;
    window->drag(CGPointMake(160, 400), CGPointMake(160, 300));
    // The finger lifted, the list springs back to show the footer refreshing.
    ASSERT_TRUE(restsIn(RefreshViewStateRefreshing)) << c.what;
    EXPECT_EQ(list->contentOffset().y, start + 64) << c.what << ": the whole footer in sight";

    loadEndsWith(c.brought);
    ASSERT_TRUE(restsIn(RefreshViewStateNormal)) << c.what;
    EXPECT_EQ(list->contentInset().bottom, 0) << c.what;
    EXPECT_EQ(list->contentOffset().y, c.restingOffset) << c.what;
    EXPECT_LE(list->contentOffset().y, list->maximumContentOffset().y) << c.what;
    EXPECT_GE(footerTopOnScreen(), kScreenHeight) << c.what << ": the footer's text is out of sight";
    list->finishScrolling();
  }
}

// Through the display's own events: the mouse drags the list up past its
// end and lets go; the page that comes is empty. The list returns to its
// last row, and the screenshot shows no empty band under it.
TEST_F(RefreshFooterLoadMore, AnEmptyLoadAfterAMouseDragLeavesNoBandInSight) {
  showList(30);
  if (!window->showOnDisplay()) GTEST_SKIP() << "no display";
  DisplayEvents display;
  ASSERT_TRUE(display.findShownArea(5));
  auto button = [&](GdkEventType type, CGPoint point) {
    GdkEvent* event = display.eventOf(type);
    event->button.button = 1;
    event->button.x = point.x;
    event->button.y = point.y;
    display.deliver(event);
  };
  button(GDK_BUTTON_PRESS, CGPointMake(160, 400));
  for (int step = 1; step <= 10; ++step) {
    GdkEvent* event = display.eventOf(GDK_MOTION_NOTIFY);
    event->motion.state = GDK_BUTTON1_MASK;
    event->motion.x = 160;
    event->motion.y = 400 - 10 * step;
    display.deliver(event);
  }
  button(GDK_BUTTON_RELEASE, CGPointMake(160, 300));
  ASSERT_TRUE(restsIn(RefreshViewStateRefreshing));
  saveWidgetScreenshot(*window, "footer-loading-more");

  loadEndsWith(0);
  ASSERT_TRUE(restsIn(RefreshViewStateNormal));
  saveWidgetScreenshot(*window, "footer-after-an-empty-load");
  EXPECT_EQ(list->contentOffset().y, 840);
  EXPECT_GE(footerTopOnScreen(), kScreenHeight) << "上拉可以加载更多数据 stays out of sight";
  auto last = list->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(29, 0));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->convertRectToView(last->bounds(), nullptr).origin.y + kRowHeight, kScreenHeight)
      << "the last row sits at the bottom of the screen";
}

}  // namespace
