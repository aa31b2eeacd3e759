// A creative that asks for a see-through background is put straight into
// the application's key window: the application's own screen stays drawn
// around the creative's card, nothing is presented modally, and closing
// fades the creative out and takes the screen out of the window.
#include "tests/ads/slot/InterstitialRoad.h"

#include <cmath>

#include "tests/support/ui/HeldAnimations.h"

namespace {

// An application screen that turns to every orientation, counting its turns.
class TurningScreen : public UIViewController {
 public:
  bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation) const override { return true; }
  unsigned long supportedInterfaceOrientations() const override { return UIInterfaceOrientationMaskAll; }
  void didRotateFromInterfaceOrientation(UIInterfaceOrientation) override { ++turns; }
  int turns = 0;
};

class TransparentInterstitialRoad : public InterstitialRoad {
 protected:
  void SetUp() override {
    serve("interstitial-transparent");
    scene.rootView()->setBackgroundColor(UIColor::colorWithRed(1, 0, 0, 1));
  }
  // A ready interstitial whose creative has asked for the see-through
  // background, as it does while loading.
  std::shared_ptr<ORVInterstitial> loadedTransparentInterstitial() {
    auto interstitial = loadedInterstitial();
    auto screen = interstitial->viewController();
    EXPECT_TRUE(screen && runMainLoopUntil([&] { return screen->transparentInterstitial(); }, kViewabilityDeadline));
    return interstitial;
  }
  // With the animations held at their start: the content square shows the
  // turn from where it stood, so one turn is on its way to the model value.
  static testing::AssertionResult turnsFrom(CGAffineTransform stood,
                                            const std::shared_ptr<ORVWebAppViewController>& screen) {
    const CGAffineTransform shown = screen->contentView()->presentation().transform;
    if (std::abs(shown.a - stood.a) > 1e-9 || std::abs(shown.b - stood.b) > 1e-9) {
      return testing::AssertionFailure() << "shows (a " << shown.a << ", b " << shown.b << ") at the turn's start, "
                                         << "not where it stood (a " << stood.a << ", b " << stood.b << ")";
    }
    if (!hasRunningAnimations()) return testing::AssertionFailure() << "no turn on its way";
    return testing::AssertionSuccess();
  }
};

TEST_F(TransparentInterstitialRoad, TheAppsScreenStaysDrawnUnderTheCreativeUntilItCloses) {
  auto interstitial = loadedInterstitial();
  ASSERT_FALSE(HasFatalFailure());
  auto screen = interstitial->viewController();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(runMainLoopUntil([&] { return screen->transparentInterstitial(); }, kViewabilityDeadline))
      << "the creative asked for it while loading";

  interstitial->presentFromRootViewController(scene.rootController);
  settle();
  EXPECT_TRUE(screen->displayingAsTransparentInterstitial());
  EXPECT_EQ(screen->view()->superview(), scene.window.get()) << "in the key window itself";
  EXPECT_FALSE(scene.rootController->presentedViewController()) << "no modal presentation";
  EXPECT_EQ(screen->webView()->superview(), screen->contentView().get());
  EXPECT_EQ(screen->closeButton()->superview(), screen->contentView().get());
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen"}));

  ASSERT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));
  const CGRect bounds = scene.window->bounds();
  EXPECT_TRUE(windowShowsColourAt(CGPointMake(bounds.size.width / 2, bounds.size.height / 2), 0xff, 0xca, 0x28))
      << "the card is drawn over it";
  writeScreenshot("interstitial-transparent.png");
  const RGBABitmap shot = scene.window->renderBitmap();
  EXPECT_TRUE(closeTo(pixelOfWindowAt(shot, CGPointMake(10, bounds.size.height - 10)), 0xff, 0, 0))
      << "the application's screen shows around the card";

  tapCloseButton(screen);
  EXPECT_FALSE(screen->displayingAsTransparentInterstitial());
  EXPECT_FALSE(screen->view()->superview()) << "out of the window once faded";
  EXPECT_EQ(screen->webView()->alpha(), 0);
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen",
                                      "interstitialWillDismissScreen", "interstitialDidDismissScreen"}));
}

// The geometry of the transparent screen, for each orientation of the
// status bar: the web view takes the application frame turned the
// interface's way, centred in a square that is rotated as a whole, and the
// creative starts away from its place and slides in from that side.
TEST_F(TransparentInterstitialRoad, TheCreativeTurnsAndSlidesInByTheStatusBarsOrientation) {
  struct Case {
    UIInterfaceOrientation orientation;
    bool swapped;
    CGFloat rotationB;  // b of the content view's transform
    int offsetSignX, offsetSignY;
  };
  // Landscape right (3) turns a quarter anticlockwise and comes from the
  // left edge; landscape left (4) the other way round.
  static_assert(UIInterfaceOrientationLandscapeRight == 3 && UIInterfaceOrientationLandscapeLeft == 4);
  const Case cases[] = {
      {UIInterfaceOrientationPortrait, false, 0, 0, 1},
      {UIInterfaceOrientationPortraitUpsideDown, false, 0, 0, -1},
      {UIInterfaceOrientationLandscapeRight, true, 1, -1, 0},
      {UIInterfaceOrientationLandscapeLeft, true, -1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    scene.application->setStatusBarOrientation(c.orientation);
    auto interstitial = loadedInterstitial();
    ASSERT_FALSE(HasFatalFailure());
    auto screen = interstitial->viewController();
    ASSERT_TRUE(runMainLoopUntil([&] { return screen->transparentInterstitial(); }, kViewabilityDeadline));
    interstitial->presentFromRootViewController(scene.rootController);

    const CGRect application = UIScreen::mainScreen()->applicationFrame();
    const CGSize web = screen->webView()->frame().size;
    EXPECT_EQ(web.width, c.swapped ? application.size.height : application.size.width);
    EXPECT_EQ(web.height, c.swapped ? application.size.width : application.size.height);
    EXPECT_NEAR(screen->contentView()->transform().b, c.rotationB, 1e-9);
    EXPECT_NEAR(screen->contentView()->transform().a, c.orientation == UIInterfaceOrientationPortraitUpsideDown ? -1
                                                       : c.swapped                                            ? 0
                                                                                                              : 1,
                1e-9);

    // Model values are final at once; what the screen shows is on its way.
    const CGPoint placed = screen->contentView()->center();
    const CGPoint shown = screen->contentView()->presentation().center;
    auto sign = [](CGFloat v) { return v > 0.5 ? 1 : v < -0.5 ? -1 : 0; };
    EXPECT_EQ(sign(shown.x - placed.x), c.offsetSignX);
    EXPECT_EQ(sign(shown.y - placed.y), c.offsetSignY);
    finishAllAnimations();
    EXPECT_EQ(screen->contentView()->presentation().center, placed);

    screen->relinquishScreen();
    waitUntilDismissed(screen);
    delegate->calls.clear();
  }
  scene.application->setStatusBarOrientation(UIInterfaceOrientationPortrait);
}

// Turning the status bar while the creative is shown: the view, the
// content square, the web view and the close button move to the new
// geometry over the turn's animation, which starts where the square stood
// (turned once, not snapped to its end by a second turn).
TEST_F(TransparentInterstitialRoad, AStatusBarTurnRotatesTheShownCreative) {
  auto interstitial = loadedTransparentInterstitial();
  ASSERT_FALSE(HasFailure());
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen && screen->viewDidAppear());
  const CGRect portraitWeb = screen->webView()->frame();

  struct Case {
    UIInterfaceOrientation orientation;
    CGFloat rotationA, rotationB;
  };
  const Case cases[] = {
      {UIInterfaceOrientationLandscapeRight, 0, 1},
      {UIInterfaceOrientationLandscapeLeft, 0, -1},
      {UIInterfaceOrientationPortraitUpsideDown, -1, 0},
      {UIInterfaceOrientationPortrait, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    const CGAffineTransform shown = screen->contentView()->presentation().transform;
    HeldAnimations held;
    scene.application->setStatusBarOrientation(c.orientation);
    const bool landscape = UIInterfaceOrientationIsLandscape(c.orientation);
    const CGRect application = UIScreen::mainScreen()->applicationFrame();
    EXPECT_EQ(screen->view()->frame(), application);
    EXPECT_NEAR(screen->contentView()->transform().a, c.rotationA, 1e-9);
    EXPECT_NEAR(screen->contentView()->transform().b, c.rotationB, 1e-9);
    EXPECT_TRUE(turnsFrom(shown, screen));
    const CGSize web = screen->webView()->frame().size;
    EXPECT_EQ(web.width, landscape ? portraitWeb.size.height : portraitWeb.size.width);
    EXPECT_EQ(web.height, landscape ? portraitWeb.size.width : portraitWeb.size.height);
    EXPECT_EQ(screen->closeButton()->frame(), screen->closeButtonFrameForContentFrame(screen->webView()->frame()));
    EXPECT_EQ(screen->contentView()->center(),
              CGPointMake(application.size.width / 2, application.size.height / 2));
    finishAllAnimations();
    EXPECT_NEAR(screen->contentView()->presentation().transform.b, c.rotationB, 1e-9);
  }

  screen->relinquishScreen();
  waitUntilDismissed(screen);
}

// A device turn while the creative is shown: the application's own screen
// decides, as nothing is presented over it. Where it stays upright the
// creative does too; where it turns, the creative turns with the status bar
// once, the page hears the new orientation, and the close button, at the
// web view's corner, still closes the creative to a tap through the window.
TEST_F(TransparentInterstitialRoad, ADeviceTurnRotatesTheShownCreativeOnceWhenTheApplicationTurns) {
  LaunchedApplication launched(*scene.application);
  auto interstitial = loadedTransparentInterstitial();
  ASSERT_FALSE(HasFailure());
  auto screen = presentUntilShown(interstitial);
  ASSERT_TRUE(screen && screen->viewDidAppear());
  auto pageSees = [&](const char* script) { return screen->webView()->stringByEvaluatingJavaScriptFromString(script); };
  EXPECT_EQ(pageSees("String(window.orientation)"), "0");

  launched.turnDevice(UIDeviceOrientationLandscapeLeft);
  EXPECT_EQ(scene.application->statusBarOrientation(), UIInterfaceOrientationPortrait)
      << "the application's screen stays upright";
  EXPECT_TRUE(CGAffineTransformIsIdentity(screen->contentView()->transform()));
  launched.turnDevice(UIDeviceOrientationPortrait);

  auto turning = std::make_shared<TurningScreen>();
  scene.window->setRootViewController(turning);
  const CGRect portraitWeb = screen->webView()->frame();
  {
    HeldAnimations held;
    launched.turnDevice(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(scene.application->statusBarOrientation(), UIInterfaceOrientationLandscapeRight);
    EXPECT_EQ(turning->turns, 1);
    EXPECT_NEAR(screen->contentView()->transform().b, 1, 1e-9);
    EXPECT_TRUE(turnsFrom(CGAffineTransformIdentity, screen));
  }
  finishAllAnimations();
  EXPECT_NEAR(screen->contentView()->presentation().transform.b, 1, 1e-9);
  EXPECT_EQ(screen->webView()->frame().size, CGSizeMake(portraitWeb.size.height, portraitWeb.size.width));
  EXPECT_EQ(pageSees("String(window.orientation)"), "90");
  EXPECT_EQ(screen->closeButton()->frame(), screen->closeButtonFrameForContentFrame(screen->webView()->frame()));

  tapCloseButton(screen);
  waitUntilDismissed(screen);
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialDidReceiveAd", "interstitialWillPresentScreen",
                                      "interstitialWillDismissScreen", "interstitialDidDismissScreen"}));
  launched.turnDevice(UIDeviceOrientationPortrait);
  EXPECT_EQ(scene.application->statusBarOrientation(), UIInterfaceOrientationPortrait);
}

}  // namespace
