/*
 * Drives a full-screen swipe with simulated touches and checks how far the sheet follows the
 * finger, how the pull ends and where the moving views start and stop. The pan recognizer passes
 * each move to the interaction controller, which sets the fraction of the animation; the release
 * then finishes or cancels it. Direction, start position and draggable view have to be set on the
 * animation before the sheet is presented. Direction 1 pulls the sheet down from the top and 2
 * pulls it up from the bottom.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/screens/ORVPercentDrivenUserInteractionAnimationController.h"
#include "ads/screens/ORVViewControllerFullScreenSwipeAnimation.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/HeldAnimations.h"
#include "tests/support/ui/MainScreen.h"
#include "tests/support/ui/ViewAnimations.h"

namespace {

// Both outcomes go into one list, so comparing it whole also catches an end reported twice or a
// cancel after a finish.
class EndsRecorder : public ORVPercentDrivenUserInteractionAnimationControllerDelegate {
 public:
  void animationControllerDidFinishAnimationTransition(ORVPercentDrivenUserInteractionAnimationController*) override {
    ends.push_back("finished");
  }
  void animationControllerDidCancelAnimationTransition(ORVPercentDrivenUserInteractionAnimationController*) override {
    ends.push_back("cancelled");
  }
  std::vector<std::string> ends;
};

// A 320 x 568 screen with an application screen in a window, a 320 x 50 ad
// at y 400 in it, and a store-like sheet that the swipe pulls in over it.
class SwipeTransitionTest : public testing::Test {
 protected:
  void SetUp() override {
    originalScreen = UIScreen::mainScreen()->bounds().size;
    // Comes before the window, which takes its size from the screen. The old size is kept because
    // the main screen is shared with other tests.
    setMainScreenSize(CGSizeMake(320, 568));
    window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(ad);
    animation->setTransitionDuration(0.3);
    controller->setDelegate(recorder);
    sheet->setTransitioningDelegate(controller);
    // Stands in for the slot, which would pass the pan on. The cast holds because the block is
    // attached to a pan recognizer alone.
    pan->addTarget(nullptr, [this](UIGestureRecognizer* r) {
      controller->handlePanGesture(static_cast<UIPanGestureRecognizer*>(r));
    });
    ad->addGestureRecognizer(pan);
  }
  // Animations end while the small screen is still in place; only then does the old size return.
  void TearDown() override {
    finishAllAnimations();
    setMainScreenSize(originalScreen);
  }

  // The pan begins at the ad's middle and presents the sheet there, as the
  // slot does; the finger stays down at `startY`.
  void beginPull(double startY) {
    window->touchDown(CGPointMake(160, 425));
    // Set before presenting, as the fraction is measured from here and not from where the finger
    // touched down.
    animation->setStartY(startY);
    window->touchMove(CGPointMake(160, startY));
    root->presentViewController(sheet, true);
  }

  CGSize originalScreen;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
  std::shared_ptr<UIViewController> sheet = std::make_shared<UIViewController>();
  UIViewPtr ad = std::make_shared<UIView>(CGRectMake(0, 400, 320, 50));
  std::shared_ptr<ORVViewControllerFullScreenSwipeAnimation> animation =
      std::make_shared<ORVViewControllerFullScreenSwipeAnimation>();
  std::shared_ptr<ORVPercentDrivenUserInteractionAnimationController> controller =
      ORVPercentDrivenUserInteractionAnimationController::initWithAnimation(animation);
  std::shared_ptr<EndsRecorder> recorder = std::make_shared<EndsRecorder>();
  std::shared_ptr<UIPanGestureRecognizer> pan = std::make_shared<UIPanGestureRecognizer>();
};

}  // namespace

// The fraction is the distance moved divided by the distance from the start to the edge ahead.
// Downwards from 100 to 334 that is 234 of 468, or 0.5, and to 451 it is 351 of 468, or 0.75.
// Upwards from 400 the edge is at 0, so 200 gives 200 of 400, again 0.5.
TEST_F(SwipeTransitionTest, TheFingersShareOfTheWayToTheEdgeIsTheFractionShown) {
  struct Case {
    long direction;
    double startY, fingerY, progress;
  } cases[] = {{1, 100, 334, 0.5}, {2, 400, 200, 0.5}, {1, 100, 451, 0.75}, {2, 400, 100, 0.75}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " from " << c.startY << " at " << c.fingerY);
    animation->setDirection(c.direction);
    beginPull(c.startY);
    window->touchMove(CGPointMake(160, c.fingerY));
    EXPECT_DOUBLE_EQ(controller->percentComplete(), c.progress);
    window->touchUp(CGPointMake(160, c.fingerY));
    finishAllAnimations();
    // The release may end either way and does not matter here. If the sheet stayed, it has to go
    // before the next case can present it.
    if (root->presentedViewController()) {
      root->dismissViewControllerAnimated(false);
      finishAllAnimations();
    }
  }
}

// The last movement decides. Pulling down from 100 to 500 and back to 480 covers 380 of 468 points
// and still cancels, while 20 points straight down finish. A last move that is purely sideways has
// no vertical speed and cancels too.
TEST_F(SwipeTransitionTest, TheDirectionOfTheFingerAtReleaseDecidesNotTheDistance) {
  struct Case {
    const char* name;
    long direction;
    double startY;
    std::vector<CGPoint> moves;
    bool presented;
  } cases[] = {
      {"short move down, top to bottom", 1, 100, {{160, 110}, {160, 120}}, true},
      {"long move down then back up", 1, 100, {{160, 500}, {160, 480}}, false},
      {"short move up, bottom to top", 2, 400, {{160, 390}, {160, 380}}, true},
      {"long move up then back down", 2, 400, {{160, 50}, {160, 80}}, false},
      {"no vertical speed at the end", 1, 100, {{160, 400}, {200, 400}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    recorder->ends.clear();
    animation->setDirection(c.direction);
    beginPull(c.startY);
    for (CGPoint move : c.moves) window->touchMove(move);
    // Lifted exactly where the last move ended, so the release adds no movement of its own.
    window->touchUp(c.moves.back());
    finishAllAnimations();
    EXPECT_EQ(recorder->ends, std::vector<std::string>{c.presented ? "finished" : "cancelled"});
    EXPECT_EQ(root->presentedViewController() == sheet, c.presented);
    if (c.presented) {
      EXPECT_EQ(sheet->view()->frame(), window->bounds());
      root->dismissViewControllerAnimated(false);
      finishAllAnimations();
    } else {
      // After a cancel the sheet's view must also be out of the hierarchy, not merely moved off
      // the screen.
      EXPECT_EQ(sheet->view()->superview(), nullptr);
    }
  }
}

// The ad's picture travels with the sheet, so the two edges stay together. Downwards the sheet
// starts at 400 - 568 = -168 and the picture ends at 568, just below the screen; upwards it ends
// at -50, its own height above the top.
TEST_F(SwipeTransitionTest, ADraggableAdIsPushedOutAndBroughtBackOnDismissal) {
  struct Case {
    long direction;
    double startY;
    CGRect sheetStart, adPictureAway;
  } cases[] = {
      // The sheet's bottom edge starts at the ad's top edge; the ad leaves below.
      {1, 410, CGRectMake(0, 400 - 568, 320, 568), CGRectMake(0, 568, 320, 50)},
      // The sheet's top edge starts at the ad's bottom edge; the ad leaves above.
      {2, 410, CGRectMake(0, 450, 320, 568), CGRectMake(0, -50, 320, 50)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    animation->setDirection(c.direction);
    animation->setDraggableView(ad);
    sheet->setTransitioningDelegate(controller);
    root->presentViewController(sheet, true);
    ASSERT_TRUE(animation->draggableViewShownOnPresentation());
    EXPECT_EQ(animation->animatedViewFrameBeforeAnimation(), c.sheetStart);
    EXPECT_EQ(animation->draggableViewEndFrameAfterAnimation(), c.adPictureAway);
    // No finger is involved here, so the test finishes the transition itself.
    controller->finishInteractiveTransition();
    finishAllAnimations();
    ASSERT_EQ(root->presentedViewController(), sheet);

    // The dismissal is not interactive: it runs the saved frames back.
    bool dismissed = false;
    UIViewPtr picture;
    {
      // While animations are held, a view's frame already gives the end value and its presentation
      // gives the start, so both can be read at once.
      HeldAnimations held;
      root->dismissViewControllerAnimated(true, [&] { dismissed = true; });
      // The picture is not exposed, so it is found by elimination: the view in the container that
      // is neither the sheet nor the root.
      for (const UIViewPtr& view : sheet->view()->superview()->subviews()) {
        if (view != sheet->view() && view != root->view()) picture = view;
      }
      ASSERT_TRUE(picture) << "the ad's picture moves with the sheet";
      EXPECT_EQ(picture->frame(), ad->frame()) << "its end: the ad's place";
      EXPECT_EQ(picture->presentation().center.y, CGRectGetMidY(c.adPictureAway))
          << "its start: where the presentation left it";
      EXPECT_EQ(sheet->view()->frame(), c.sheetStart);
    }
    finishAllAnimations();
    EXPECT_TRUE(dismissed);
    // The picture lives only as long as the transition; the real ad takes its place again.
    EXPECT_EQ(picture->superview(), nullptr);
  }
}

// A transformed ad is not moved along, and its end frame stays the zero rectangle. The sheet then
// lines up with the finger instead of the ad: 420 - 568 = -148 puts its bottom edge at 420.
TEST_F(SwipeTransitionTest, AScaledAdLosesItsMovementAndTheSheetStartsAtTheFinger) {
  ad->setTransform(CGAffineTransformMakeScale(0.5, 0.5));
  animation->setDirection(1);
  animation->setDraggableView(ad);
  animation->setStartY(420);
  root->presentViewController(sheet, true);
  EXPECT_FALSE(animation->draggableViewShownOnPresentation());
  EXPECT_EQ(animation->draggableViewEndFrameAfterAnimation(), CGRectZero);
  EXPECT_EQ(animation->animatedViewFrameBeforeAnimation(), CGRectMake(0, 420 - 568, 320, 568));
  // Nothing else would end this transition, since no touch is driving it.
  controller->cancelInteractiveTransition();
}

// One animation object serves both ways, and asking for it sets its presenting flag, so the order
// of these calls matters. The same direction 2 reads as bottom to top while presenting and as top
// to bottom once dismissal was asked for.
TEST_F(SwipeTransitionTest, PresentationIsDrivenAndDismissalRunsOnItsOwn) {
  animation->setDirection(2);
  EXPECT_EQ(controller->animationControllerForPresentedController(sheet.get(), root.get(), root.get()), animation);
  EXPECT_TRUE(animation->presenting());
  EXPECT_TRUE(controller->isAnimatingBottomToTop());
  EXPECT_EQ(controller->interactionControllerForPresentation(animation), controller);
  EXPECT_EQ(controller->animationControllerForDismissedController(sheet.get()), animation);
  EXPECT_FALSE(animation->presenting());
  EXPECT_TRUE(controller->isAnimatingTopToBottom()) << "a bottom-to-top screen leaves downwards";
  // Null means no one drives the dismissal, so it plays through by itself.
  EXPECT_EQ(controller->interactionControllerForDismissal(animation), nullptr);
}
