// The banner sample screen inside the running application, its banner served
// by the loopback ad server. The application never opens the screen, so the
// tests push it themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/BannerExampleViewController.h"
#include "tests/Classes/BannerAdRoadFixture.h"

namespace {

const char* const kExampleFailedLog = "Failed to receive ad with error: ";

class BannerExampleScreen : public BannerAdRoad {
 protected:
  // Pushed without animation and then settled, so a test gets the screen already in place; its ad
  // may still be on the way, which is why tests wait for a log line next.
  std::shared_ptr<BannerExampleViewController> show() {
    launch();
    auto screen = std::make_shared<BannerExampleViewController>();
    navigation->pushViewController(screen, false);
    settle();
    return screen;
  }
  bool waitForLog(const char* text) {
    // Gives false once kRoadTimeout runs out instead of failing by itself, so callers assert on it
    // and print the log.
    return runMainLoopUntil([&] { return log.contains(text); }, kRoadTimeout);
  }

  TemporaryResources resources{shippedResourcesPath()};
};

TEST_F(BannerExampleScreen, ShowsAnAdAlongTheBottomEdge) {
  auto screen = show();
  ASSERT_TRUE(screen->adBanner());
  ASSERT_TRUE(waitForLog(kReceived)) << testing::PrintToString(log.lines());
  settle();

  const CGRect view = screen->view()->frame();
  // The banner's top is the view's height less its own 50 points: in a view 568 high it starts at
  // 518.
  EXPECT_TRUE(CGRectEqualToRect(screen->adBanner()->frame(), CGRectMake(0, view.size.height - 50, 320, 50)));
  EXPECT_EQ(screen->adBanner()->superview(), screen->view().get());
  EXPECT_EQ(screen->adBanner()->adUnitID().value_or(""), "ov-app-pub-4817290365518024/6152093847");
  EXPECT_FALSE(log.contains(kExampleFailedLog));
  // Only the writing of the picture is checked here, not its pixels.
  const auto shot = std::filesystem::current_path() / "banner-example.png";
  ASSERT_TRUE(window->writePNG(shot.string()));
}

TEST_F(BannerExampleScreen, AsksForTestAdsOnTheSimulatorOnly) {
  // The screen is a temporary that is gone after this statement; the shared pointer keeps the
  // request alive for the checks below.
  auto request = std::make_shared<BannerExampleViewController>()->request();
  ASSERT_TRUE(request && request->testDevices());
  ASSERT_EQ(request->testDevices()->count(), 1u);
  auto device = as<NSString>(request->testDevices()->objectAtIndex(0));
  ASSERT_TRUE(device);
  EXPECT_EQ(device->str(), "Simulator");
}

TEST_F(BannerExampleScreen, LogsAFailedAd) {
  // Set before show(), since the banner may ask for its ad while the screen settles.
  adServer.setAdResponse(AdServer::status(503));
  auto screen = show();
  ASSERT_TRUE(waitForLog(kExampleFailedLog)) << testing::PrintToString(log.lines());
  EXPECT_TRUE(log.contains(std::string(kExampleFailedLog) + "Request Error: Server error processing the request."));
  EXPECT_FALSE(log.contains(kReceived));
}

}  // namespace
