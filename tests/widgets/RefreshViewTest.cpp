/*
 * Drives the pull-to-refresh header and the load-more footer on a scroll view in a 320 by 480
 * window, and checks their states, texts, frames, insets and callbacks. A test attaches a view to
 * the shared scroll view, pulls with dragTo, lets go with release, and reads what the owner heard
 * from calls. Ends are queued and insets are animated, so a test runs the main loop and finishes
 * the animations before it reads the final values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ScrollViewDrags.h"
#include "tests/support/ui/ViewAnimations.h"
#include "widgets/DRRefreshFooterView.h"
#include "widgets/DRRefreshHeaderView.h"
#include "widgets/RefreshUpdateTimeText.h"

namespace {

// A missing label and a label without text both read as empty, so a test that cares whether the
// label exists must check the pointer too.
std::string textOf(const std::shared_ptr<UILabel>& label) { return label && label->text() ? label->text()->str() : ""; }

// What the owner of a refresh view hears.
struct Calls {
  int begin = 0;
  int end = 0;
  std::vector<RefreshViewState> changes;

  // The blocks hold a bare pointer to this object, so it must stay in place for as long as the
  // view may call them. Several views may be attached to one Calls; their counts then add up.
  void attach(DRRefreshBaseView& view) {
    view.setBeginRefreshingBlock([this](DRRefreshBaseView*) { ++begin; });
    view.setEndStateChangeBlock([this](DRRefreshBaseView*) { ++end; });
    view.setRefreshStateChangeBlock([this](DRRefreshBaseView*, RefreshViewState state) { changes.push_back(state); });
  }
};

class RefreshViewTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("QUORLIN_RESOURCES", QUORLIN_WIDGET_RESOURCES, 1);
    // A header that ends a refresh stores the time in the shared defaults. Without this removal a
    // later test would find a time from an earlier one in the label.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(DRRefreshHeaderLastUpdateKey);
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
    window->addSubview(scroll);
  }
  void TearDown() override {
    // Scrolling and animations are brought to an end before the fixture goes, so none of them runs
    // on into the next test.
    scroll->finishScrolling();
    finishAllAnimations();
    unsetenv("QUORLIN_RESOURCES");
  }

  // The blocks are set after the view has joined the scroll view, so the counts start from there.
  // The layout pass matters as well: a view that begins before its first layout is started by that
  // pass, as BeginningBeforeTheViewHasAWindow shows.
  template <class View>
  std::shared_ptr<View> attach(std::shared_ptr<View> view) {
    view->setScrollView(scroll);
    calls.attach(*view);
    window->layoutIfNeeded();
    return view;
  }

  // Puts a finger down and moves the content to the offset, keeping the
  // finger down; the finger goes just far enough to start a drag.
  void dragTo(CGFloat offsetY) {
    // Only the first call puts the finger down. Later calls find the drag under way and just move
    // the content, so a test can step through several offsets in one pull. Setting the offset
    // directly gives the exact value, whatever way the finger went.
    if (!scroll->isDragging()) simulateDrag(*scroll, CGVectorMake(0, UIScrollView::kDragStartDistance + 1), false);
    scroll->setContentOffset(CGPointMake(0, offsetY));
  }
  // Lifts the finger and lets the content come to rest, as it does on screen.
  void release() {
    simulateRelease(*scroll);
    runMainLoopUntil([&] { return !scroll->isDecelerating(); }, 3);
  }
  // Long enough for the queued end of a header, and far shorter than the 0.3 s a footer waits, so
  // a test can look at a footer between the two.
  void runQueuedWork() { runMainLoopFor(0.02); }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIScrollView> scroll;
  Calls calls;
};

TEST_F(RefreshViewTest, ViewsAreAlways64HighAndBuiltFromTheirParts) {
  auto header = DRRefreshHeaderView::header();
  // Heights of 10 and 200 are both turned into 64, through the frame and through the bounds alike.
  header->setFrame(CGRectMake(0, 0, 320, 10));
  EXPECT_EQ(header->frame().size.height, 64);
  header->setBounds(CGRectMake(0, 0, 320, 200));
  EXPECT_EQ(header->bounds().size.height, 64);
  EXPECT_EQ(header->statusLabel()->frame(), CGRectMake(0, 5, 320, 20));
  EXPECT_EQ(header->lastUpdateTimeLabel()->frame(), CGRectMake(0, 30, 320, 20));
  EXPECT_EQ(header->arrowImage()->center(), CGPointMake(60, 32));
  EXPECT_EQ(header->activityView()->center(), header->arrowImage()->center());
  EXPECT_TRUE(header->arrowImage()->image()) << "the arrow comes from DRRefresh.bundle";
  EXPECT_EQ(header->state(), RefreshViewStateNormal);
  EXPECT_EQ(textOf(header->statusLabel()), "上拉可以刷新");

  auto footer = DRRefreshFooterView::footer();
  EXPECT_FALSE(footer->lastUpdateTimeLabel());
  footer->setFrame(CGRectMake(0, 0, 320, 64));
  // With no time label to share the space, the status label is centred in the view: 320 / 2 and 64
  // / 2.
  EXPECT_EQ(footer->statusLabel()->center(), CGPointMake(160, 32));
  EXPECT_EQ(textOf(footer->statusLabel()), "上拉可以加载更多数据");
  EXPECT_EQ(footer->arrowImage()->transform(), CGAffineTransformMakeRotation(M_PI));
}

TEST_F(RefreshViewTest, HeaderSitsAboveTheContent) {
  auto header = attach(DRRefreshHeaderView::header());
  EXPECT_EQ(header->superview(), scroll.get());
  // At -64 the bottom edge of the header touches the top of the content, so it is out of sight
  // until the content is pulled down.
  EXPECT_EQ(header->frame(), CGRectMake(0, -64, 320, 64));
  EXPECT_EQ(textOf(header->lastUpdateTimeLabel()), "") << "nothing stored yet";
}

// The steps belong to one drag, so each starts from the state the one before it left. The limit is
// strict: -64 is not far enough and -64.5 is.
TEST_F(RefreshViewTest, PullThresholds) {
  auto header = attach(DRRefreshHeaderView::header());
  struct Step {
    CGFloat offsetY;
    RefreshViewState state;
  } steps[] = {
      {-64, RefreshViewStateNormal},  // exactly validY + 64 keeps the normal state
      {-64.5, RefreshViewStatePulling},
      {-64, RefreshViewStateNormal},
      {-100, RefreshViewStatePulling},
      {0, RefreshViewStatePulling},  // at or below validY nothing changes
      {20, RefreshViewStatePulling},
  };
  for (const auto& step : steps) {
    dragTo(step.offsetY);
    EXPECT_EQ(header->state(), step.state) << step.offsetY;
  }
  // Six steps make three changes: Pulling at -64.5, Normal at -64 and Pulling again at -100. Steps
  // that leave the state as it was are not reported.
  EXPECT_EQ(calls.changes, (std::vector<RefreshViewState>{RefreshViewStatePulling, RefreshViewStateNormal,
                                                          RefreshViewStatePulling}));
  EXPECT_EQ(textOf(header->statusLabel()), "松开立即刷新");
  // Released where the header is out of sight: no refresh.
  release();
  EXPECT_EQ(header->state(), RefreshViewStatePulling);
  EXPECT_EQ(calls.begin, 0);
}

TEST_F(RefreshViewTest, HeaderReleasedFarEnoughRefreshesAndEndsWithTheTime) {
  auto header = attach(DRRefreshHeaderView::header());
  // 100 is past the limit of 64, so the header is pulling when the finger lifts, and the release
  // starts the refresh.
  dragTo(-100);
  release();
  ASSERT_EQ(header->state(), RefreshViewStateRefreshing);
  EXPECT_TRUE(header->isRefreshing());
  EXPECT_EQ(calls.begin, 1);
  EXPECT_EQ(calls.changes.back(), RefreshViewStateRefreshing);
  EXPECT_EQ(textOf(header->statusLabel()), "正在帮你刷新...");
  EXPECT_TRUE(header->arrowImage()->isHidden());
  EXPECT_TRUE(header->activityView()->isAnimating());
  finishAllAnimations();
  // The top inset makes -64 the resting offset, which holds the header in sight during the load.
  EXPECT_EQ(scroll->contentInset().top, 64) << "the whole header stays in sight";
  EXPECT_EQ(scroll->contentOffset().y, -64);

  dragTo(-200);
  EXPECT_EQ(header->state(), RefreshViewStateRefreshing) << "drags cannot leave the refreshing state";
  release();

  header->endRefreshing();
  EXPECT_EQ(header->state(), RefreshViewStateRefreshing) << "the end is queued";
  runQueuedWork();
  EXPECT_EQ(header->state(), RefreshViewStateNormal);
  EXPECT_EQ(calls.end, 1);
  // The inset shrinks in an animation after the state has changed, so it is finished before the
  // inset and the offset are read.
  finishAllAnimations();
  EXPECT_EQ(scroll->contentInset().top, 0);
  EXPECT_EQ(scroll->contentOffset().y, 0) << "no empty band stays where the header was";
  auto stored = std::dynamic_pointer_cast<NSDate>(
      NSUserDefaults::standardUserDefaults()->objectForKey(DRRefreshHeaderLastUpdateKey));
  ASSERT_TRUE(stored);
  // The interval is negative for a time in the past; negated, it is the age of the stored time in
  // seconds.
  EXPECT_LT(-stored->timeIntervalSinceNow(), 5);
  EXPECT_EQ(textOf(header->lastUpdateTimeLabel()), "最后更新：" + refreshUpdateTimeText(*stored, *NSDate::date()));
  // rfind with position 0 can only match at the very start, so this checks the prefix.
  EXPECT_EQ(textOf(header->lastUpdateTimeLabel()).rfind("最后更新：今天 ", 0), 0u);
}

TEST_F(RefreshViewTest, HeaderShowsTheStoredTimeWhenAttached) {
  // 400 days is longer than any year, so the stored time falls in an earlier year and shows its
  // full date.
  auto longAgo = NSDate::dateWithTimeIntervalSinceNow(-400 * 24 * 3600.0);
  NSUserDefaults::standardUserDefaults()->setObjectForKey(longAgo, DRRefreshHeaderLastUpdateKey);
  auto header = attach(DRRefreshHeaderView::header());
  EXPECT_EQ(textOf(header->lastUpdateTimeLabel()), "最后更新：" + refreshUpdateTimeText(*longAgo, *NSDate::date()));
  EXPECT_EQ(header->lastUpdateTime()->timeIntervalSinceReferenceDate(), longAgo->timeIntervalSinceReferenceDate());
}

TEST_F(RefreshViewTest, ViewsOutOfPlayIgnoreDrags) {
  // Each case gets a header of its own, removed before the next, so only one listens at a time. A
  // pull of 150 would start a refresh in a header that is in play. The count of begins is shared,
  // so the check after the loop covers all three cases.
  struct Case {
    const char* what;
    std::function<void(UIView&)> apply;
  } cases[] = {
      {"hidden", [](UIView& v) { v.setHidden(true); }},
      {"alpha 0.01", [](UIView& v) { v.setAlpha(0.01); }},
      {"no user interaction", [](UIView& v) { v.setUserInteractionEnabled(false); }},
  };
  for (const auto& c : cases) {
    auto header = attach(DRRefreshHeaderView::header());
    c.apply(*header);
    dragTo(-150);
    release();
    EXPECT_EQ(header->state(), RefreshViewStateNormal) << c.what;
    header->removeFromSuperview();
  }
  EXPECT_EQ(calls.begin, 0);
}

TEST_F(RefreshViewTest, EndingWithoutRefreshingAndBeginningTwice) {
  auto header = attach(DRRefreshHeaderView::header());
  header->endRefreshing();
  // The queue is run so that an end wrongly put there would have been heard by the checks below.
  runQueuedWork();
  EXPECT_EQ(header->state(), RefreshViewStateNormal);
  EXPECT_EQ(calls.end, 0);

  header->beginRefreshing();
  // The second call finds the refresh under way and changes nothing. The begin block is called
  // within beginRefreshing, since no loop runs before the count is read.
  header->beginRefreshing();
  EXPECT_EQ(calls.begin, 1);
  EXPECT_TRUE(calls.changes.empty()) << "the change block is for drags only";
}

TEST_F(RefreshViewTest, BeginningBeforeTheViewHasAWindow) {
  auto detached = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 480));
  auto header = DRRefreshHeaderView::header();
  header->setScrollView(detached);
  calls.attach(*header);
  header->beginRefreshing();
  EXPECT_EQ(header->state(), RefreshViewStateWillRefresh);
  EXPECT_EQ(calls.begin, 0);
  // Joining the window and being laid out there is what turns the waiting begin into a refresh;
  // until then the owner hears nothing.
  window->addSubview(detached);
  window->layoutIfNeeded();
  EXPECT_EQ(header->state(), RefreshViewStateRefreshing);
  EXPECT_EQ(calls.begin, 1);

  // Once the first layout pass has run, a later early begin waits for the end.
  auto late = attach(DRRefreshHeaderView::header());
  late->removeFromSuperview();
  late->beginRefreshing();
  window->layoutIfNeeded();
  EXPECT_EQ(late->state(), RefreshViewStateWillRefresh);
  // An end takes a view that is still waiting to refresh back to normal, just as it does one that
  // is refreshing.
  late->endRefreshing();
  runQueuedWork();
  EXPECT_EQ(late->state(), RefreshViewStateNormal);
}

TEST_F(RefreshViewTest, FooterUnderShortContentSitsAtTheBottomOfTheVisibleArea) {
  scroll->setContentSize(CGSizeMake(320, 200));
  auto footer = attach(DRRefreshFooterView::footer());
  // The content is 200 high in a 480 high view, so the footer goes to the larger of the two.
  // contentBreakView is 200 - 480 = -280, and validY is 0 because there is nothing to scroll
  // through first.
  EXPECT_EQ(footer->frame(), CGRectMake(0, 480, 320, 64));
  EXPECT_EQ(footer->contentBreakView(), -280);
  EXPECT_EQ(footer->validY(), 0);

  dragTo(64);
  EXPECT_EQ(footer->state(), RefreshViewStateNormal);
  dragTo(65);
  EXPECT_EQ(footer->state(), RefreshViewStatePulling);
  EXPECT_EQ(textOf(footer->statusLabel()), "松开立即加载更多数据");
  release();
  ASSERT_EQ(footer->state(), RefreshViewStateRefreshing);
  EXPECT_EQ(textOf(footer->statusLabel()), "正在帮你加载数据...");
  finishAllAnimations();
  // 200 of content and 344 of inset make 544, which lets the list rest at 544 - 480 = 64 with the
  // whole footer in sight.
  EXPECT_EQ(scroll->contentInset().bottom, 64 + 280) << "the footer and the empty space above it";

  footer->endRefreshing();
  runQueuedWork();
  EXPECT_EQ(footer->state(), RefreshViewStateRefreshing) << "a footer ends 0.3 s later";
  ASSERT_TRUE(runMainLoopUntil([&] { return footer->state() == RefreshViewStateNormal; }, 2));
  EXPECT_EQ(calls.end, 1);
  finishAllAnimations();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(RefreshViewTest, FooterUnderTallContentKeepsTheOffsetWhenRowsArrive) {
  scroll->setContentSize(CGSizeMake(320, 1000));
  auto footer = attach(DRRefreshFooterView::footer());
  EXPECT_EQ(footer->frame().origin.y, 1000);
  // The end of the content comes into sight at 1000 - 480 = 520. Pulling starts past 520 + 64 =
  // 584, so the drag to 600 is far enough.
  EXPECT_EQ(footer->validY(), 520);
  dragTo(600);
  release();
  ASSERT_EQ(footer->state(), RefreshViewStateRefreshing);
  finishAllAnimations();
  EXPECT_EQ(scroll->contentInset().bottom, 64);

  scroll->setContentSize(CGSizeMake(320, 1400));
  EXPECT_EQ(footer->frame().origin.y, 1400) << "follows the content while visible";
  // The offset is read after the content has grown and compared after the end. Were it moved, the
  // person would lose their place among the rows.
  const CGPoint offset = scroll->contentOffset();
  footer->endRefreshing();
  ASSERT_TRUE(runMainLoopUntil([&] { return footer->state() == RefreshViewStateNormal; }, 2));
  EXPECT_EQ(scroll->contentOffset(), offset);
  EXPECT_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(RefreshViewTest, FooterEndingWithoutIdleAlsoWaitsAndReturnsToNormal) {
  scroll->setContentSize(CGSizeMake(320, 1000));
  auto footer = attach(DRRefreshFooterView::footer());
  dragTo(600);
  release();
  ASSERT_EQ(footer->state(), RefreshViewStateRefreshing);
  // This end waits like endRefreshing does, and the owner still hears exactly one end.
  footer->endRefreshingWithoutIdle();
  runQueuedWork();
  EXPECT_EQ(footer->state(), RefreshViewStateRefreshing);
  ASSERT_TRUE(runMainLoopUntil([&] { return footer->state() == RefreshViewStateNormal; }, 2));
  EXPECT_EQ(calls.end, 1);
  finishAllAnimations();
  EXPECT_EQ(scroll->contentInset().bottom, 0);
}

TEST_F(RefreshViewTest, HiddenFooterDoesNotFollowTheContent) {
  scroll->setContentSize(CGSizeMake(320, 1000));
  auto footer = attach(DRRefreshFooterView::footer());
  footer->setHidden(true);
  scroll->setContentSize(CGSizeMake(320, 1200));
  // A hidden footer keeps its old place. Once shown, it catches up at the next change of content
  // size, here from 1000 straight to 1300.
  EXPECT_EQ(footer->frame().origin.y, 1000);
  footer->setHidden(false);
  scroll->setContentSize(CGSizeMake(320, 1300));
  EXPECT_EQ(footer->frame().origin.y, 1300);
}

TEST_F(RefreshViewTest, DetachingStopsListening) {
  auto header = attach(DRRefreshHeaderView::header());
  // Leaving the superview also drops the scroll view, so the pull below, otherwise far enough to
  // refresh, reaches no one.
  header->removeFromSuperview();
  EXPECT_FALSE(header->scrollView());
  dragTo(-150);
  release();
  EXPECT_EQ(header->state(), RefreshViewStateNormal);
  EXPECT_EQ(calls.begin, 0);
}

}  // namespace
