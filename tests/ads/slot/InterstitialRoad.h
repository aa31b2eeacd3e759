#pragma once
// What the interstitial road tests share: a key window with the
// application's root view controller, the loopback ad server answering with
// one of its full-screen creatives, a publisher delegate that writes down
// its calls, and the interstitial as a publisher makes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ads/foundation/ORVApplication.h"
#include "ads/foundation/ORVRequestError.h"
#include "ads/screens/ORVWebAppViewController.h"
#include "ads/slot/ORVInterstitial.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/UIDevice.h"
#include "platform/graphics/UIColor.h"
#include "tests/ads/slot/ViewabilityScene.h"
#include "tests/support/ui/AccessibleElements.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tools/adserver/AdServerScenarios.h"

class RecordingInterstitialDelegate : public ORVInterstitialDelegate {
 public:
  void interstitialDidReceiveAd(const std::shared_ptr<ORVInterstitial>& interstitial) override {
    calls.push_back("interstitialDidReceiveAd");
    usedWhenReceived = interstitial->hasBeenUsed();
  }
  void interstitialDidFailToReceiveAdWithError(const std::shared_ptr<ORVInterstitial>&,
                                               const std::shared_ptr<NSError>& error) override {
    calls.push_back("interstitialDidFailToReceiveAdWithError");
    errorCodes.push_back(error ? error->code() : -1);
  }
  void interstitialWillPresentScreen(const std::shared_ptr<ORVInterstitial>&) override {
    calls.push_back("interstitialWillPresentScreen");
  }
  void interstitialWillDismissScreen(const std::shared_ptr<ORVInterstitial>&) override {
    calls.push_back("interstitialWillDismissScreen");
  }
  void interstitialDidDismissScreen(const std::shared_ptr<ORVInterstitial>&) override {
    calls.push_back("interstitialDidDismissScreen");
  }
  void interstitialWillLeaveApplication(const std::shared_ptr<ORVInterstitial>&) override {
    calls.push_back("interstitialWillLeaveApplication");
  }
  bool heard(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  std::vector<std::string> calls;
  std::vector<long long> errorCodes;
  bool usedWhenReceived = false;
};

inline bool closeTo(const RGBAPixel& pixel, int red, int green, int blue) {
  auto near = [](int a, int b) { return std::abs(a - b) <= 24; };
  return near(pixel.red, red) && near(pixel.green, green) && near(pixel.blue, blue);
}

// The scene's application launched upright, so that from then on it follows
// the device's turns as a running application does. The device's
// orientation, its notices and the ads client's launch flag are as before
// once this goes.
class LaunchedApplication {
 public:
  explicit LaunchedApplication(UIApplication& application) {
    device->setOrientation(UIDeviceOrientationPortrait);
    application.finishLaunching(nullptr);
  }
  ~LaunchedApplication() {
    device->endGeneratingDeviceOrientationNotifications();  // the launch began them
    device->setOrientation(before);
    ORVApplication::sharedApplication()->setAppFinishedLaunching(finishedLaunching);
  }
  LaunchedApplication(const LaunchedApplication&) = delete;
  LaunchedApplication& operator=(const LaunchedApplication&) = delete;

  void turnDevice(UIDeviceOrientation orientation) { device->setOrientation(orientation); }

 private:
  std::shared_ptr<UIDevice> device = UIDevice::currentDevice();
  UIDeviceOrientation before = device->orientation();
  bool finishedLaunching = ORVApplication::sharedApplication()->appFinishedLaunching();
};

class InterstitialRoad : public ::testing::Test {
 protected:
  void TearDown() override { finishAllAnimations(); }

  // The server's answer to every ad request: one of its named scenarios.
  void serve(const std::string& scenario) {
    auto response = adServerScenario(scenario, AdServer::htmlAd());
    ASSERT_TRUE(response) << scenario;
    scene.ads.server.setAdResponse(*response);
  }
  std::shared_ptr<ORVInterstitial> makeInterstitial() {
    auto interstitial = ORVInterstitial::init();
    interstitial->setAdUnitID(std::string("ov-app-pub-1/3"));
    interstitial->setDelegate(delegate);
    return interstitial;
  }
  // A new interstitial asked for an ad, waited for until it is ready.
  std::shared_ptr<ORVInterstitial> loadedInterstitial() {
    auto interstitial = makeInterstitial();
    interstitial->loadRequest(ORVRequest::request());
    EXPECT_TRUE(runMainLoopUntil([&] { return interstitial->isReady(); }, kViewabilityDeadline))
        << testing::PrintToString(log.lines());
    return interstitial;
  }
  // Presents the ready interstitial from the application's root screen and
  // waits until its screen has appeared; answers the screen.
  std::shared_ptr<ORVWebAppViewController> presentUntilShown(const std::shared_ptr<ORVInterstitial>& interstitial) {
    auto screen = interstitial->viewController();
    EXPECT_TRUE(screen);
    if (!screen) return nullptr;
    interstitial->presentFromRootViewController(scene.rootController);
    settle();
    EXPECT_TRUE(runMainLoopUntil([&] { return screen->viewDidAppear(); }, kViewabilityDeadline));
    return screen;
  }
  // Lets queued work run and ends running animations.
  void settle() {
    runMainLoopFor(0.05);
    finishAllAnimations();
    runMainLoopFor(0.05);
  }
  void tapCloseButton(const std::shared_ptr<ORVWebAppViewController>& screen) {
    auto button = accessibleElement(screen->view(), "Close Advertisement");
    ASSERT_TRUE(button);
    tapElement(*scene.window, *button);
    settle();
  }
  // The screen gone and the last callback heard; the test's own reference
  // is the last one the screen had.
  void waitUntilDismissed(std::shared_ptr<ORVWebAppViewController>& screen) {
    std::weak_ptr<ORVWebAppViewController> gone = screen;
    screen.reset();
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
          finishAllAnimations();
          return gone.expired() && delegate->heard("interstitialDidDismissScreen");
        },
        kViewabilityDeadline));
  }
  RGBAPixel pixelOfWindowAt(const RGBABitmap& bitmap, CGPoint point) const {
    const double scale = double(bitmap.width()) / scene.window->bounds().size.width;
    return bitmap.pixelAt(int(point.x * scale), int(point.y * scale));
  }
  // The page paints on its own schedule once its view is in the window at
  // its new size, as a browser's does: the web process lays the page out
  // again and hands over a frame, which took more than three seconds beside
  // a busy machine's other work. The wait is for that paint, held as the
  // engine's other events are, not for a time the engine must keep.
  bool windowShowsColourAt(CGPoint point, int red, int green, int blue) {
    return runMainLoopUntil(
        [&] { return closeTo(pixelOfWindowAt(scene.window->renderBitmap(), point), red, green, blue); },
        kViewabilityDeadline);
  }
  void writeScreenshot(const std::string& name) {
    const auto shot = std::filesystem::current_path() / name;
    ASSERT_TRUE(scene.window->writePNG(shot.string()));
    EXPECT_GT(std::filesystem::file_size(shot), 0u);
  }

  ViewabilityScene scene;
  LogCapture log;
  std::shared_ptr<RecordingInterstitialDelegate> delegate = std::make_shared<RecordingInterstitialDelegate>();
};

