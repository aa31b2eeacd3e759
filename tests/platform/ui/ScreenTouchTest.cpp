/*
 * Plays taps and drags on a window that shows a list inside a navigation controller, and checks
 * how the rows, the bar's buttons and the drawn pixels respond. SetUp builds the whole hierarchy
 * and lays it out, since touches are aimed at where views really are. Touches enter at the window
 * in its own coordinates, and the outcome is read from the list's records, the table or the
 * navigation stack.
 */
#include <gtest/gtest.h>

#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/internal/BarItemView.h"
#include "tests/platform/ui/ScreenTestSupport.h"
#include "tests/support/ui/NavigationBarContents.h"

namespace {

// A list of twenty rows that writes down what it was told.
class TouchList : public UITableViewController {
 public:
  long tableViewNumberOfRowsInSection(UITableView*, long) override { return 20; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* table,
                                                                  const NSIndexPathPtr& path) override {
    // Null when no cell is free for reuse; a reused cell still holds its old text, so the text is
    // set in both cases.
    auto cell = table->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    cell->textLabel()->setText("Row " + std::to_string(path->row()));
    return cell;
  }
  void tableViewDidSelectRowAtIndexPath(UITableView*, const NSIndexPathPtr& path) override {
    selected.push_back(path->row());
  }
  void search(const id&) { ++searches; }
  std::vector<long> selected;
  int searches = 0;
};

class ScreenTouchTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    list = std::make_shared<TouchList>();
    list->setTitle("List");
    list->navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemSearch, list, &TouchList::search));
    navigation = UINavigationController::withRootViewController(list);
    showInWindow(navigation);
    window->layoutIfNeeded();
  }
  // Converting to a null view gives window coordinates, which is what tap expects, however deeply
  // the view is nested.
  CGPoint centerInWindow(const UIView& view) {
    CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    return CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame));
  }

  std::shared_ptr<TouchList> list;
  std::shared_ptr<UINavigationController> navigation;
};

TEST_F(ScreenTouchTest, ATapOnARowSelectsIt) {
  // Rows start under the 64-point bars: row 2 spans 152 to 196.
  window->tap(CGPointMake(100, 64 + 2 * 44 + 10));
  EXPECT_EQ(list->selected, (std::vector<long>{2}));
  EXPECT_EQ(list->tableView()->indexPathForSelectedRow()->row(), 2);
}

TEST_F(ScreenTouchTest, ADragScrollsTheListAndSelectsNothing) {
  auto table = list->tableView();
  window->drag(CGPointMake(100, 400), CGPointMake(100, 200));
  // The list rests at -64, its first row just under the bars; a finger moving up 200 points takes
  // it to 136.
  EXPECT_EQ(table->contentOffset().y, -64 + 200);
  EXPECT_TRUE(list->selected.empty());
  EXPECT_FALSE(table->isDragging());
}

TEST_F(ScreenTouchTest, BarButtonsAnswerTaps) {
  auto buttons = buttonViews(*navigation->navigationBar());
  ASSERT_EQ(buttons.size(), 1u);
  window->tap(centerInWindow(*buttons[0]));
  EXPECT_EQ(list->searches, 1);

  auto detail = std::make_shared<UIViewController>();
  detail->setTitle("Detail");
  navigation->pushViewController(detail, false);
  // The pushed item's back button needs its frame before its centre can be worked out.
  window->layoutIfNeeded();
  auto back = backButtonView(*navigation->navigationBar());
  ASSERT_NE(back, nullptr);
  window->tap(centerInWindow(*back));
  // The tap may start an animated pop, so it is brought to its end before the stack is checked.
  finishAllAnimations();
  EXPECT_EQ(navigation->topViewController(), list);
}

TEST_F(ScreenTouchTest, TheWindowShowsTheBarOverTheRows) {
  auto bitmap = window->renderBitmap(1);
  ASSERT_EQ(bitmap.width(), 320);
  // One channel is enough to judge brightness here, as the expected colours are greys and white.
  auto grey = [&](int x, int y) { return bitmap.pixelAt(x, y).green; };
  EXPECT_NEAR(grey(5, 10), 247, 2) << "status bar strip in the bar's colour";
  EXPECT_NEAR(grey(5, 40), 247, 2) << "navigation bar";
  // At scale 1 a pixel is a point, so y 100 falls in row 0, which spans 64 to 108.
  EXPECT_EQ(grey(5, 100), 255) << "the first row, white";
  int darkInTitle = 0;
  // Counts dark pixels along a single line, 60 wide and centred on x 160; one is enough, so the
  // exact glyph shapes do not matter.
  for (int x = 130; x < 190; ++x) darkInTitle += grey(x, 42) < 128;
  EXPECT_GT(darkInTitle, 0) << "the title is drawn in the middle of the bar";
}

}  // namespace
