/*
 * Checks presentations and dismissals whose motion comes from outside the platform: a delegate
 * hands out an animator, which moves the views inside a container, and perhaps a driver, which
 * holds the animation at a given fraction until it is finished or cancelled. The animator reports
 * its end through the context's completeTransition, and the controllers then settle in the new
 * state or return to the old one. The fixture shows root in a window and connects sheet to the
 * delegate; tests swap the delegate's members and read what the animator kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/UIPercentDrivenInteractiveTransition.h"
#include "platform/ui/UIViewControllerAnimatedTransitioning.h"
#include "platform/ui/UIViewControllerContextTransitioning.h"
#include "platform/ui/UIViewControllerTransitioningDelegate.h"
#include "tests/platform/ui/ScreenTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"

namespace {

// Slides the presented screen up from below the window, and back down on
// dismissal, at an even pace; reports the end as the context's state says.
class SlideAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  explicit SlideAnimator(bool presenting) : presenting_(presenting) {}

  double transitionDuration(UIViewControllerContextTransitioning*) override { return 0.2; }
  // Keeps the context, stacks both views in the container and slides one of them. Presenting moves
  // the incoming view from below up to the container's bounds; dismissing moves the outgoing view
  // the other way.
  void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& transitionContext) override {
    context = transitionContext;
    auto container = transitionContext->containerView();
    auto from = transitionContext->viewForKey(UITransitionContextFromViewKey);
    auto to = transitionContext->viewForKey(UITransitionContextToViewKey);
    CGRect bounds = container->bounds();
    CGRect below = CGRectOffset(bounds, 0, bounds.size.height);
    UIViewPtr moving = presenting_ ? to : from;
    CGRect target = presenting_ ? bounds : below;
    // The moving view is added last in both branches so that it lies in front of the other. When
    // presenting, its start frame is set here, outside the animation block; otherwise the slide
    // would begin wherever the view already was.
    if (presenting_) {
      container->addSubview(from);
      container->addSubview(to);
      to->setFrame(below);
    } else {
      container->addSubview(to);
      container->addSubview(from);
    }
    // The linear curve makes the distance covered equal to the fraction of time, which the checks
    // on sheetShown rely on. The completion holds its own copy of the context pointer because it
    // runs after this call has returned, and it asks the context, not its own flag, whether the
    // transition was cancelled.
    UIView::animateWithDuration(
        transitionDuration(transitionContext.get()), 0, UIViewAnimationOptionCurveLinear,
        [moving, target] { moving->setFrame(target); },
        [transitionContext](bool) { transitionContext->completeTransition(!transitionContext->transitionWasCancelled()); });
  }
  void animationEnded(bool transitionCompleted) override { ended.push_back(transitionCompleted); }

  // Kept so that a test can still question it after the end; the next transition with this
  // animator replaces it.
  std::shared_ptr<UIViewControllerContextTransitioning> context;
  std::vector<bool> ended;

 private:
  bool presenting_;
};

// Hands out whatever the test put in; a missing piece answers none.
class Transitions : public UIViewControllerTransitioningDelegate {
 public:
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      UIViewController* presented, UIViewController* presenting, UIViewController* source) override {
    asked.push_back("presented");
    askedPresenting = presenting;
    askedSource = source;
    return presentAnimator;
  }
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      UIViewController*) override {
    asked.push_back("dismissed");
    return dismissAnimator;
  }
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForPresentation(
      const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) override {
    asked.push_back("presentation driver");
    return presentDriver;
  }
  std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
      const std::shared_ptr<UIViewControllerAnimatedTransitioning>& animator) override {
    asked.push_back("dismissal driver");
    return dismissDriver;
  }

  std::shared_ptr<SlideAnimator> presentAnimator = std::make_shared<SlideAnimator>(true);
  std::shared_ptr<SlideAnimator> dismissAnimator = std::make_shared<SlideAnimator>(false);
  // Unset by default, which leaves transitions to run by the clock.
  std::shared_ptr<UIPercentDrivenInteractiveTransition> presentDriver;
  std::shared_ptr<UIPercentDrivenInteractiveTransition> dismissDriver;
  // Questions in the order they came. The driver is asked for after the animator, and not at all
  // when there is no animator.
  std::vector<std::string> asked;
  UIViewController* askedPresenting = nullptr;
  UIViewController* askedSource = nullptr;
};

// Puts root in a window and gives sheet a delegate whose members a test can still change before it
// presents or dismisses, since they are read when the delegate is asked.
class TransitionTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    showInWindow(root);
    root->journal.clear();
    sheet->setTransitioningDelegate(transitions);
    // Scale for sheetShown. With a height of 480 a covering sheet has its centre at 240, giving
    // (720 - 240) / 480 = 1, and one just below the window has it at 720, giving 0.
    height = window->bounds().size.height;
  }

  // How far up the sheet is shown, from 0 (just below the window) to 1 (covering it).
  double sheetShown() const { return (1.5 * height - sheet->view()->presentation().center.y) / height; }

  // Brings the dismissal tests to a presented sheet. It expects presentDriver to be unset, since a
  // driver would hold the slide, and it clears both journals so that they cover the dismissal
  // alone.
  void presentWithoutDriver() {
    root->presentViewController(sheet, true);
    finishAllAnimations();
    ASSERT_EQ(root->presentedViewController(), sheet);
    root->journal.clear();
    sheet->journal.clear();
  }

  std::shared_ptr<JournalingController> root = std::make_shared<JournalingController>("Root");
  std::shared_ptr<JournalingController> sheet = std::make_shared<JournalingController>("Sheet");
  std::shared_ptr<Transitions> transitions = std::make_shared<Transitions>();
  CGFloat height = 0;
};

}  // namespace

TEST_F(TransitionTest, TheAnimatorPresentsInAContainerWithBothSidesAndTheContainerGoesAfterwards) {
  bool completed = false;
  root->presentViewController(sheet, true, [&] { completed = true; });

  // The animator has been called before presentViewController returns, so its context can be
  // looked at while the slide is still under way.
  auto context = transitions->presentAnimator->context;
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(transitions->askedPresenting, root.get());
  EXPECT_EQ(transitions->askedSource, root.get());
  EXPECT_EQ(context->viewControllerForKey(UITransitionContextFromViewControllerKey), root);
  EXPECT_EQ(context->viewControllerForKey(UITransitionContextToViewControllerKey), sheet);
  EXPECT_EQ(context->viewForKey(UITransitionContextFromViewKey), root->view());
  EXPECT_EQ(context->viewForKey(UITransitionContextToViewKey), sheet->view());
  EXPECT_FALSE(context->isInteractive());
  auto container = context->containerView();
  EXPECT_EQ(container->superview(), window.get());
  EXPECT_EQ(container->frame(), window->bounds());
  EXPECT_EQ(sheet->view()->superview(), container.get());
  EXPECT_TRUE(sheet->isBeingPresented());
  EXPECT_FALSE(completed);

  ASSERT_TRUE(runMainLoopUntil([&] { return completed; }, 5));
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), root);
  EXPECT_FALSE(sheet->isBeingPresented());
  EXPECT_EQ(container->superview(), nullptr);
  // Once the container is gone both views are direct children of the window, with the sheet in
  // front; root's view stays although it is covered.
  EXPECT_EQ(window->subviews(), (std::vector<UIViewPtr>{root->view(), sheet->view()}));
  EXPECT_EQ(sheet->view()->frame(), window->bounds());
  EXPECT_EQ(transitions->presentAnimator->ended, std::vector<bool>{true});
  EXPECT_EQ(transitions->asked, (std::vector<std::string>{"presented", "presentation driver"}));
  EXPECT_EQ(root->journal, (std::vector<std::string>{"Root viewWillDisappear 1", "Root viewDidDisappear 1"}));
  EXPECT_TRUE(sheet->isViewVisible());
}

TEST_F(TransitionTest, ADelegateWithoutAnAnimatorLeavesThePlatformSlide) {
  transitions->presentAnimator = nullptr;
  bool completed = false;
  root->presentViewController(sheet, true, [&] { completed = true; });
  EXPECT_EQ(sheet->view()->superview(), window.get()) << "no container for the platform's own slide";
  finishAllAnimations();
  EXPECT_TRUE(completed);
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(transitions->asked, std::vector<std::string>{"presented"});
}

TEST_F(TransitionTest, TheDriverHoldsTheAnimationAtTheFractionItIsGiven) {
  transitions->presentDriver = std::make_shared<UIPercentDrivenInteractiveTransition>();
  auto& driver = *transitions->presentDriver;
  bool completed = false;
  root->presentViewController(sheet, true, [&] { completed = true; });
  EXPECT_TRUE(transitions->presentAnimator->context->isInteractive());
  EXPECT_EQ(driver.duration(), 0.2);
  EXPECT_EQ(sheetShown(), 0);

  // The steps go back as well as forward. Values outside 0 to 1 are clamped, 1.5 to 1 and -0.5 to
  // 0, and reaching 1 does not complete the transition. The last step leaves the sheet at 0.5 for
  // the checks after the loop.
  struct Step {
    double given, kept;
  } steps[] = {{0.5, 0.5}, {0.25, 0.25}, {0.8, 0.8}, {1.5, 1}, {-0.5, 0}, {0.5, 0.5}};
  for (const auto& step : steps) {
    driver.updateInteractiveTransition(step.given);
    EXPECT_EQ(driver.percentComplete(), step.kept) << step.given;
    EXPECT_NEAR(sheetShown(), step.kept, 1e-9) << step.given;
  }

  // The clock does not move a held transition, while animations begun
  // outside it run on as usual.
  auto other = std::make_shared<UIView>(CGRectMake(0, 0, 10, 10));
  bool otherDone = false;
  // In 0.05 of the slide's 0.2 seconds a sheet moved by the clock would go a quarter of its way,
  // from 0.5 to 0.75, far beyond the tolerance below.
  UIView::animateWithDuration(0.05, [&] { other->setAlpha(0); }, [&](bool) { otherDone = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return otherDone; }, 5));
  EXPECT_NEAR(sheetShown(), 0.5, 1e-9);
  EXPECT_FALSE(completed);
  EXPECT_TRUE(sheet->isBeingPresented());
  EXPECT_EQ(sheet->view()->frame(), window->bounds()) << "the model holds the end values meanwhile";
}

TEST_F(TransitionTest, FinishingRunsTheRestOfTheAnimationAndPresents) {
  transitions->presentDriver = std::make_shared<UIPercentDrivenInteractiveTransition>();
  bool completed = false;
  root->presentViewController(sheet, true, [&] { completed = true; });
  transitions->presentDriver->updateInteractiveTransition(0.5);
  transitions->presentDriver->finishInteractiveTransition();

  // Waiting on the main loop, not finishing by force, shows that the clock moves the slide again
  // after finishInteractiveTransition.
  ASSERT_TRUE(runMainLoopUntil([&] { return completed; }, 5));
  auto context = transitions->presentAnimator->context;
  EXPECT_FALSE(context->transitionWasCancelled());
  EXPECT_EQ(transitions->presentAnimator->ended, std::vector<bool>{true});
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(window->subviews(), (std::vector<UIViewPtr>{root->view(), sheet->view()}));
  EXPECT_EQ(sheetShown(), 1);
  EXPECT_FALSE(hasRunningAnimations());
  EXPECT_TRUE(sheet->isViewVisible());
}

TEST_F(TransitionTest, CancellingLeavesThePresentingScreenAsItWasAndTheDriverServesTheNextPull) {
  transitions->presentDriver = std::make_shared<UIPercentDrivenInteractiveTransition>();
  const auto subviewsBefore = window->subviews();
  const CGRect rootFrameBefore = root->view()->frame();
  int completions = 0;
  root->presentViewController(sheet, true, [&] { ++completions; });
  transitions->presentDriver->updateInteractiveTransition(0.6);
  transitions->presentDriver->cancelInteractiveTransition();

  // The completion runs for a cancelled presentation too, so a caller cannot take it as proof that
  // the sheet is up.
  ASSERT_TRUE(runMainLoopUntil([&] { return completions == 1; }, 5));
  EXPECT_TRUE(transitions->presentAnimator->context->transitionWasCancelled());
  EXPECT_EQ(transitions->presentAnimator->ended, std::vector<bool>{false});
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
  EXPECT_FALSE(sheet->isBeingPresented());
  EXPECT_EQ(sheet->view()->superview(), nullptr);
  EXPECT_EQ(window->subviews(), subviewsBefore);
  EXPECT_EQ(root->view()->frame(), rootFrameBefore);
  EXPECT_TRUE(root->isViewVisible());
  EXPECT_FALSE(sheet->isViewVisible());
  // root had been told that it would disappear but not that it did, so cancelling sends it both
  // appear calls. The sheet likewise got viewWillAppear without viewDidAppear and is then told
  // that it disappears.
  EXPECT_EQ(root->journal, (std::vector<std::string>{"Root viewWillDisappear 1", "Root viewWillAppear 1",
                                                     "Root viewDidAppear 1"}));
  EXPECT_EQ(sheet->journal, (std::vector<std::string>{"Sheet loadView", "Sheet viewDidLoad",
                                                      "Sheet viewWillAppear 1", "Sheet viewWillDisappear 1",
                                                      "Sheet viewDidDisappear 1"}));

  // The same sheet and driver go through on the next pull.
  root->presentViewController(sheet, true, [&] { ++completions; });
  // The driver starts afresh: the earlier 0.6 and the cancellation leave no trace.
  transitions->presentDriver->updateInteractiveTransition(0.3);
  EXPECT_NEAR(sheetShown(), 0.3, 1e-9);
  transitions->presentDriver->finishInteractiveTransition();
  ASSERT_TRUE(runMainLoopUntil([&] { return completions == 2; }, 5));
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_FALSE(transitions->presentAnimator->context->transitionWasCancelled());
}

TEST_F(TransitionTest, TheDismissalAnimatorMovesThePresentedScreenAway) {
  presentWithoutDriver();
  bool completed = false;
  root->dismissViewControllerAnimated(true, [&] { completed = true; });

  // The roles swap on dismissal: "from" is now the sheet that leaves and "to" is the screen
  // underneath.
  auto context = transitions->dismissAnimator->context;
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->viewControllerForKey(UITransitionContextFromViewControllerKey), sheet);
  EXPECT_EQ(context->viewControllerForKey(UITransitionContextToViewControllerKey), root);
  EXPECT_EQ(context->viewForKey(UITransitionContextFromViewKey), sheet->view());
  EXPECT_EQ(context->viewForKey(UITransitionContextToViewKey), root->view());
  EXPECT_EQ(context->containerView()->superview(), window.get());
  EXPECT_TRUE(sheet->isBeingDismissed());

  ASSERT_TRUE(runMainLoopUntil([&] { return completed; }, 5));
  EXPECT_EQ(transitions->dismissAnimator->ended, std::vector<bool>{true});
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(sheet->isBeingDismissed());
  EXPECT_EQ(window->subviews(), std::vector<UIViewPtr>{root->view()});
  EXPECT_EQ(root->journal, (std::vector<std::string>{"Root viewWillAppear 1", "Root viewDidAppear 1"}));
  EXPECT_EQ(sheet->journal, (std::vector<std::string>{"Sheet viewWillDisappear 1", "Sheet viewDidDisappear 1"}));
}

TEST_F(TransitionTest, ACancelledDismissalKeepsThePresentedScreenWhereItWas) {
  presentWithoutDriver();
  transitions->dismissDriver = std::make_shared<UIPercentDrivenInteractiveTransition>();
  bool completed = false;
  root->dismissViewControllerAnimated(true, [&] { completed = true; });
  transitions->dismissDriver->updateInteractiveTransition(0.5);
  // A dismissal runs sheetShown downwards from 1, so a fraction of 0.3 would leave 0.7; at 0.5
  // both directions give the same value.
  EXPECT_NEAR(sheetShown(), 0.5, 1e-9);
  transitions->dismissDriver->cancelInteractiveTransition();

  ASSERT_TRUE(runMainLoopUntil([&] { return completed; }, 5));
  EXPECT_EQ(transitions->dismissAnimator->ended, std::vector<bool>{false});
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), root);
  EXPECT_EQ(window->subviews(), (std::vector<UIViewPtr>{root->view(), sheet->view()}));
  EXPECT_EQ(sheet->view()->frame(), window->bounds());
  EXPECT_TRUE(sheet->isViewVisible());
  // root's view is still in the window, but the covering sheet makes it count as not visible.
  EXPECT_FALSE(root->isViewVisible());

  // It can still be dismissed afterwards.
  transitions->dismissDriver = nullptr;
  root->dismissViewControllerAnimated(true);
  finishAllAnimations();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}
