/*
 * Exercises the HUD's behaviour over time: building its indicator, showing and hiding, the grace
 * and minimum show timers, tasks run on other threads, and following the host when the device
 * turns. The fixture adds a hidden HUD to a host view and counts the delegate's callbacks, which
 * most tests use as the sign that a hide has finished. Timers and the ends of tasks come through
 * the main run loop, so tests turn it until a condition holds; animations are ended at once by
 * finishAllAnimations().
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/foundation/NSException.h"
#include "platform/foundation/NSThread.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ViewAnimations.h"
#include "widgets/ZPProgressHUD.h"
#include "widgets/ZPRoundProgressView.h"

namespace {

// Holds the counters only. The types derived from it choose which of the two callbacks to
// override, so a test can see which one the HUD picks.
struct RecordingDelegate : ZPProgressHUDDelegate {
  int withHUD = 0;
  int plain = 0;
  ZPProgressHUD* lastHUD = nullptr;
};

// Overrides both forms; returning true from the one that takes the HUD keeps the plain one from
// being called as well.
struct BothCallbacks : RecordingDelegate {
  bool hudWasHidden(ZPProgressHUD* hud) override {
    ++withHUD;
    lastHUD = hud;
    return true;
  }
  void hudWasHidden() override { ++plain; }
};

struct PlainCallbackOnly : RecordingDelegate {
  void hudWasHidden() override { ++plain; }
};

// The delegate is handed over as a raw pointer, so a test that sets a delegate of its own must let
// its hides finish while that object lives.
class ProgressHUDTest : public testing::Test {
 protected:
  void SetUp() override {
    host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
    hud = ZPProgressHUD::initWithView(host);
    host->addSubview(hud);
    hud->setDelegate(&delegate);
  }
  // Runs before the members are destroyed, so the completions of animations still under way find
  // the HUD and the delegate alive.
  void TearDown() override { finishAllAnimations(); }

  bool isSpinner(const UIViewPtr& view) { return isKindOf<UIActivityIndicatorView>(view.get()); }

  UIViewPtr host;
  std::shared_ptr<ZPProgressHUD> hud;
  BothCallbacks delegate;
};

TEST_F(ProgressHUDTest, NoHostViewIsMisuse) {
  try {
    ZPProgressHUD::initWithView(nullptr);
    // Reached only when nothing was thrown; an exception of another type passes the handler and
    // gtest reports it.
    FAIL() << "no exception";
  } catch (const NSException& e) {
    EXPECT_EQ(e.name(), "ZPProgressHUDViewIsNillException");
    EXPECT_EQ(e.reason(), "The view used in the ZPProgressHUD initializer is nil.");
  }
}

TEST_F(ProgressHUDTest, StartsHiddenOverTheHostWithItsDefaults) {
  EXPECT_EQ(hud->frame(), host->bounds());
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_EQ(hud->mode(), ZPProgressHUDModeIndeterminate);
  EXPECT_TRUE(isSpinner(hud->indicator()));
  EXPECT_EQ(hud->indicator()->superview(), hud.get());
  EXPECT_FLOAT_EQ(hud->opacity(), 0.8f);
  EXPECT_EQ(hud->margin(), 20);
  EXPECT_EQ(hud->autoresizingMask(), 45u);
  EXPECT_EQ(hud->labelFont()->pointSize(), 16);
  EXPECT_TRUE(hud->labelFont()->isBold());
  EXPECT_EQ(hud->detailsLabelFont()->pointSize(), 12);
  // A text never set is null, which lets the threading test below tell when one has arrived.
  EXPECT_FALSE(hud->labelText());
}

TEST_F(ProgressHUDTest, ModeChangesRebuildTheIndicatorExceptForTheSameNonZeroMode) {
  // Holding the old spinner keeps its address from being reused, so comparing it with the new one
  // is meaningful and its superview can still be read.
  UIViewPtr first = hud->indicator();
  hud->setMode(ZPProgressHUDModeIndeterminate);
  UIViewPtr fresh = hud->indicator();
  EXPECT_NE(fresh, first) << "mode 0 always builds a new spinner";
  EXPECT_EQ(first->superview(), nullptr);

  hud->setMode(ZPProgressHUDModeCustomView);
  EXPECT_TRUE(isSpinner(hud->indicator())) << "no custom view: the spinner";
  UIViewPtr customSpinner = hud->indicator();
  hud->setMode(ZPProgressHUDModeCustomView);
  EXPECT_EQ(hud->indicator(), customSpinner);

  auto check = std::make_shared<UIView>(CGRectMake(0, 0, 30, 30));
  // Setting the view does not touch the indicator by itself, and asking again for the mode already
  // set does nothing, so a caller should set the custom view before entering the mode.
  hud->setCustomView(check);
  hud->setMode(ZPProgressHUDModeCustomView);
  EXPECT_EQ(hud->indicator(), customSpinner) << "shown only after leaving mode 2 and coming back";
  hud->setMode(ZPProgressHUDModeIndeterminate);
  hud->setMode(ZPProgressHUDModeCustomView);
  EXPECT_EQ(hud->indicator(), check);
  EXPECT_EQ(check->superview(), hud.get());
}

TEST_F(ProgressHUDTest, ProgressReachesThePieOnlyInDeterminateMode) {
  hud->setProgress(0.7f);
  EXPECT_FLOAT_EQ(hud->progress(), 0.7f);
  hud->setMode(ZPProgressHUDModeDeterminate);
  auto pie = std::dynamic_pointer_cast<ZPRoundProgressView>(hud->indicator());
  ASSERT_TRUE(pie);
  // The 0.7 stored earlier is not passed on, so progress has to be set again after the switch to
  // this mode.
  EXPECT_EQ(pie->progress(), 0) << "a new pie starts empty";
  EXPECT_EQ(pie->frame().size, CGSizeMake(37, 37));
  hud->setProgress(0.25f);
  EXPECT_FLOAT_EQ(pie->progress(), 0.25f);
}

TEST_F(ProgressHUDTest, LayoutSizesTheBox) {
  hud->setMode(ZPProgressHUDModeDeterminate);
  hud->layoutSubviews();
  EXPECT_EQ(hud->width(), 77);
  EXPECT_EQ(hud->height(), 77);
  hud->setMinSize(CGSizeMake(120, 120));
  hud->layoutSubviews();
  EXPECT_EQ(hud->width(), 120);
  EXPECT_EQ(hud->height(), 120);
  // The indicator is centred in the HUD and not placed from the box's corner, so a larger minimum
  // size leaves it where it was.
  EXPECT_EQ(hud->indicator()->frame(), CGRectMake(141, 221, 37, 37));
}

TEST_F(ProgressHUDTest, MainTextIsLaidOutBelowTheIndicatorButDetailsNeedAMainText) {
  hud->setDetailsLabelText(NSStr("只有详细说明"));
  hud->layoutSubviews();
  // Counted after a layout with details alone; the two views added later show that neither label
  // was in place until there was a main text.
  std::size_t before = hud->subviews().size();
  // The spinner's own height plus two margins of 20, with no room made for the details.
  EXPECT_EQ(hud->height(), hud->indicator()->frame().size.height + 40);

  hud->setLabelText(NSStr("正在保存"));
  hud->layoutSubviews();
  EXPECT_EQ(hud->subviews().size(), before + 2);
  EXPECT_GT(hud->height(), hud->indicator()->frame().size.height + 40);
}

TEST_F(ProgressHUDTest, ShowAndHideWithoutAnimation) {
  hud->show(false);
  EXPECT_EQ(hud->alpha(), 1);
  EXPECT_TRUE(hud->showStarted());
  hud->hide(false);
  // Without animation the hide is complete when the call returns, delegate included, so no loop
  // has to run.
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_EQ(delegate.withHUD, 1);
  EXPECT_EQ(delegate.lastHUD, hud.get());
  EXPECT_EQ(delegate.plain, 0) << "only the first callback the delegate implements";
  EXPECT_EQ(hud->superview(), host.get()) << "stays in place, ready to show again";
}

TEST_F(ProgressHUDTest, AnimatedHideTellsTheDelegateWhenTheAnimationEnds) {
  // A local that dies before TearDown(), so the hide must be finished inside the test.
  PlainCallbackOnly plainDelegate;
  hud->setDelegate(&plainDelegate);
  hud->setAnimationType(ZPProgressHUDAnimationZoom);
  hud->show(true);
  // The alpha is set as soon as the animation starts, so a value of 1 does not mean the HUD has
  // finished appearing.
  EXPECT_EQ(hud->alpha(), 1);
  finishAllAnimations();
  EXPECT_EQ(hud->transform(), CGAffineTransformIdentity);
  hud->hide(true);
  EXPECT_EQ(plainDelegate.plain, 0);
  finishAllAnimations();
  EXPECT_EQ(plainDelegate.plain, 1);
  EXPECT_EQ(hud->alpha(), 0);
}

TEST_F(ProgressHUDTest, GraceTimeWithoutATaskNeverShows) {
  hud->setGraceTime(0.05f);
  hud->show(false);
  ASSERT_TRUE(hud->graceTimer());
  // When the grace timer fires, the HUD appears only if a task is in progress, and here there is
  // none.
  runMainLoopUntil([&] { return !hud->graceTimer()->isValid(); });
  EXPECT_EQ(hud->alpha(), 0);
  hud->hide(false);
  EXPECT_EQ(delegate.withHUD, 1) << "hiding a HUD that never showed still tells the delegate";
}

TEST_F(ProgressHUDTest, TaskEndingBeforeTheGraceTimeNeverShows) {
  // Far longer than the task, so the task is over before the timer could show the HUD.
  hud->setGraceTime(5);
  // Atomic because the task sets it on its own thread.
  std::atomic<bool> ran = false;
  auto target = NSStr("target");
  hud->showWhileExecuting([&](const id& object) { ran = object && object->description() == "argument"; }, target,
                          NSStr("argument"), false);
  EXPECT_TRUE(hud->taskInProgress());
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.withHUD == 1; }));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(hud->taskInProgress());
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_EQ(target.use_count(), 1) << "the target is let go once the task ended";
  // The timer may still have most of its 5 s to go; stopped here, it cannot fire while a later
  // test turns the loop.
  hud->graceTimer()->invalidate();
}

// A view destroyed on another thread races with everything the main thread
// does with views (at exit, with the notification centre already gone), so the
// task's thread must hand its hold on the HUD back to the main thread.
TEST(ProgressHUDTaskThread, TheLastHoldOnTheHUDEndsOnTheMainThread) {
  // Which thread lets go last is a matter of timing, so one round could pass by luck.
  for (int round = 0; round < 200; ++round) {
    // Outside the inner block, because the HUD calls it after the test's own references are gone.
    PlainCallbackOnly delegate;
    std::weak_ptr<ZPProgressHUD> weak;
    {
      auto host = std::make_shared<UIView>(CGRectMake(0, 0, 320, 480));
      auto hud = ZPProgressHUD::initWithView(host);
      host->addSubview(hud);
      hud->setDelegate(&delegate);
      hud->showWhileExecuting([](const id&) {}, nullptr, nullptr, false);
      // With the host's hold gone too, only the running task keeps the HUD alive after the block.
      hud->removeFromSuperview();
      weak = hud;
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return delegate.plain == 1; }));
    // Checked as soon as the wait ends: a task's thread with a hold at this point could be the one
    // to destroy the HUD.
    ASSERT_TRUE(weak.expired()) << "round " << round << ": the task's thread still holds the HUD";
  }
}

TEST_F(ProgressHUDTest, TaskOutlastingTheGraceTimeShowsThenHides) {
  hud->setGraceTime(0.02f);
  std::atomic<bool> release = false;
  // The task lasts until it is released, so the 0.02 s timer is sure to find it in progress and
  // show the HUD.
  hud->showWhileExecuting(
      [&](const id&) {
        while (!release) NSThread::sleepForTimeInterval(0.005);
      },
      nullptr, nullptr, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return hud->alpha() == 1; }));
  release = true;
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.withHUD == 1; }));
  EXPECT_EQ(hud->alpha(), 0);
}

// Two tasks on one HUD, as the photo browser's save and copy may give it:
// each runs once, with its own argument, on a thread of its own; the HUD
// holds each task's target until that task has ended and stays on screen
// until the last one has.
TEST_F(ProgressHUDTest, TwoTasksEachRunOnceAndTheHUDStaysUntilBothEnd) {
  // Shared with the task's thread, which may outlive a failed test.
  struct Task {
    std::shared_ptr<NSString> target;
    std::atomic<int> runs = 0;
    std::atomic<bool> release = false;
    // Not atomic: it is written before runs is raised, and the test reads it only after seeing the
    // new count.
    std::string argument;
  };
  auto first = std::make_shared<Task>(), second = std::make_shared<Task>();
  // A failed ASSERT leaves the test early. This then ends the waiting tasks and detaches the
  // fixture's delegate, which a hide coming later could no longer use.
  struct ReleaseAtEnd {
    std::shared_ptr<Task> first, second;
    ZPProgressHUD* hud;
    ~ReleaseAtEnd() {
      first->release = second->release = true;
      hud->setDelegate(nullptr);
    }
  } releaseAtEnd{first, second, hud.get()};
  first->target = NSStr("first target");
  second->target = NSStr("second target");
  auto run = [](std::shared_ptr<Task> task) {
    // The closure holds the Task and not the target itself, so it adds nothing to the target's use
    // count checked below.
    return [task](const id& object) {
      task->argument = object ? object->description() : "";
      ++task->runs;
      while (!task->release) NSThread::sleepForTimeInterval(0.002);
    };
  };
  // Fixture and host already hold the HUD, so the later check is made relative to this count: each
  // running task adds one.
  const long heldBefore = hud.use_count();
  hud->showWhileExecuting(run(first), first->target, NSStr("first argument"), false);
  hud->showWhileExecuting(run(second), second->target, NSStr("second argument"), false);
  // Neither task is released yet, so reaching 2 proves that both run at the same time; one thread
  // shared by them would never get to the second.
  ASSERT_TRUE(runMainLoopUntil([&] { return first->runs + second->runs == 2; }));
  EXPECT_EQ(first->runs, 1);
  EXPECT_EQ(second->runs, 1);
  EXPECT_EQ(first->argument, "first argument");
  EXPECT_EQ(second->argument, "second argument");

  first->release = true;
  // The first task's thread has ended and let go of the HUD on the main thread.
  ASSERT_TRUE(runMainLoopUntil([&] { return hud.use_count() == heldBefore + 1; }));
  EXPECT_EQ(first->target.use_count(), 1) << "the first target is let go with its task";
  EXPECT_GT(second->target.use_count(), 1) << "the second target is held while its task runs";
  EXPECT_TRUE(hud->taskInProgress());
  EXPECT_EQ(hud->alpha(), 1) << "the HUD stays while a task runs";
  EXPECT_EQ(delegate.withHUD, 0);

  second->release = true;
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.withHUD == 1; }));
  EXPECT_FALSE(hud->taskInProgress());
  EXPECT_EQ(hud->alpha(), 0);
  EXPECT_EQ(second->target.use_count(), 1);
  // Counted again at the end, to show that ending one task did not start the other anew.
  EXPECT_EQ(first->runs + second->runs, 2);
}

TEST_F(ProgressHUDTest, MinimumShowTimeDelaysTheHide) {
  hud->setMinShowTime(0.2f);
  hud->show(false);
  hud->hide(true);
  // A copy of the pointer, so the timer can still be asked whether it is valid after it has fired.
  auto timer = hud->minShowTimer();
  ASSERT_TRUE(timer);
  const double wait = timer->fireDate()->timeIntervalSinceNow();
  // The wait is 0.2 s less the time since the show, hence never above 0.2; the lower bound leaves
  // room for a slow machine.
  EXPECT_GT(wait, 0.1);
  EXPECT_LE(wait, 0.2);
  EXPECT_EQ(hud->alpha(), 1);
  EXPECT_EQ(delegate.withHUD, 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return !timer->isValid(); }));
  // The flag given to hide() holds when the timer fires: an animated hide.
  EXPECT_EQ(delegate.withHUD, 0);
  finishAllAnimations();
  EXPECT_EQ(delegate.withHUD, 1);
}

TEST_F(ProgressHUDTest, HideAfterDelay) {
  hud->show(false);
  hud->hideAfterDelay(false, 0.02);
  // The call only schedules the hide, so the HUD is still fully shown when it returns.
  EXPECT_EQ(hud->alpha(), 1);
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate.withHUD == 1; }));
  EXPECT_EQ(hud->alpha(), 0);
}

TEST_F(ProgressHUDTest, HideHUDForViewHidesAndRemovesTheLastOne) {
  // Added after the fixture's HUD, so it is the last one in the host. One call takes away this one
  // alone, and the other stays shown.
  auto later = ZPProgressHUD::initWithView(host);
  host->addSubview(later);
  later->show(false);
  hud->show(false);
  EXPECT_TRUE(ZPProgressHUD::hideHUDForView(host.get(), false));
  EXPECT_EQ(later->superview(), nullptr);
  EXPECT_EQ(hud->superview(), host.get());
  EXPECT_EQ(hud->alpha(), 1);

  auto empty = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  // False tells the caller that the view had no HUD to hide.
  EXPECT_FALSE(ZPProgressHUD::hideHUDForView(empty.get(), false));
}

TEST_F(ProgressHUDTest, ShowHUDAddedToAddsAndShows) {
  auto view = std::make_shared<UIView>(CGRectMake(0, 0, 200, 100));
  // The result is a plain pointer; the view owns the HUD, so it is good only while the HUD stays
  // in the view.
  ZPProgressHUD* shown = ZPProgressHUD::showHUDAddedTo(view, false);
  ASSERT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(view->subviews()[0].get(), shown);
  EXPECT_EQ(shown->alpha(), 1);
}

TEST_F(ProgressHUDTest, TextsSetOffTheMainThreadArriveThroughTheRunLoop) {
  // The closure carries its own reference to the HUD, so the thread does not depend on the
  // fixture's pointer.
  auto worker = NSThread::detachNewThread([hud = hud] { hud->setLabelText(NSStr("后台")); });
  ASSERT_TRUE(runMainLoopUntil([&] { return hud->labelText() != nullptr; }));
  EXPECT_EQ(hud->labelText()->str(), "后台");
}

TEST_F(ProgressHUDTest, FollowsTheHostWhenTheDeviceTurns) {
  auto device = UIDevice::currentDevice();
  device->beginGeneratingDeviceOrientationNotifications();
  // The bounds change first, because the turn is what makes the HUD take over the host's size.
  host->setBounds(CGRectMake(0, 0, 480, 320));
  device->setOrientation(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(hud->bounds().size, CGSizeMake(480, 320));
  hud->removeFromSuperview();
  host->setBounds(CGRectMake(0, 0, 320, 480));
  // Also puts the shared device back to portrait for the tests that follow. The HUD keeps 480 x
  // 320 although the host is 320 x 480 again.
  device->setOrientation(UIDeviceOrientationPortrait);
  EXPECT_EQ(hud->bounds().size, CGSizeMake(480, 320)) << "a removed HUD no longer listens";
  device->endGeneratingDeviceOrientationNotifications();
}

}  // namespace
