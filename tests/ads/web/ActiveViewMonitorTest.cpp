/*
 * Checks when an active view monitor takes its samples and what a sample measures. The fixture
 * puts an ad view into a key window of an active application. A test then either calls sample()
 * directly or goes through startMonitoring() and the timer callback, and reads the result from the
 * monitor and from a delegate that counts samples. Samples that come from a timer or a deferred
 * call need the main loop to run, so those tests spin it before they check the count.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ads/web/ORVActiveViewMonitor.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Boxes the doubles as NSNumber objects, because the monitor takes its schedule as an NSArray. An
// empty vector gives an empty array, not a null one, and the monitor treats the two differently.
std::shared_ptr<NSArray> intervals(std::vector<double> seconds) {
  std::vector<id> numbers;
  for (double s : seconds) numbers.push_back(NSNumber::numberWithDouble(s));
  return std::make_shared<NSArray>(numbers);
}

class CountingDelegate : public ORVActiveViewMonitorDelegate {
 public:
  void didRefreshActiveViewMonitor(ORVActiveViewMonitor* monitor) override {
    ++samples;
    // The readings are readable from inside the callback (outside the lock).
    lastVisible = monitor->monitoredViewIsVisible();
  }
  int samples = 0;
  bool lastVisible = false;
};

// A key window whose root view is owned by a view controller, an active
// application, and an ad view placed in the root view.
class ActiveViewMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The shared application is global to the process, so the one found here is kept for TearDown
    // to put back.
    previousApplication = UIApplication::sharedApplication();
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    root->setViewControllerResponder(controller);
    window->addSubview(root);
    window->makeKeyAndVisible();
    // Must come last, since the ad view it creates is added to the root view made above.
    freshScene();
  }
  // An active application and a new ad view at the root view's bottom.
  void freshScene() {
    // A new application object on each call keeps a case that went to the background from
    // affecting the next one.
    application = std::make_shared<UIApplication>();
    UIApplication::setSharedApplication(application);
    application->becomeActive();
    // The view is still null on the first call, from SetUp. Later calls take the old view out, so
    // the root view does not collect ad views from earlier cases.
    if (adView) adView->removeFromSuperview();
    // 430 + 50 = 480, so the view ends exactly at the root view's lower edge and lies wholly
    // inside it.
    adView = std::make_shared<UIView>(CGRectMake(0, 430, 320, 50));
    root->addSubview(adView);
  }
  void TearDown() override { UIApplication::setSharedApplication(previousApplication); }

  std::shared_ptr<ORVActiveViewMonitor> monitorOf(const std::shared_ptr<UIView>& view,
                                                  std::vector<double> seconds = {1}) {
    auto monitor = ORVActiveViewMonitor::initWithView(view, intervals(std::move(seconds)));
    // The fixture holds the delegate itself, so its count can still be read after a monitor has
    // been destroyed.
    monitor->setDelegate(delegate);
    return monitor;
  }

  std::shared_ptr<UIApplication> previousApplication;
  std::shared_ptr<UIApplication> application;
  std::shared_ptr<UIResponder> controller = std::make_shared<UIResponder>();
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIView> root;
  std::shared_ptr<UIView> adView;
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
};

TEST_F(ActiveViewMonitorTest, MissingViewOrIntervalsGiveNoMonitor) {
  EXPECT_EQ(ORVActiveViewMonitor::initWithView(nullptr, intervals({1})), nullptr);
  EXPECT_EQ(ORVActiveViewMonitor::initWithView(adView, nullptr), nullptr);
  // An empty schedule is valid, unlike a null one: the monitor exists and is enabled, but creating
  // it arms no timer.
  auto monitor = ORVActiveViewMonitor::initWithView(adView, intervals({}));
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->activeViewMonitorEnabled());
  EXPECT_EQ(monitor->updateViewBoundsTimer(), nullptr);
}

TEST_F(ActiveViewMonitorTest, ScheduleWalksTheIntervalsThenRepeatsTheLast) {
  struct Case {
    std::vector<id> list;
    std::vector<double> expected;
  };
  std::vector<Case> cases = {
      {{NSNumber::numberWithInt(1), NSNumber::numberWithInt(2), NSNumber::numberWithInt(5)}, {1, 2, 5, 5, 5}},
      {{}, {0, 0}},
      {{NSString::string("3"), NSNumber::numberWithDouble(0.5)}, {0, 0.5, 0.5}},
  };
  // Reading past the end gives the last entry again, so 1, 2, 5 read five times yields 1, 2, 5, 5,
  // 5. An empty list yields 0 every time. An entry that is no number counts as 0 but keeps its
  // place: the string "3" followed by 0.5 gives 0, 0.5, 0.5.
  for (const auto& c : cases) {
    auto monitor = ORVActiveViewMonitor::initWithView(adView, std::make_shared<NSArray>(c.list));
    std::vector<double> got;
    for (std::size_t i = 0; i < c.expected.size(); ++i) got.push_back(monitor->nextRefreshInterval());
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(ActiveViewMonitorTest, StartArmsOneTimerWithTheNextInterval) {
  auto monitor = monitorOf(adView, {2, 5});
  monitor->startMonitoring();
  auto timer = monitor->updateViewBoundsTimer();
  ASSERT_NE(timer, nullptr);
  // The half second of tolerance covers the time that passes between arming the timer and reading
  // its fire date.
  EXPECT_NEAR(timer->fireDate()->timeIntervalSinceNow(), 2, 0.5);
  monitor->startMonitoring();  // a pending timer is kept
  EXPECT_EQ(monitor->updateViewBoundsTimer(), timer);
  // The second start used up no interval. The index is still 1, so the 5 is next.
  EXPECT_EQ(monitor->nextRefreshIntervalIndex(), 1u);

  // Calling the callback by hand saves the two second wait. It takes a sample, invalidates the old
  // timer and arms a new one with the next interval, 5.
  monitor->updateViewBoundsTimerCallback();  // as if the timer fired
  EXPECT_EQ(delegate->samples, 1);
  EXPECT_FALSE(timer->isValid());
  ASSERT_NE(monitor->updateViewBoundsTimer(), nullptr);
  EXPECT_NEAR(monitor->updateViewBoundsTimer()->fireDate()->timeIntervalSinceNow(), 5, 0.5);

  // Stopping drops the timer but leaves the monitor enabled, unlike reaching a zero interval,
  // which disables it.
  monitor->stopMonitoring();
  EXPECT_EQ(monitor->updateViewBoundsTimer(), nullptr);
  EXPECT_TRUE(monitor->activeViewMonitorEnabled());
}

TEST_F(ActiveViewMonitorTest, ZeroIntervalGivesOneLastSampleAndDisables) {
  auto monitor = monitorOf(adView, {1, 0});
  monitor->startMonitoring();
  // The start used the 1, so this callback samples once and then draws the 0. That arms no further
  // timer: the monitor is disabled at once and one last sample follows, which makes two in total.
  monitor->updateViewBoundsTimerCallback();  // the 1 s timer
  EXPECT_FALSE(monitor->activeViewMonitorEnabled());
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->samples == 2; }));
  EXPECT_EQ(monitor->updateViewBoundsTimer(), nullptr);
  // Gives a surplus sample the chance to show up before the count is checked again.
  runMainLoopFor(0.05);
  EXPECT_EQ(delegate->samples, 2);
  monitor->sample();  // disabled: no more samples
  EXPECT_EQ(delegate->samples, 2);
}

TEST_F(ActiveViewMonitorTest, EmptyScheduleSamplesOnceAtOnce) {
  auto monitor = monitorOf(adView, {});
  // The first interval of an empty schedule is 0, so starting goes straight to the final sample,
  // with the monitor already disabled.
  monitor->startMonitoring();
  EXPECT_FALSE(monitor->activeViewMonitorEnabled());
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->samples == 1; }));
  EXPECT_TRUE(delegate->lastVisible);
}

TEST_F(ActiveViewMonitorTest, TimerDoesNotKeepTheMonitorAlive) {
  auto monitor = monitorOf(adView, {0.01});
  monitor->startMonitoring();
  // The weak pointer expires only if the local pointer was the sole owner, which shows that the
  // armed timer holds no strong reference to the monitor.
  std::weak_ptr<ORVActiveViewMonitor> weak = monitor;
  monitor.reset();
  EXPECT_TRUE(weak.expired());
  // Five times the 0.01 s interval, so a timer that still reached the monitor would have produced
  // a sample.
  runMainLoopFor(0.05);
  EXPECT_EQ(delegate->samples, 0);
}

TEST_F(ActiveViewMonitorTest, ViewFullyShownIsVisible) {
  auto monitor = monitorOf(adView);
  monitor->sample();
  EXPECT_EQ(delegate->samples, 1);
  // The rectangle is not in the view's own coordinates, where it would start at 0, but in those of
  // its surroundings, where it starts at y 430.
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewBounds(), CGRectMake(0, 430, 320, 50)));
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewVisibleBounds(), CGRectMake(0, 430, 320, 50)));
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewContainerBounds(), CGRectMake(0, 0, 320, 480)));
  EXPECT_TRUE(monitor->monitoredViewIsVisible());
  EXPECT_TRUE(monitor->monitoredViewIsSubViewOfVisibleWindow());
}

TEST_F(ActiveViewMonitorTest, ClippingScrollViewScrolledAwayHidesTheView) {
  auto scroll = std::make_shared<UIScrollView>(CGRectMake(0, 0, 320, 200));
  scroll->setClipsToBounds(true);
  root->addSubview(scroll);
  auto inside = std::make_shared<UIView>(CGRectMake(0, 0, 320, 50));
  scroll->addSubview(inside);
  // An offset of 300 moves the view to y -300 to -250, above the scroll view's 0 to 200, so
  // clipping leaves nothing. The view still belongs to a visible window, which is a separate
  // reading.
  scroll->setContentOffset(CGPointMake(0, 300));
  auto monitor = monitorOf(inside);
  monitor->sample();
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewVisibleBounds(), CGRectZero));
  EXPECT_FALSE(monitor->monitoredViewIsVisible());
  EXPECT_TRUE(monitor->monitoredViewIsSubViewOfVisibleWindow());

  // The view now spans y -20 to 30, and clipping at 0 leaves a height of 30.
  scroll->setContentOffset(CGPointMake(0, 20));  // partly shown
  monitor->sample();
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewVisibleBounds(), CGRectMake(0, 0, 320, 30)));
  EXPECT_TRUE(monitor->monitoredViewIsVisible());
}

TEST_F(ActiveViewMonitorTest, InvisibleCases) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Kept apart from visibility: an empty or misplaced view is invisible but still in a visible
    // window, while a hidden view or a background application loses both.
    bool inVisibleWindow;
  };
  std::vector<Case> cases = {
      {"zero height", [this] { adView->setFrame(CGRectMake(0, 430, 320, 0)); }, true},
      {"hidden", [this] { adView->setHidden(true); }, false},
      {"background", [this] { application->enterBackground(); }, false},
      {"off the root view", [this] { adView->setFrame(CGRectMake(0, 600, 320, 50)); },
       true},
  };
  for (const auto& c : cases) {
    freshScene();
    auto monitor = monitorOf(adView);
    // Has to follow freshScene(), because the lambdas act on whichever ad view and application the
    // fixture holds when they run.
    c.arrange();
    monitor->sample();
    EXPECT_FALSE(monitor->monitoredViewIsVisible()) << c.name;
    EXPECT_EQ(monitor->monitoredViewIsSubViewOfVisibleWindow(), c.inVisibleWindow) << c.name;
    // Rectangles are still measured.
    EXPECT_EQ(monitor->monitoredViewBounds().size.width, 320) << c.name;
  }
}

TEST_F(ActiveViewMonitorTest, ViewOutsideAnyWindowOrGoneSamplesAsInvisible) {
  auto loose = std::make_shared<UIView>(CGRectMake(10, 10, 100, 40));
  auto monitor = monitorOf(loose);
  monitor->sample();
  // Without a window the view is measured in its own coordinates, so the origin is 0, 0 and not
  // the frame's 10, 10.
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewBounds(), CGRectMake(0, 0, 100, 40)));
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewVisibleBounds(), CGRectZero));
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewContainerBounds(), CGRectZero));
  EXPECT_FALSE(monitor->monitoredViewIsSubViewOfVisibleWindow());

  // The monitor does not keep its view alive. Once the view is gone a sample still runs and
  // reaches the delegate, now with empty rectangles.
  loose.reset();
  monitor->sample();
  EXPECT_EQ(delegate->samples, 2);
  EXPECT_TRUE(CGRectEqualToRect(monitor->monitoredViewBounds(), CGRectZero));
  EXPECT_FALSE(monitor->monitoredViewIsVisible());
}

}  // namespace
