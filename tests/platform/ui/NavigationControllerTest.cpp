/*
 * Drives a navigation controller in a test window and checks what a push or pop does to the
 * controllers, their views, the bars and the table insets. Controllers that keep a journal record
 * the messages they get, so a test clears the journals, acts, and compares the entries in order.
 * Animated changes are half done until finishAllAnimations has run, and several tests look at that
 * halfway state on purpose. The bars and insets are measured against a status bar 20 points high
 * and bars 44 points high.
 */
#include <gtest/gtest.h>

#include "platform/foundation/LogCapture.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITableViewController.h"
#include "platform/ui/internal/BarItemView.h"
#include "tests/platform/ui/ScreenTestSupport.h"
#include "tests/support/ui/NavigationBarContents.h"

namespace {

class NavigationTest : public ScreenTest {
 protected:
  // The root is titled before it is shown, so the bar has its title from the start. Its journal is
  // emptied last, which drops the entries from the first appearance and lets a test see just what
  // it causes itself.
  void SetUp() override {
    ScreenTest::SetUp();
    root = std::make_shared<JournalingController>("Root");
    root->setTitle("Quorlin");
    navigation = UINavigationController::withRootViewController(root);
    showInWindow(navigation);
    root->journal.clear();
  }
  // The name serves both as the prefix of the journal entries and as the title in the bar. After
  // an animated push the controller comes back with the transition still under way, so the caller
  // has to run finishAllAnimations before checking the final state.
  std::shared_ptr<JournalingController> push(const std::string& name, bool animated) {
    auto controller = std::make_shared<JournalingController>(name);
    controller->setTitle(name);
    navigation->pushViewController(controller, animated);
    return controller;
  }

  std::shared_ptr<JournalingController> root;
  std::shared_ptr<UINavigationController> navigation;
};

TEST_F(NavigationTest, RootFillsTheScreenUnderTheBar) {
  EXPECT_EQ(root->navigationController(), navigation);
  EXPECT_EQ(navigation->topViewController(), root);
  // The root's view takes the whole window and lies beneath the bar, rather than starting below
  // it.
  EXPECT_EQ(root->view()->frame(), window->bounds());
  EXPECT_EQ(navigation->navigationBar()->frame(), CGRectMake(0, 20, window->bounds().size.width, 44));
  EXPECT_TRUE(navigation->isToolbarHidden());
  EXPECT_TRUE(navigation->toolbar()->isHidden());
  EXPECT_EQ(titleLabel(*navigation->navigationBar())->text()->str(), "Quorlin");
  // Nothing lies below the root, so there is no back button.
  EXPECT_EQ(backButtonView(*navigation->navigationBar()), nullptr);
}

TEST_F(NavigationTest, PushAndPopMoveTheAppearanceAlong) {
  // Both ways must leave the same journals, apart from the flag at the end of the appearance
  // entries.
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    root->journal.clear();
    auto detail = push("Detail", animated);
    const std::string a = animated ? "1" : "0";
    if (animated) {
      // Halfway through, the root has just its viewWillDisappear and the new screen has got as far
      // as viewWillAppear; the "did" entries wait for the end of the animation.
      EXPECT_TRUE(root->journal.size() == 1 && detail->journal.back() == "Detail viewWillAppear 1");
      finishAllAnimations();
    }
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(detail->parentViewController(), navigation);
    EXPECT_EQ(root->journal, (std::vector<std::string>{"Root viewWillDisappear " + a, "Root viewDidDisappear " + a}));
    // The new screen learns of its parent before its view is loaded, and hears that the move is
    // complete after it has appeared.
    EXPECT_EQ(detail->journal,
              (std::vector<std::string>{"Detail willMoveToParent set", "Detail loadView", "Detail viewDidLoad",
                                        "Detail viewWillAppear " + a, "Detail viewDidAppear " + a,
                                        "Detail didMoveToParent set"}));
    // A covered screen's view is taken out of the window, not merely hidden behind the new one.
    EXPECT_EQ(root->view()->superview(), nullptr);
    EXPECT_EQ(detail->view()->frame(), window->bounds());

    root->journal.clear();
    detail->journal.clear();
    EXPECT_EQ(navigation->popViewControllerAnimated(animated), detail);
    finishAllAnimations();
    // The parent messages enclose the disappearance, as they enclosed the appearance on the way
    // in.
    EXPECT_EQ(detail->journal,
              (std::vector<std::string>{"Detail willMoveToParent none", "Detail viewWillDisappear " + a,
                                        "Detail viewDidDisappear " + a, "Detail didMoveToParent none"}));
    EXPECT_EQ(root->journal, (std::vector<std::string>{"Root viewWillAppear " + a, "Root viewDidAppear " + a}));
    EXPECT_EQ(detail->parentViewController(), nullptr);
    EXPECT_EQ(detail->view()->superview(), nullptr);
    EXPECT_EQ(root->view()->frame(), window->bounds());
  }
}

TEST_F(NavigationTest, StackEdgesAreRefused) {
  // The root cannot be popped: the single pop answers null, and the pops that return a list answer
  // an empty one.
  EXPECT_EQ(navigation->popViewControllerAnimated(false), nullptr);
  EXPECT_TRUE(navigation->popToRootViewControllerAnimated(false).empty());
  navigation->pushViewController(root, false);
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "a controller already in the stack is not pushed again";
  // A controller that is not in the stack is no place to pop to, so the stack stays as it is.
  EXPECT_TRUE(navigation->popToViewController(std::make_shared<UIViewController>(), false).empty());
  EXPECT_TRUE(root->isViewVisible());
}

TEST_F(NavigationTest, PopToRootPopsEverythingAboveAndOnlyTheTopDisappears) {
  auto second = push("Second", false);
  auto third = push("Third", false);
  second->journal.clear();
  third->journal.clear();
  auto popped = navigation->popToRootViewControllerAnimated(false);
  ASSERT_EQ(popped.size(), 2u);
  // The popped controllers come back from the bottom up, in the order they were pushed.
  EXPECT_EQ(popped[0], second);
  EXPECT_EQ(popped[1], third);
  // The second screen was already covered by the third, so it is told about its parent but gets no
  // further disappearance messages.
  EXPECT_EQ(second->journal, (std::vector<std::string>{"Second willMoveToParent none", "Second didMoveToParent none"}));
  // Entry 0 is the willMoveToParent message, so the disappearance comes at index 1.
  EXPECT_EQ(third->journal.at(1), "Third viewWillDisappear 0");
  EXPECT_TRUE(root->isViewVisible());
}

TEST_F(NavigationTest, BackButtonIsTitledAfterTheLevelBelowAndPops) {
  // An empty expected title stands for no back button at all.
  struct Case {
    const char* what;
    std::string rootTitle;
    std::shared_ptr<UIBarButtonItem> backItem;
    bool hidesBack;
    std::string expected;
  };
  const Case cases[] = {
      {"the title below", "Quorlin", nullptr, false, "Quorlin"},
      {"no title below", "", nullptr, false, "Back"},
      {"a back item below", "Quorlin",
       UIBarButtonItem::itemWithTitle("Home", UIBarButtonItemStylePlain, nullptr, nullptr), false, "Home"},
      {"hidden", "Quorlin", nullptr, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The back button takes its text from the item of the level below, so the root is the one set
    // up here. The root lives on through all the cases, so both properties are set each time; the
    // null clears a back item left by an earlier case.
    root->navigationItem()->setTitle(c.rootTitle);
    root->navigationItem()->setBackBarButtonItem(c.backItem);
    auto detail = push("Detail", false);
    // Set after the push, so the bar has to follow a change to an item it already shows.
    detail->navigationItem()->setHidesBackButton(c.hidesBack);
    auto bar = navigation->navigationBar();
    EXPECT_EQ(bar->backButtonTitle(), c.expected);
    auto back = backButtonView(*bar);
    EXPECT_EQ(back != nullptr, !c.expected.empty());
    if (back) {
      EXPECT_EQ(back->text(), c.expected);
      EXPECT_EQ(titleLabel(*bar)->text()->str(), "Detail");
      back->tap();
      finishAllAnimations();
      EXPECT_EQ(navigation->topViewController(), root);
      EXPECT_EQ(bar->items().size(), 1u);
      EXPECT_EQ(titleLabel(*bar)->text()->str(), c.rootTitle);
    } else {
      // With no button to tap, the screen is popped by hand so that the next case starts from the
      // root again.
      navigation->popViewControllerAnimated(false);
    }
  }
}

// Keeps the senders it receives, so a test can tell both how often the action came and from which
// item.
class SearchTarget : public NSObject {
 public:
  void actionFilter(const id& sender) { senders.push_back(sender); }
  std::vector<id> senders;
};

TEST_F(NavigationTest, BarButtonsSendTheirActionToTheirTarget) {
  auto target = std::make_shared<SearchTarget>();
  auto search = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemSearch, target, &SearchTarget::actionFilter);
  EXPECT_EQ(search->systemItem(), UIBarButtonSystemItemSearch);
  root->navigationItem()->setRightBarButtonItem(search);
  auto buttons = buttonViews(*navigation->navigationBar());
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->item(), search);
  EXPECT_GT(buttons[0]->frame().origin.x, window->bounds().size.width / 2) << "right-hand side";
  buttons[0]->tap();
  ASSERT_EQ(target->senders.size(), 1u);
  EXPECT_EQ(target->senders[0], search);

  search->setEnabled(false);
  // The views are looked up again, so the check does not depend on whether the bar rebuilt them
  // when the item changed.
  buttonViews(*navigation->navigationBar())[0]->tap();
  EXPECT_EQ(target->senders.size(), 1u) << "disabled";

  // The target is not kept alive by the item.
  std::weak_ptr<SearchTarget> weak = target;
  // This is the test's own strong reference; if the item held another, the weak pointer would not
  // expire.
  target.reset();
  EXPECT_TRUE(weak.expired());
  search->setEnabled(true);
  // With the target gone, an enabled item must do nothing when performed. There is no value to
  // compare; getting past the call is the check.
  search->performAction();
}

TEST_F(NavigationTest, LeftButtonsReplaceTheBackButtonUnlessTheySupplementIt) {
  auto detail = push("Detail", false);
  auto done = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemDone, nullptr, nullptr);
  // A left item takes the back button's place by default, even when set after the push.
  detail->navigationItem()->setLeftBarButtonItem(done);
  auto bar = navigation->navigationBar();
  EXPECT_EQ(backButtonView(*bar), nullptr);
  EXPECT_EQ(buttonViews(*bar).at(0)->text(), "Done");
  detail->navigationItem()->setLeftItemsSupplementBackButton(true);
  ASSERT_NE(backButtonView(*bar), nullptr);
  // When both are shown, the back button stays leftmost.
  EXPECT_LT(backButtonView(*bar)->frame().origin.x, buttonViews(*bar).at(0)->frame().origin.x);
}

TEST_F(NavigationTest, ToolbarShowsTheTopControllersItems) {
  auto detail = push("Detail", false);
  auto flexible = UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemFlexibleSpace, nullptr, nullptr);
  auto next = UIBarButtonItem::itemWithTitle("Next", UIBarButtonItemStylePlain, nullptr, nullptr);
  // The items are handed over while the toolbar is still hidden, and must be there once it is
  // shown.
  detail->setToolbarItems({flexible, next});
  navigation->setToolbarHidden(false);
  auto toolbar = navigation->toolbar();
  EXPECT_FALSE(toolbar->isHidden());
  EXPECT_EQ(toolbar->frame(), CGRectMake(0, window->bounds().size.height - 44, window->bounds().size.width, 44));
  ASSERT_EQ(toolbar->items().size(), 2u);
  // A flexible space takes up width but has no view of its own.
  EXPECT_EQ(toolbar->viewForItem(flexible.get()), nullptr);
  auto nextView = toolbar->viewForItem(next.get());
  ASSERT_NE(nextView, nullptr);
  // The button's right edge ends 8 points short of the window's.
  EXPECT_NEAR(CGRectGetMaxX(nextView->frame()), window->bounds().size.width - 8, 0.01)
      << "the flexible space pushes the button to the right";
  navigation->popViewControllerAnimated(false);
  // The root has no toolbar items, so the pop empties the bar.
  EXPECT_TRUE(toolbar->items().empty());
}

// A table with thirty blank rows, for tests that look at insets and offsets but not at the cells.
class PlainTable : public UITableViewController {
 public:
  long tableViewNumberOfRowsInSection(UITableView*, long) override { return 30; }
  std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView*, const NSIndexPathPtr&) override {
    return std::make_shared<UITableViewCell>();
  }
};

TEST_F(NavigationTest, ScrollViewsGetInsetsForTheBars) {
  auto list = std::make_shared<PlainTable>();
  navigation->pushViewController(list, false);
  auto table = list->tableView();
  // 20 for the status bar and 44 for the navigation bar make 64.
  EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(64, 0, 0, 0));
  EXPECT_EQ(table->contentOffset(), CGPointMake(0, -64)) << "the first row starts under the bar";

  navigation->setToolbarHidden(false);
  EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(64, 0, 44, 0));
  navigation->setNavigationBarHidden(true);
  // With the navigation bar hidden the top inset drops to 0, not to the status bar's 20, and the
  // offset moves back along with it.
  EXPECT_EQ(table->contentInset(), UIEdgeInsetsMake(0, 0, 44, 0));
  EXPECT_EQ(table->contentOffset(), CGPointMake(0, 0));

  auto manual = std::make_shared<PlainTable>();
  // Set before the push, since the insets are worked out when the screen is placed. The toolbar is
  // still showing, so a zero inset proves that the setting is respected.
  manual->setAutomaticallyAdjustsScrollViewInsets(false);
  navigation->pushViewController(manual, false);
  EXPECT_EQ(manual->tableView()->contentInset(), UIEdgeInsetsZero);
}

// A full-screen screen hides the status bar while it is shown; a pop meanwhile
// laid the list out for a bar at the top, and it stayed there after the
// status bar came back, its first row under the bar.
TEST_F(NavigationTest, TheBarAndTheTopScreensInsetsFollowTheStatusBar) {
  auto application = UIApplication::sharedApplication();
  auto list = std::make_shared<PlainTable>();
  navigation->pushViewController(list, false);
  // Covers the list, so that the status bar changes while the list is off the screen.
  push("Detail", false);
  const CGFloat width = window->bounds().size.width;

  application->setStatusBarHidden(true);
  EXPECT_EQ(navigation->navigationBar()->frame(), CGRectMake(0, 0, width, 44));
  navigation->popViewControllerAnimated(false);
  // The list is laid out on its return with no status bar, so the inset is the bar's 44 alone.
  // Showing the status bar again must raise it to 64 and move the offset too, although no push or
  // pop happens then.
  EXPECT_EQ(list->tableView()->contentInset(), UIEdgeInsetsMake(44, 0, 0, 0));
  application->setStatusBarHidden(false);
  EXPECT_EQ(navigation->navigationBar()->frame(), CGRectMake(0, 20, width, 44));
  EXPECT_EQ(list->tableView()->contentInset(), UIEdgeInsetsMake(64, 0, 0, 0));
  EXPECT_EQ(list->tableView()->contentOffset(), CGPointMake(0, -64)) << "the first row starts under the bar";
}

// What a screen on its way off presented would cover the screens that come
// after it: a popped screen presents nothing, during its pop and after, nor
// does one being dismissed, until it is placed again.
TEST_F(NavigationTest, AScreenThatIsLeavingPresentsNothing) {
  LogCapture log;
  auto detail = push("Detail", false);
  // Animated on purpose: the next lines run while the pop is still under way.
  navigation->popViewControllerAnimated(true);
  EXPECT_TRUE(detail->isLeavingTheScreen());
  detail->presentViewController(std::make_shared<UIViewController>(), false);
  // Asked of the navigation controller because it is the one that ends up presenting for a screen
  // inside it, as the successful case further down shows.
  EXPECT_FALSE(navigation->presentedViewController()) << "presented during the pop";
  EXPECT_TRUE(log.contains("which is leaving the screen"));
  finishAllAnimations();
  detail->presentViewController(std::make_shared<UIViewController>(), false);
  EXPECT_FALSE(detail->presentedViewController()) << "presented after the pop";
  // Just the navigation controller's view is left, so nothing was put over it.
  EXPECT_EQ(window->subviews().size(), 1u);

  // Being placed again ends the leaving state, and the same controller may present once more.
  navigation->pushViewController(detail, false);
  EXPECT_FALSE(detail->isLeavingTheScreen());
  auto shown = std::make_shared<UIViewController>();
  detail->presentViewController(shown, false);
  EXPECT_EQ(navigation->presentedViewController(), shown);
  // Animated again, so that the dismissal is unfinished when the next presentation is tried.
  shown->dismissViewControllerAnimated(true);
  EXPECT_TRUE(shown->isLeavingTheScreen());
  shown->presentViewController(std::make_shared<UIViewController>(), false);
  EXPECT_FALSE(shown->presentedViewController()) << "presented while being dismissed";
  finishAllAnimations();
}

}  // namespace

namespace {

// The strip above the bar stands in for the status bar's background: in
// the bar's colour of the moment, and gone while the status bar is hidden,
// whoever hid it, even with the bar moved or faded by its screen.
TEST_F(NavigationTest, TheStripBehindTheStatusBarFollowsTheStatusBarAndTheBarsColour) {
  // A red ground shows through wherever the strip is absent.
  root->view()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
  // At scale 1 pixels equal points: y = 30 falls within the bar, which spans 20 to 64, and y = 5
  // within the strip above it. The strip is compared with the pixel sampled here, so the test
  // needs no fixed colour.
  const RGBAPixel bar = window->renderBitmap(1).pixelAt(5, 30);
  EXPECT_EQ(window->renderBitmap(1).pixelAt(5, 5), bar) << "the strip has the bar's new colour";

  auto application = UIApplication::sharedApplication();
  application->setStatusBarHidden(true);
  // Without the status bar the bar moves up to y = 0 and would itself cover the sampled point, so
  // it is faded out to leave just the strip in question.
  navigation->navigationBar()->setAlpha(0);
  const RGBAPixel red{255, 0, 0, 255};
  EXPECT_EQ(window->renderBitmap(1).pixelAt(5, 5), red) << "no strip without the status bar";
  application->setStatusBarHidden(false);
  navigation->navigationBar()->setAlpha(1);
  EXPECT_EQ(window->renderBitmap(1).pixelAt(5, 5), bar);
}

}  // namespace
