// A HUD shown again while it is still going away stays on screen: the list's
// loading overlay when a second request starts just as the first one ended,
// the photo browser's "Copying…" right after "Copied" went. The show takes
// back the hide that was under way; nothing tells the delegate the HUD was
// hidden.
#include <gtest/gtest.h>

#include "platform/ui/UIWindow.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/HeldAnimations.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tests/widgets/WidgetScreenshots.h"
#include "widgets/ZPProgressHUD.h"

namespace {

struct HiddenCount : ZPProgressHUDDelegate {
  int hidden = 0;
  bool hudWasHidden(ZPProgressHUD*) override {
    ++hidden;
    return true;
  }
};

bool isDarkPixel(const RGBAPixel& p) { return p.red < 100 && p.green < 100 && p.blue < 100; }

class ProgressHUDShowAfterHide : public testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->setBackgroundColor(UIColor::whiteColor());
    window->makeKeyAndVisible();
    host = std::make_shared<UIView>(window->bounds());
    window->addSubview(host);
  }
  void TearDown() override { finishAllAnimations(); }

  // A HUD over the host, fully shown.
  std::shared_ptr<ZPProgressHUD> shownHUD(ZPProgressHUDAnimation type) {
    auto hud = ZPProgressHUD::initWithView(host);
    host->addSubview(hud);
    hud->setAnimationType(type);
    hud->setDelegate(&delegate);
    hud->show(true);
    finishAllAnimations();
    return hud;
  }

  // The HUD as it is on screen once every animation has ended.
  void expectShown(const ZPProgressHUD& hud, const std::string& what) {
    EXPECT_EQ(hud.alpha(), 1) << what;
    EXPECT_EQ(hud.presentation().alpha, 1) << what;
    EXPECT_EQ(hud.transform(), hud.rotationTransform()) << what << ": full size";
    EXPECT_EQ(delegate.hidden, 0) << what << ": the hide was taken back";
  }

  std::shared_ptr<UIWindow> window;
  UIViewPtr host;
  HiddenCount delegate;
};

TEST_F(ProgressHUDShowAfterHide, AShowDuringAnAnimatedHideLeavesTheHUDShown) {
  struct Case {
    const char* what;
    ZPProgressHUDAnimation type;
    bool animatedShow;
    double pause;  // seconds between the hide and the show
  } cases[] = {
      {"fade, shown again at once", ZPProgressHUDAnimationFade, true, 0},
      {"zoom, shown again at once", ZPProgressHUDAnimationZoom, true, 0},
      {"fade, shown again at once without animation", ZPProgressHUDAnimationFade, false, 0},
      {"zoom, shown again at once without animation", ZPProgressHUDAnimationZoom, false, 0},
      {"fade, shown again 0.1 s later", ZPProgressHUDAnimationFade, true, 0.1},
      {"zoom, shown again 0.1 s later without animation", ZPProgressHUDAnimationZoom, false, 0.1},
  };
  for (const Case& c : cases) {
    delegate.hidden = 0;
    auto hud = shownHUD(c.type);
    {
      // The hide stays under way however long the machine takes.
      HeldAnimations hold;
      hud->hide(true);
      if (c.pause > 0) runMainLoopFor(c.pause);
      hud->show(c.animatedShow);
    }
    finishAllAnimations();
    expectShown(*hud, c.what);
    hud->removeFromSuperview();
  }
}

TEST_F(ProgressHUDShowAfterHide, FiftyQuickPairsEndingShownLeaveTheHUDShown) {
  auto hud = shownHUD(ZPProgressHUDAnimationFade);
  for (int pair = 0; pair < 50; ++pair) {
    hud->hide(true);
    // Every other pair lets the loop turn between the two.
    if (pair % 2) runMainLoopFor(0.005);
    hud->show(true);
  }
  ASSERT_TRUE(runMainLoopUntil([] { return !hasRunningAnimations(); }));
  finishAllAnimations();
  expectShown(*hud, "after 50 pairs");
}

TEST_F(ProgressHUDShowAfterHide, AShowTakesBackAHideWaitingForTheMinimumShowTime) {
  auto hud = shownHUD(ZPProgressHUDAnimationFade);
  hud->setMinShowTime(1.0f);
  hud->show(false);
  hud->hide(true);
  auto waiting = hud->minShowTimer();
  ASSERT_TRUE(waiting && waiting->isValid());
  hud->show(true);
  EXPECT_FALSE(waiting->isValid()) << "the hide that waited is off";
  finishAllAnimations();
  expectShown(*hud, "shown again before the minimum show time");
  // And a later hide still waits for its own minimum show time.
  hud->hide(true);
  EXPECT_EQ(hud->alpha(), 1);
  ASSERT_TRUE(hud->minShowTimer() && hud->minShowTimer()->isValid());
  hud->minShowTimer()->invalidate();
}

// The photo browser's "Copied" goes after a delay; a new action's "Saving…"
// shown within that delay stays until its own work ends.
TEST_F(ProgressHUDShowAfterHide, AShowTakesBackAHideScheduledAfterADelay) {
  auto hud = shownHUD(ZPProgressHUDAnimationFade);
  hud->hideAfterDelay(true, 0.2);
  hud->show(true);
  runMainLoopFor(0.5);
  finishAllAnimations();
  expectShown(*hud, "shown again before the delayed hide");
}

// The list's loading overlay on screen, as a person sees it: the first
// request ended and its overlay began to fade, and 0.1 s later a tap on
// another item shows it again. Once every animation has run, the box is
// there.
TEST_F(ProgressHUDShowAfterHide, TheLoadingOverlayShownAgainDuringItsFadeStaysOnScreen) {
  window->showOnDisplay();
  auto hud = ZPProgressHUD::initWithView(host);
  host->addSubview(hud);
  hud->setDelegate(&delegate);
  hud->show(true);
  ASSERT_TRUE(runMainLoopUntil([] { return !hasRunningAnimations(); }));
  hud->hide(true);
  runMainLoopFor(0.1);
  hud->show(true);
  ASSERT_TRUE(runMainLoopUntil([] { return !hasRunningAnimations(); }));
  // Completions of replaced animations come at the loop's next turn.
  runMainLoopFor(0.05);
  saveWidgetScreenshot(*window, "hud-shown-again-during-its-fade");
  expectShown(*hud, "on screen");
  const RGBABitmap shot = window->renderBitmap(1);
  ASSERT_FALSE(shot.isEmpty());
  // The 77 x 77 box around the centre, beside the spinner.
  EXPECT_TRUE(isDarkPixel(shot.pixelAt(130, 240))) << "the dark box is drawn";
}

}  // namespace
