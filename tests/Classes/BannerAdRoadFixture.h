#pragma once
// The application with its first article open and the article's banner
// showing an ad from the loopback ad server, and the ad screens that the
// banner's creative puts over the application.
#include <memory>

#include "Classes/DetailViewController.h"
#include "tests/Classes/AppRoadFixture.h"

class BannerAdRoad : public AppRoad {
 protected:
  static constexpr const char* kReceived = "Received ad successfully";
  // Long enough for a web engine starting up on a loaded machine.
  static constexpr double kRoadTimeout = 60;

  // Launches, opens the first article and waits until its banner has an ad.
  void openArticleWithAd() {
    launch();
    tapRow(menu->tableView(), 0);
    detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(runMainLoopUntil([&] { return detail->adBanner() != nullptr; }, kRoadTimeout));
    ASSERT_TRUE(runMainLoopUntil([&] { return log.contains(kReceived); }, kRoadTimeout))
        << testing::PrintToString(log.lines());
  }

  // The screen shown over the application's screens, if any: ad screens are
  // presented from the article or from the navigation controller.
  std::shared_ptr<UIViewController> shownOverTheApp() const {
    if (auto shown = detail->presentedViewController()) return shown;
    return navigation->presentedViewController();
  }

  std::shared_ptr<DetailViewController> detail;
};
