#pragma once
// The application driven in-process through touches on its window, with its
// ads served by a loopback ad server: launch, taps on rows and bar buttons,
// and waits that let queued work and transitions finish.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Classes/BannerExampleAppDelegate.h"
#include "Classes/MenuV2.h"
#include "Classes/tableViewControllerList.h"
#include "ads/foundation/ORVServerHosts.h"
#include "platform/foundation/LogCapture.h"
#include "platform/foundation/UIDevice.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIWindow.h"
#include "tests/Classes/TemporaryResources.h"
#include "tests/ads/web/SDKCoreTestSupport.h"
#include "tests/support/RunLoopTestHelpers.h"
#include "tests/support/ui/MainScreen.h"
#include "tests/support/ui/ViewAnimations.h"
#include "tools/adserver/AdServer.h"

class AppRoad : public testing::Test {
 protected:
  // Every test has an ad server of its own, as an application meets its ad
  // server gone and back on another address: the ads client loads its
  // SDK-core page again from the configured host, with the test's answers.
  void SetUp() override {
    ORVServerHosts::setAdServerHost(adServer.host());
    ORVServerHosts::setOPMAdServerHost(adServer.host());
    ORVServerHosts::setBadAdReportHost(adServer.host());
    ORVServerHosts::setAdEventHost(adServer.plainHost());
    ORVServerHosts::setTrustedCertificatePEM(adServer.certificatePEM());
    allowSlowSDKCorePageLoads();
  }

  void launch(CGFloat screenHeight = 568) {
    setMainScreenSize(CGSizeMake(320, screenHeight));
    UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
    application = UIApplicationLaunch(nullptr, "BannerExampleAppDelegate");
    ASSERT_TRUE(application);
    delegate = BannerExampleAppDelegate::shared();
    ASSERT_TRUE(delegate);
    window = delegate->window();
    menu = delegate->menuV2();
    navigation = std::dynamic_pointer_cast<UINavigationController>(delegate->viewController());
    ASSERT_TRUE(window && menu && navigation);
    settle();
  }
  void TearDown() override {
    finishAllAnimations();
    if (application) application->terminate();
    ORVServerHosts::resetToEnvironment();
  }

  // Lets queued work run and brings running transitions to their end.
  void settle() {
    runMainLoopFor(0.02);
    finishAllAnimations();
    navigation->finishTransition();
    runMainLoopFor(0.02);
  }

  std::vector<std::string> rowTitles(const std::shared_ptr<UITableView>& table) {
    std::vector<std::string> titles;
    for (long row = 0; row < table->numberOfRowsInSection(0); ++row) {
      auto cell = table->dataSource()->tableViewCellForRowAtIndexPath(table.get(), NSIndexPath::indexPathForRow(row, 0));
      titles.push_back(cell->textLabel()->text() ? cell->textLabel()->text()->str() : "");
    }
    return titles;
  }

  CGPoint rowMiddle(const std::shared_ptr<UITableView>& table, long row) {
    CGRect rect = table->rectForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    rect = table->convertRectToView(rect, nullptr);
    return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect));
  }
  CGFloat barMiddle() { return CGRectGetMidY(navigation->navigationBar()->frame()); }
  void tapSearchButton() {
    window->tap(CGPointMake(320 - 25, barMiddle()));
    settle();
  }
  void tapBackButton() {
    window->tap(CGPointMake(30, barMiddle()));
    settle();
  }
  void tapRow(const std::shared_ptr<UITableView>& table, long row) {
    window->tap(rowMiddle(table, row));
    settle();
  }
  // With QUORLIN_TEST_SCREENSHOTS naming a folder, the window as it is now.
  void saveScreenshot(const std::string& name) {
    const char* folder = std::getenv("QUORLIN_TEST_SCREENSHOTS");
    if (folder && *folder) window->writePNG(std::string(folder) + "/" + name + ".png");
  }
  std::shared_ptr<tableViewControllerList> presentedPicker() {
    auto wrapper = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    return wrapper ? std::dynamic_pointer_cast<tableViewControllerList>(wrapper->topViewController()) : nullptr;
  }

  AdServer adServer;
  LogCapture log;
  std::shared_ptr<UIApplication> application;
  std::shared_ptr<BannerExampleAppDelegate> delegate;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<MenuV2> menu;
  std::shared_ptr<UINavigationController> navigation;
};

// Whether the lines hold the wanted ones in this order (others may come between).
inline bool holdsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
  auto at = lines.begin();
  for (const auto& line : wanted) {
    at = std::find(at, lines.end(), line);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

class ShippedContent : public AppRoad {
 protected:
  TemporaryResources resources{shippedResourcesPath()};
};
