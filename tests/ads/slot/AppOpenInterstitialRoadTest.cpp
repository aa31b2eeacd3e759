// The interstitial at application start: the application's window is
// covered with a start image at once, the ad is presented over it as soon
// as it arrives (the app-open controller hearing of it before the
// publisher's delegate), and the window gets back its own views, root view
// controller and status bar when the ad is closed or never comes in time.
#include "tests/ads/slot/InterstitialRoad.h"

#include "ads/slot/ORVAdFetcher.h"
#include "ads/slot/ORVInterstitialAppController.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIGraphicsImageContext.h"

namespace {

UIImagePtr startImage(CGSize size) {
  auto view = std::make_shared<UIView>(CGRect{CGPointZero, size});
  view->setBackgroundColor(UIColor::colorWithRed(0, 1, 0, 1));
  UIGraphicsBeginImageContextWithOptions(size, true, 1);
  view->renderInContext(UIGraphicsGetCurrentContext());
  UIImagePtr image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

constexpr double kGenerousAdTimeout = 120;

class AppOpenInterstitialRoad : public InterstitialRoad {
 protected:
  void SetUp() override {
    // The ad's own time-out is seconds; on a loaded machine starting the
    // web content alone can take that long. Only the time-out test keeps
    // a short one.
    NSUserDefaults::standardUserDefaults()->setDouble(kGenerousAdTimeout, ORVAdFetcher::kApplicationTimeoutKey);
    scene.rootView();  // the application's screen is in the window
    scene.window->addSubview(banner);
    applicationViews = scene.window->subviews();
    ASSERT_EQ(applicationViews.size(), 2u);
  }
  void TearDown() override {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(ORVAdFetcher::kApplicationTimeoutKey);
    InterstitialRoad::TearDown();
  }

  void expectWindowGivenBack() {
    EXPECT_EQ(scene.window->rootViewController(), scene.rootController);
    std::vector<std::string> shown;
    for (const auto& view : scene.window->subviews()) {
      shown.push_back(view == banner ? "banner" : view == scene.rootView() ? "root view" : view->className());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"root view", "banner"})) << "the application's views, in their order";
    EXPECT_FALSE(scene.application->isStatusBarHidden());
  }

  UIViewPtr banner = std::make_shared<UIView>(CGRectMake(0, 430, 320, 50));
  std::vector<UIViewPtr> applicationViews;
};

TEST_F(AppOpenInterstitialRoad, TheAdComesOverTheStartImageAndClosingGivesTheWindowBack) {
  serve("interstitial-app-open");
  auto interstitial = makeInterstitial();
  interstitial->loadAndDisplayRequestUsingWindowInitialImage(ORVRequest::request(), scene.window,
                                                             startImage(scene.window->bounds().size));

  auto controller = std::dynamic_pointer_cast<ORVInterstitialAppController>(interstitial->interstitialAppController());
  ASSERT_TRUE(controller);
  EXPECT_EQ(scene.window->rootViewController(), controller);
  EXPECT_TRUE(scene.application->isStatusBarHidden());
  EXPECT_EQ(controller->imageView()->window(), scene.window.get()) << "the start image covers the window";
  EXPECT_FALSE(banner->superview()) << "the application's views are out of the window";
  EXPECT_FALSE(scene.rootController->view()->window());
  writeScreenshot("interstitial-app-open-start-image.png");
  EXPECT_TRUE(closeTo(pixelOfWindowAt(scene.window->renderBitmap(), CGPointMake(160, 240)), 0, 0xff, 0));

  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialDidReceiveAd"); }, kViewabilityDeadline))
      << testing::PrintToString(log.lines());
  EXPECT_TRUE(delegate->usedWhenReceived) << "the controller had presented the ad before the delegate heard";
  settle();
  auto screen = std::dynamic_pointer_cast<ORVWebAppViewController>(controller->presentedViewController());
  ASSERT_TRUE(screen) << "presented from the app-open controller";
  ASSERT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));
  writeScreenshot("interstitial-app-open.png");

  screen->webView()->stringByEvaluatingJavaScriptFromString("creativeClose();");
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialWillDismissScreen"); },
                               kViewabilityDeadline));
  EXPECT_FALSE(interstitial->interstitialAppController()) << "the pair is broken";
  EXPECT_EQ(scene.window->rootViewController(), scene.rootController);
  controller.reset();
  waitUntilDismissed(screen);
  expectWindowGivenBack();
  // The controller presents while it hears of the ad, before the delegate
  // does, so the delegate hears of the presentation first.
  EXPECT_EQ(delegate->calls,
            (std::vector<std::string>{"interstitialWillPresentScreen", "interstitialDidReceiveAd",
                                      "interstitialWillDismissScreen", "interstitialDidDismissScreen"}));
}

// Here only the window and the interstitial hold the app-open controller, and
// both let go of it as the ad starts closing: the ad still leaves the window.
// A second load and display then fails without covering the window again.
TEST_F(AppOpenInterstitialRoad, TheClosedAdLeavesTheWindowThoughTheControllerIsLetGoAndASecondUseFails) {
  serve("interstitial-app-open");
  auto interstitial = makeInterstitial();
  interstitial->loadAndDisplayRequestUsingWindowInitialImage(ORVRequest::request(), scene.window,
                                                             startImage(scene.window->bounds().size));
  ASSERT_TRUE(runMainLoopUntil([&] { return delegate->heard("interstitialDidReceiveAd"); }, kViewabilityDeadline));
  settle();
  auto screen = std::dynamic_pointer_cast<ORVWebAppViewController>(
      scene.window->rootViewController()->presentedViewController());
  ASSERT_TRUE(screen);
  screen->relinquishScreen();
  waitUntilDismissed(screen);
  expectWindowGivenBack();

  interstitial->loadAndDisplayRequestUsingWindowInitialImage(ORVRequest::request(), scene.window,
                                                             startImage(scene.window->bounds().size));
  EXPECT_EQ(delegate->errorCodes, std::vector<long long>{kORVErrorInterstitialAlreadyUsed});
  EXPECT_FALSE(interstitial->interstitialAppController());
  expectWindowGivenBack();
}

TEST_F(AppOpenInterstitialRoad, AnAdThatNeverComesTimesOutAndTheWindowIsGivenBack) {
  serve("never");
  NSUserDefaults::standardUserDefaults()->setDouble(0.3, ORVAdFetcher::kApplicationTimeoutKey);
  auto interstitial = makeInterstitial();
  interstitial->loadAndDisplayRequestUsingWindowInitialImage(ORVRequest::request(), scene.window,
                                                             startImage(scene.window->bounds().size));
  ASSERT_TRUE(interstitial->interstitialAppController());

  ASSERT_TRUE(runMainLoopUntil([&] { return log.contains("Interstitial request timed out."); },
                               kViewabilityDeadline));
  EXPECT_EQ(delegate->calls, std::vector<std::string>{"interstitialDidFailToReceiveAdWithError"});
  EXPECT_EQ(delegate->errorCodes, std::vector<long long>{kORVErrorTimeout});
  EXPECT_FALSE(interstitial->interstitialAppController());
  expectWindowGivenBack();
  EXPECT_EQ(interstitial->slot()->state(), ORVSlotStateInvalidated) << "the load is abandoned for good";
}

TEST_F(AppOpenInterstitialRoad, AStatusBarHiddenBeforeStaysHiddenWhenTheAdFails) {
  serve("status:500");
  scene.application->setStatusBarHidden(true);
  auto interstitial = makeInterstitial();
  interstitial->loadAndDisplayRequestUsingWindowInitialImage(ORVRequest::request(), scene.window,
                                                             startImage(scene.window->bounds().size));
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->errorCodes.empty(); }, kViewabilityDeadline));
  EXPECT_NE(delegate->errorCodes.front(), kORVErrorTimeout);
  EXPECT_FALSE(interstitial->interstitialAppController());
  EXPECT_EQ(scene.window->rootViewController(), scene.rootController);
  EXPECT_EQ(scene.window->subviews(), applicationViews);
  EXPECT_TRUE(scene.application->isStatusBarHidden());
  scene.application->setStatusBarHidden(false);
}

// What the ad's statistics keep of how the start went: a no-fill and a
// time-out are written down, any other failure is not; each time the window
// is given back.
TEST_F(AppOpenInterstitialRoad, NoFillAndTimeOutAreRecordedInTheAdsStatisticsAndOtherFailuresAreNot) {
  struct Case {
    const char* name;
    long long code;  // -1: no answer before the time-out
    const char* recorded;
  };
  const Case cases[] = {
      {"no fill", kORVErrorNoFill, "aoi_nofill"},
      {"network error", kORVErrorNetworkError, nullptr},
      {"timed out", -1, "aoi_timedout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto interstitial = makeInterstitial();
    auto ad = std::make_shared<ORVAd>();
    interstitial->slot()->setAd(ad);
    const double timeout = c.code < 0 ? 0.3 : kGenerousAdTimeout;
    auto controller = ORVInterstitialAppController::initWithWindowImageTimeoutInterstitial(
        scene.window, startImage(scene.window->bounds().size), timeout, interstitial);
    interstitial->setInterstitialAppController(controller);
    controller.reset();
    if (c.code >= 0) {
      interstitial->sendInterstitialError(ORVRequestError::errorWithCode(c.code, interstitial->request().get()));
    }
    ASSERT_TRUE(runMainLoopUntil([&] { return !interstitial->interstitialAppController(); }, kViewabilityDeadline));
    expectWindowGivenBack();

    const auto& statistics = ad->statistics();
    if (c.recorded) {
      ASSERT_TRUE(runMainLoopUntil([&] { return statistics->objectForKey(c.recorded) != nullptr; },
                                   kViewabilityDeadline));
      auto value = std::dynamic_pointer_cast<NSNumber>(statistics->objectForKey(c.recorded));
      ASSERT_TRUE(value);
      EXPECT_TRUE(value->boolValue());
    }
    runMainLoopFor(0.2);
    for (const char* key : {"aoi_nofill", "aoi_timedout"}) {
      if (!c.recorded || std::string(key) != c.recorded) {
        EXPECT_FALSE(statistics->objectForKey(key)) << key;
      }
    }
    delegate->calls.clear();
    delegate->errorCodes.clear();
  }
}

}  // namespace
