// The desktop's pinch on the application's own screens, through the GTK
// window's events as the display sends them: a Ctrl+wheel step is two
// made-up fingers pinching about the pointer, and they are no tap for any
// view. Over a row they open no article; over the article's banner they
// click nothing, so the ad server hears of no click.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "platform/ui/UINavigationController.h"
#include "tests/Classes/BannerAdRoadFixture.h"
#include "tests/Classes/TemporaryResources.h"
#include "tests/support/ui/DisplayEvents.h"

namespace {

class DesktopPinchRoad : public BannerAdRoad {
 protected:
  // Shows the application's window on the display; false (the test
  // skipped) without one.
  bool showOnTheDisplay() {
    if (!window->showOnDisplay()) return false;
    return display.findShownArea(5);
  }
  void ctrlWheelStep(CGPoint point, GdkScrollDirection direction) {
    display.wheel(point, direction, GDK_CONTROL_MASK);
  }

  TemporaryResources resources{shippedResourcesPath()};
  DisplayEvents display;
};

TEST_F(DesktopPinchRoad, ACtrlWheelStepOverARowOpensNothing) {
  launch();
  if (!showOnTheDisplay()) GTEST_SKIP() << "no display";
  log.clear();
  const CGPoint row = rowMiddle(menu->tableView(), 2);
  ctrlWheelStep(row, GDK_SCROLL_DOWN);
  ctrlWheelStep(row, GDK_SCROLL_UP);
  settle();
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "an article was opened";
  EXPECT_FALSE(log.contains("dic="));

  window->tap(row);
  settle();
  auto detail = std::dynamic_pointer_cast<DetailViewController>(navigation->topViewController());
  ASSERT_TRUE(detail) << "a tap still opens the article";
  EXPECT_EQ(navigation->viewControllers().size(), 2u);
  // Its text comes a moment later, before the next test's application.
  ASSERT_TRUE(runMainLoopUntil([&] { return detail->textLabel() != nullptr; }));
}

TEST_F(DesktopPinchRoad, ACtrlWheelStepOverTheBannerClicksNothing) {
  openArticleWithAd();
  if (HasFatalFailure()) return;
  if (!showOnTheDisplay()) GTEST_SKIP() << "no display";
  runMainLoopFor(0.3);  // a touch within 0.15 s of the load is no click
  auto banner = detail->adBanner()->webView();
  ASSERT_TRUE(banner);
  // The creative's own listeners, after the finger's rules: they hear what
  // the page takes for a release and for a click.
  banner->stringByEvaluatingJavaScriptFromString(
      "window.releases = 0; window.clicks = 0;"
      "addEventListener('mouseup', function () { releases++; }, true);"
      "addEventListener('click', function () { clicks++; }, true);");
  auto count = [&](const std::string& name) {
    return banner->stringByEvaluatingJavaScriptFromString("String(" + name + ")");
  };

  const CGPoint onBanner = banner->convertPointToView(CGPointMake(100, 25), nullptr);
  ctrlWheelStep(onBanner, GDK_SCROLL_DOWN);
  ASSERT_TRUE(runMainLoopUntil([&] { return count("releases") != "0"; }, kRoadTimeout));
  EXPECT_EQ(count("clicks"), "0");
  settle();
  EXPECT_FALSE(shownOverTheApp()) << "no click-through screen";
  EXPECT_EQ(adServer.requestsTo(AdServer::kClickPath).size(), 0u);
  EXPECT_EQ(adServer.requestsTo(AdServer::kClickThroughPath).size(), 0u);

  window->tap(onBanner);
  EXPECT_TRUE(runMainLoopUntil([&] { return count("clicks") == "1"; }, kRoadTimeout)) << "a tap still clicks";
}

}  // namespace
