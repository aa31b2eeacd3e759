/*
 * Checks that values set in an animation block reach the view's own properties at once while its
 * presentation values follow over time, and that completions arrive in order with the right
 * finished flag. Some tests let the main loop run until a completion has come, others end pending
 * animations on the spot with finishAllAnimations. Animations outlive the call that starts them,
 * so the fixture finishes leftovers after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

class ViewAnimationTest : public testing::Test {
 protected:
  // Runs after the test body's locals are gone, so a completion still pending here must not refer
  // to them. The delay test leaves its animation waiting and passes nullptr as its completion.
  void TearDown() override { finishAllAnimations(); }
  std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 100));
};

}  // namespace

TEST_F(ViewAnimationTest, ModelChangesAtOnceWhileTheScreenMovesOverTime) {
  bool finished = false;
  int completions = 0;
  UIView::animateWithDuration(
      0.3, [&] {
        view->setAlpha(0);
        view->setFrame(CGRectMake(100, 0, 100, 100));
      },
      [&](bool f) {
        finished = f;
        ++completions;
      });
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(view->frame().origin.x, 100);
  EXPECT_GT(view->presentation().alpha, 0.5);  // just started
  EXPECT_LT(view->presentation().center.x, 100);
  EXPECT_TRUE(hasRunningAnimations());
  ASSERT_TRUE(runMainLoopUntil([&] { return completions > 0; }, 5));
  EXPECT_TRUE(finished);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(view->presentation().alpha, 0);
  EXPECT_FALSE(hasRunningAnimations());
}

TEST_F(ViewAnimationTest, FinishAllRunsCompletionsAndTheAnimationsTheyStart) {
  std::vector<std::string> order;
  UIView::animateWithDuration(10, [&] { view->setAlpha(0.5); },
                              [&](bool finished) {
                                order.push_back(finished ? "first" : "first-cut");
                                // Starts while finishAllAnimations is already at work, so that
                                // call has to go on until nothing is left; a single pass would
                                // miss "second" and leave the alpha on screen short of 1.
                                UIView::animateWithDuration(10, [&] { view->setAlpha(1); },
                                                            [&](bool f) { order.push_back("second"); });
                              });
  finishAllAnimations();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(view->presentation().alpha, 1);
}

TEST_F(ViewAnimationTest, ANewerAnimationOfTheSamePropertyCutsTheOlderShort) {
  std::vector<bool> results;
  UIView::animateWithDuration(10, [&] { view->setAlpha(0); }, [&](bool f) { results.push_back(f); });
  // Takes over alpha before the first animation has ended, so the older completion gets false,
  // ahead of the newer one's true.
  UIView::animateWithDuration(10, [&] { view->setAlpha(1); }, [&](bool f) { results.push_back(f); });
  finishAllAnimations();
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
}

TEST_F(ViewAnimationTest, CompletionWithoutChangesOrWithAnimationsOffComesAtTheNextTurn) {
  int completions = 0;
  // Adding the flag counts a completion only if it reports true, so reaching 2 proves that both
  // finished.
  UIView::animateWithDuration(1, [] {}, [&](bool f) { completions += f; });
  UIView::setAnimationsEnabled(false);
  UIView::animateWithDuration(1, [&] { view->setAlpha(0.2); }, [&](bool f) { completions += f; });
  // The switch is static, so leaving it off would reach beyond this test.
  UIView::setAnimationsEnabled(true);
  EXPECT_EQ(view->presentation().alpha, 0.2);
  EXPECT_EQ(completions, 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return completions == 2; }, 5));
}

TEST_F(ViewAnimationTest, BeginCommitStyleReportsItsStopWithTheName) {
  std::string stopped;
  UIView::beginAnimations("fade");
  UIView::setAnimationDuration(0.3);
  UIView::setAnimationDidStopHandler([&](const std::string& name, bool finished) {
    stopped = name + (finished ? ":done" : ":cut");
  });
  view->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
  UIView::commitAnimations();
  EXPECT_NE(view->presentation().transform, view->transform());
  finishAllAnimations();
  EXPECT_EQ(stopped, "fade:done");
  EXPECT_EQ(view->presentation().transform, CGAffineTransformMakeScale(0.5, 0.5));
}

TEST_F(ViewAnimationTest, DelayShowsTheStartValueUntilItPasses) {
  UIView::animateWithDuration(0.1, 10, 0, [&] { view->setCenter({500, 500}); }, nullptr);
  EXPECT_EQ(view->presentation().center, CGPointMake(50, 50));
  EXPECT_EQ(view->center(), CGPointMake(500, 500));
}
